// The application controller's guard before every download: with less than 1 GiB free in
// the documents folder and downloads pending, the user is warned and the download refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/services/main_queue.h"

namespace vexa {

inline constexpr std::uint64_t kLowSpaceLimitBytes = 1073741824;
inline constexpr const char* kLowSpaceAlertTitle = "提示";
inline constexpr const char* kLowSpaceAlertFormat =
    "剩余空间小于%s，建议您删除看过的视频，避免下载的视频被系统清空。";
inline constexpr const char* kLowSpaceLimitText = "1G";
inline constexpr const char* kLowSpaceAlertButton = "知道了";

// The figure is compared in single precision, as the client always did: 1073741791 bytes
// are still too few while 1073741792 (which rounds to 2^30) are enough.
bool isEnoughFreeSpace(std::uint64_t freeBytes);

class FreeSpaceCheck {
public:
    // Shows an alert with one button and no receiver; called on the main thread.
    using ShowAlert = std::function<void(const std::string& title, const std::string& message,
                                         const std::string& button)>;
    using FreeSpaceQuery =
        std::function<std::optional<std::uint64_t>(const std::filesystem::path&)>;

    FreeSpaceCheck(MainQueue& mainQueue, ShowAlert showAlert, FreeSpaceQuery query);

    // True when a download may start. Any thread may call it.
    bool checkFreeSpace() const;

private:
    // Fixed at construction.
    MainQueue& mainQueue_;
    const ShowAlert showAlert_;
    const FreeSpaceQuery query_;
};

}  // namespace vexa
