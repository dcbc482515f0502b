/*
 * Decides whether a download may start, judged by the free space under the app data folder. The
 * injected query gives the free bytes. When they fall below the limit and something is running or
 * waiting, an alert is posted to the main queue with a copy of the alert callback, and the check
 * answers false.
 */
#include "downloads/free_space_check.h"

#include <cstdio>

#include "downloads/downloading.h"
#include "platform/services/app_data_folder.h"

namespace vexa {

bool isEnoughFreeSpace(std::uint64_t freeBytes) {
    return static_cast<float>(freeBytes) >= static_cast<float>(kLowSpaceLimitBytes);
}

FreeSpaceCheck::FreeSpaceCheck(MainQueue& mainQueue, ShowAlert showAlert, FreeSpaceQuery query)
    : mainQueue_(mainQueue), showAlert_(std::move(showAlert)), query_(std::move(query)) {}

bool FreeSpaceCheck::checkFreeSpace() const {
    const std::optional<std::uint64_t> freeBytes = query_(appDataFolder());
    // An unknown amount of free space (no value from the query) never blocks a download.
    if (!freeBytes || isEnoughFreeSpace(*freeBytes)) {
        return true;
    }
    // Low space with nothing running and nothing waiting refuses silently, with no alert.
    if (Downloading::getDownloading(kDownloadRunning).empty() &&
        !Downloading::getNextDownloading()) {
        return false;
    }
    char message[512];
    std::snprintf(message, sizeof message, kLowSpaceAlertFormat, kLowSpaceLimitText);
    // The callback and the formatted text are copied into the task, so the alert runs later on the
    // main thread without touching this object.
    mainQueue_.post([show = showAlert_, text = std::string(message)] {
        if (show) {
            show(kLowSpaceAlertTitle, text, kLowSpaceAlertButton);
        }
    });
    return false;
}

}  // namespace vexa
