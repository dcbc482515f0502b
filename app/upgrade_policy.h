// When to offer a newer client version: the upgrade service's answer, the version comparison
// and the week of quiet after the user declined.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace vexa {

// The Config row that holds when the user last declined, whole seconds since 1970 as text.
inline constexpr const char* kUpgradeTimeConfigName = "config_upgradetime";
// How long a declined offer stays quiet: one week.
inline constexpr std::int64_t kUpgradeQuietSeconds = 604800;

// The prompt's texts; "返回" (the cancel button, index 0) declines, "确定" (index 1) opens the
// offer's address.
inline constexpr const char* kUpgradeAlertTitle = "升级提示";
inline constexpr const char* kUpgradeAlertMessage =
    "有新版本，点击确定下载升级，点击返回一周之内不再自动提醒！";
inline constexpr const char* kUpgradeAlertCancel = "返回";
inline constexpr const char* kUpgradeAlertConfirm = "确定";

// Negative, 0 or positive as `a` is below, equal to or above `b`. Runs of decimal digits
// compare as numbers of any length ("1.10" is above "1.9"; "01" equals "1"); every other
// character compares by its byte value, a digit against a non-digit by the digit's byte; when
// one text ends first it is the lower ("1.0" is below "1.0.1").
int compareVersions(const std::string& a, const std::string& b);

struct UpgradeOffer {
    std::string version;
    std::string url;
};

// The offer in an answer of the upgrade service; none unless it is an object whose "version"
// and "url" are both texts.
std::optional<UpgradeOffer> upgradeOfferFrom(const nlohmann::json& answer);

// Whether to prompt at `now` (seconds since 1970): the offer is newer than the client and has
// an address, and the user did not decline within the last week. A declined time up to a
// week in the future (the clock was set back) keeps quiet too; one further away is taken as
// a broken record, not as quiet for ever.
bool shouldPromptUpgrade(const UpgradeOffer& offer, const std::string& clientVersion,
                         std::optional<std::int64_t> declinedAt, std::int64_t now);

// The time stored under kUpgradeTimeConfigName; none when there is none or it is no number.
std::optional<std::int64_t> upgradeDeclinedAt();
// Stores `now` there, as the decimal text the row always held.
bool recordUpgradeDeclined(std::int64_t now);

}  // namespace vexa
