#include "ui/myspace/section_records.h"

#include <QPointer>
#include <any>
#include <filesystem>

#include "app/saved_lists.h"
#include "downloads/download_notifications.h"
#include "platform/services/main_queue.h"
#include "resolve/video_history.h"
#include "store/database_helper.h"
#include "ui/shell/screen_services.h"

namespace vexa {

void loadSectionRecords(ScreenServices& services, QObject* receiver, int section, bool skipVanished,
                        std::function<void(SectionRecords)> done) {
    services.savedLists.run([section, skipVanished, &queue = services.mainQueue,
                             alive = QPointer<QObject>(receiver), done = std::move(done)] {
        SectionRecords records;
        if (section == kDownloadsSection) {
            for (Downloading& record : Downloading::getDownloading()) {
                std::error_code ec;
                if (skipVanished && record.status == kDownloadDone &&
                    !std::filesystem::exists(Downloading::getM3u8FilePath(record.id), ec)) {
                    continue;
                }
                records.downloads.push_back(std::move(record));
            }
        } else {
            DatabaseHelper database;
            const int type = section == kFavouritesSection ? kFavourites : kWatchLater;
            for (const StoredVideo& stored :
                 database.getVideos(type).value_or(std::vector<StoredVideo>{})) {
                records.videos.push_back(videoFrom(stored));
            }
        }
        queue.post([alive, done, records = std::move(records)] {
            if (alive) {
                done(records);
            }
        });
    });
}

const Downloading* changedDownload(const Notification& notification) {
    if (!notification.userInfo) {
        return nullptr;
    }
    auto found = notification.userInfo->find(kDownloadingRecordKey);
    return found != notification.userInfo->end() ? std::any_cast<Downloading>(&found->second)
                                                 : nullptr;
}

std::optional<DownloadProgress> downloadProgress(const Notification& notification) {
    if (!notification.userInfo) {
        return std::nullopt;
    }
    const NotificationPayload& info = *notification.userInfo;
    const auto number = [&info](const char* key) -> std::int64_t {
        auto found = info.find(key);
        if (found == info.end()) {
            return 0;
        }
        if (const int* value = std::any_cast<int>(&found->second)) {
            return *value;
        }
        if (const std::uint32_t* value = std::any_cast<std::uint32_t>(&found->second)) {
            return *value;
        }
        return 0;
    };
    return DownloadProgress{static_cast<int>(number("downloadingId")),
                            static_cast<int>(number("progress")),
                            static_cast<std::uint64_t>(number("fileSize"))};
}

}  // namespace vexa
