#include "ui/detail/download_part.h"

#include <stdexcept>

#include "data/play_item.h"
#include "data/video_detail.h"
#include "data/web_api.h"
#include "downloads/download_helper.h"
#include "store/setting.h"

namespace vexa {

DownloadPart::DownloadPart(Video part, std::string thumbnail, MainQueue& mainQueue,
                           SavedLists& worker, Done done)
    : part_(std::move(part)),
      title_(part_.title),
      thumbnail_(std::move(thumbnail)),
      mainQueue_(mainQueue),
      worker_(worker),
      done_(std::move(done)) {}

DownloadPart::~DownloadPart() {
    *alive_ = false;
}

void DownloadPart::start() {
    if (part_.videoId > 0) {
        WebApi::getPlayList(part_.videoId, &requests_, kPlayListContext);
    } else if (part_.isManualProgram()) {
        WebApi::getVideoInfo(kSimpleInfoContext, part_.playUrl, &requests_, kSimpleInfoContext);
    } else if (!part_.videoInfoUrl.empty() && part_.isProgram()) {
        WebApi::getVideoInfo(kProgramInfoContext, part_.videoInfoUrl, &requests_,
                             kProgramInfoContext);
    } else if (!part_.videoInfoUrl.empty()) {
        WebApi::getVideoInfo(kSimpleInfoContext, part_.videoInfoUrl, &requests_,
                             kSimpleInfoContext);
    } else {
        finish(Outcome::kUnresolved);
    }
}

void DownloadPart::requestComplete(const RequestResult& result, int context) {
    if (context == kSimpleInfoContext || context == kProgramInfoContext) {
        const auto* detail = std::get_if<VideoDetail>(&result);
        if (detail == nullptr || detail->videoId < 1) {
            finish(Outcome::kUnresolved);
            return;
        }
        part_.videoId = detail->videoId;
        WebApi::getPlayList(part_.videoId, &requests_, kPlayListContext);
        return;
    }
    if (context != kPlayListContext) {
        return;
    }
    const auto* items = std::get_if<std::vector<PlayItem>>(&result);
    if (items == nullptr || items->empty()) {
        finish(Outcome::kNotPlayable);
        return;
    }
    // Writing the playlist and storing the download touch the disk: the worker does both.
    // The part may go meanwhile: the work holds copies, and the queue, which outlives it.
    worker_.run([items = *items, part = part_, title = title_, thumbnail = thumbnail_,
                 alive = std::weak_ptr<bool>(alive_), &mainQueue = mainQueue_, this] {
        int64_t duration = 0;
        const std::optional<std::filesystem::path> path =
            PlayItem::toM3U8File(items, part.videoId, duration, Setting::getVideoCachePath());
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
        mainQueue.post([this, alive, outcome, refusal = std::move(refusal)] {
            if (alive.lock()) {
                refusal_ = refusal;
                finish(outcome);
            }
        });
    });
}

void DownloadPart::requestError(const std::string& /*error*/, int /*context*/) {
    finish(Outcome::kNotPlayable);
}

void DownloadPart::finish(Outcome outcome) {
    if (Done done = std::exchange(done_, {})) {
        done(outcome);
    }
}

}  // namespace vexa
