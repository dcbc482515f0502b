/*
 * Compares version texts, reads the upgrade service's answer into an offer, and decides whether to
 * prompt. The time of the last decline is kept as decimal text in Setting's config.
 * upgradeDeclinedAt gives shouldPromptUpgrade its declinedAt, and recordUpgradeDeclined writes the
 * value it later reads.
 */
#include "app/upgrade_policy.h"

#include <charconv>
#include <cstddef>
#include <string_view>

#include "store/setting.h"

namespace vexa {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digit run starting at `at`, without its leading zeros; `at` moves past the run.
std::string_view digitRun(const std::string& text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && isDigit(text[at])) {
        ++at;
    }
    std::string_view run(text.data() + start, at - start);
    // An all-zero run becomes empty, so "0" and "00" compare equal, and "007" gives "7".
    const std::size_t firstSignificant = run.find_first_not_of('0');
    return firstSignificant == std::string_view::npos ? std::string_view{}
                                                      : run.substr(firstSignificant);
}

}  // namespace

int compareVersions(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // Runs compare as numbers only when both sides stand on a digit; otherwise the two bytes
        // decide.
        if (isDigit(a[i]) && isDigit(b[j])) {
            const std::string_view left = digitRun(a, i);
            const std::string_view right = digitRun(b, j);
            // Without leading zeros the longer run is the larger number, so "10" against "9" gives
            // 1 before any digit is compared.
            if (left.size() != right.size()) {
                return left.size() < right.size() ? -1 : 1;
            }
            if (const int order = left.compare(right); order != 0) {
                return order < 0 ? -1 : 1;
            }
            continue;
        }
        const auto left = static_cast<unsigned char>(a[i]);
        const auto right = static_cast<unsigned char>(b[j]);
        if (left != right) {
            return left < right ? -1 : 1;
        }
        ++i;
        ++j;
    }
    const bool aLeft = i < a.size();
    const bool bLeft = j < b.size();
    // The text with characters left after the other ran out is the higher: "1.0" against "1.0.1"
    // leaves ".1" on the right, giving -1.
    return aLeft == bLeft ? 0 : (aLeft ? 1 : -1);
}

std::optional<UpgradeOffer> upgradeOfferFrom(const nlohmann::json& answer) {
    if (!answer.is_object()) {
        return std::nullopt;
    }
    const auto version = answer.find("version");
    const auto url = answer.find("url");
    if (version == answer.end() || url == answer.end() || !version->is_string() ||
        !url->is_string()) {
        return std::nullopt;
    }
    return UpgradeOffer{version->get<std::string>(), url->get<std::string>()};
}

bool shouldPromptUpgrade(const UpgradeOffer& offer, const std::string& clientVersion,
                         std::optional<std::int64_t> declinedAt, std::int64_t now) {
    if (declinedAt) {
        // Bounds around now, so a broken record cannot overflow a subtraction.
        if (*declinedAt > now - kUpgradeQuietSeconds && *declinedAt < now + kUpgradeQuietSeconds) {
            return false;
        }
    }
    // An empty address never prompts, however new the version.
    return !offer.url.empty() && compareVersions(clientVersion, offer.version) < 0;
}

std::optional<std::int64_t> upgradeDeclinedAt() {
    const std::string stored = Setting::getConfig(kUpgradeTimeConfigName, "");
    std::int64_t seconds = 0;
    const char* end = stored.data() + stored.size();
    const auto [rest, error] = std::from_chars(stored.data(), end, seconds);
    // Text that only starts with a number, such as "12x", is rejected. So is a value outside int64
    // range, or empty text.
    if (stored.empty() || error != std::errc{} || rest != end) {
        return std::nullopt;
    }
    return seconds;
}

bool recordUpgradeDeclined(std::int64_t now) {
    return Setting::setConfig(kUpgradeTimeConfigName, std::to_string(now));
}

}  // namespace vexa
