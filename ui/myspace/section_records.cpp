/*
 * Reads a section's records off the main thread and applies download events to tiles.
 * loadSectionRecords runs the read on the saved lists' runner: downloads come from the download
 * records, and the two saved lists come from the database. The result is posted to the main queue
 * and passed to `done` only if `receiver` still exists.
 */
#include "ui/myspace/section_records.h"

#include <QPointer>
#include <filesystem>

#include "app/saved_lists.h"
#include "platform/services/main_queue.h"
#include "resolve/video_history.h"
#include "store/database_helper.h"
#include "ui/lists/video_cell_view.h"
#include "ui/lists/view_tag.h"
#include "ui/shell/screen_services.h"

namespace vexa {

void loadSectionRecords(ScreenServices& services, QObject* receiver, int section, bool skipVanished,
                        std::function<void(SectionRecords)> done) {
    // The main queue is captured by reference, so the services must outlive the read.
    services.savedLists.run([section, skipVanished, &queue = services.mainQueue,
                             alive = QPointer<QObject>(receiver), done = std::move(done)] {
        SectionRecords records;
        if (section == kDownloadsSection) {
            for (Downloading& record : Downloading::getDownloading()) {
                std::error_code ec;
                // A failed existence check reports false through ec rather than throwing, so such
                // a record counts as vanished.
                if (skipVanished && record.status == kDownloadDone &&
                    !std::filesystem::exists(Downloading::getM3u8FilePath(record.id), ec)) {
                    continue;
                }
                records.downloads.push_back(std::move(record));
            }
        } else {
            DatabaseHelper database;
            // Any section other than downloads and favourites reads the watch-later list.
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

void followDownloads(const DownloadEvent& event, const std::vector<VideoCellView*>& tiles,
                     const std::function<void()>& reload) {
    // Progress goes to every tile tagged with that download id and never causes a reread.
    if (const auto* status = std::get_if<DownloadProgressed>(&event)) {
        for (VideoCellView* tile : tiles) {
            if (viewTag(tile) == status->downloadingId) {
                tile->showDownloadProgress(status->progress, status->fileSize);
            }
        }
        return;
    }
    if (const auto* changed = std::get_if<DownloadChanged>(&event)) {
        for (VideoCellView* tile : tiles) {
            // Only the first tile with the changed record's id is redrawn. A change to a download
            // that no tile shows falls through to reload, as does any other kind of event.
            if (viewTag(tile) == changed->record.id) {
                tile->showDownloading(changed->record);
                return;
            }
        }
    }
    reload();
}

}  // namespace vexa
