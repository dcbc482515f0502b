/*
 * Turns one part into a queued download in three hops: the lookup resolves its play list, the
 * worker writes a local M3U8 and queues it with the download manager, and the main queue delivers
 * the outcome. finish runs done at most once. alive_ is the only link between the worker's job and
 * the part: the job holds a weak_ptr that expires when the part is destroyed, so a destroyed part
 * gets no callback.
 */
#include "ui/detail/download_part.h"

#include <stdexcept>

#include "data/play_item.h"
#include "downloads/download_helper.h"
#include "store/setting.h"

namespace vexa {

DownloadPart::DownloadPart(Video part, std::string thumbnail, PortalClient& portal,
                           MainQueue& mainQueue, SavedLists& worker, Done done)
    : part_(std::move(part)),
      title_(part_.title),
      thumbnail_(std::move(thumbnail)),
      mainQueue_(mainQueue),
      worker_(worker),
      done_(std::move(done)),
      lookup_(portal) {}

DownloadPart::~DownloadPart() {
    *alive_ = false;
}

void DownloadPart::start() {
    // The callback captures this. lookup_ is declared last, so it is destroyed first and its calls
    // end before the other members go.
    lookup_.start(part_, [this](PlayListLookup::Result result) { found(std::move(result)); });
}

void DownloadPart::found(PlayListLookup::Result result) {
    switch (result.outcome) {
        case PlayListLookup::Outcome::kUnresolved:
            finish(Outcome::kUnresolved);
            return;
        case PlayListLookup::Outcome::kNotPlayable:
        // A failed lookup is reported the same way as an unplayable video, with no separate
        // outcome.
        case PlayListLookup::Outcome::kFailed:
            finish(Outcome::kNotPlayable);
            return;
        case PlayListLookup::Outcome::kFound:
            break;
    }
    // Only the id is taken from the resolved video; the rest of part_ stays as the button gave it.
    part_.videoId = result.video.videoId;
    // Writing the playlist and storing the download touch the disk: the worker does both.
    // The part may go meanwhile: the work holds copies, and the queue, which outlives it.
    worker_.run([items = std::move(result.items), part = part_, title = title_,
                 thumbnail = thumbnail_, alive = std::weak_ptr<bool>(alive_),
                 &mainQueue = mainQueue_, this] {
        int64_t duration = 0;
        const std::optional<std::filesystem::path> path =
            PlayItem::toM3U8File(items, part.videoId, duration, Setting::getVideoCachePath());
        // If no playlist file was written, the outcome stays kNotPlayable and the manager is never
        // asked.
        Outcome outcome = Outcome::kNotPlayable;
        std::string refusal;
        if (path) {
            try {
                outcome =
                    DownloadHelper::getInstance().queue(path->string(), title, thumbnail,
                                                        part.videoId, part.videoInfoUrl, &refusal)
                        ? Outcome::kQueued
                        : Outcome::kRefused;
            } catch (const std::logic_error&) {
                // The application is closing and its download manager has gone.
                outcome = Outcome::kRefused;
            }
        }
        // this is dereferenced only after alive.lock() succeeds on the main queue, so a result
        // that arrives after the part is destroyed is dropped.
        mainQueue.post([this, alive, outcome, refusal = std::move(refusal)] {
            if (alive.lock()) {
                refusal_ = refusal;
                finish(outcome);
            }
        });
    });
}

void DownloadPart::finish(Outcome outcome) {
    // std::exchange empties done_ before the call, so a second finish does nothing, and done may
    // destroy the part without done_ being touched afterwards.
    if (Done done = std::exchange(done_, {})) {
        done(outcome);
    }
}

}  // namespace vexa
