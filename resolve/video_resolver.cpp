/*
 * The resolver turns a record into something to play in four stages. initVideo posts resolve to
 * the disk_ worker, where resolve picks a path by the kind of record and reads the history. Portal
 * calls and the play-list lookup are posted to the main queue, and their answers come back through
 * reply and lookedUp. The play list is written to a file off the main thread in playListArrived.
 * Every host call goes through onMain, which checks guard_->cancelled under guard_->lock, the same
 * lock that cancel() takes, and video_ keeps the record as resolved so far under lock_.
 */
#include "resolve/video_resolver.h"

#include <cstdlib>
#include <variant>
#include <vector>

#include "data/media_address.h"
#include "data/play_item.h"
#include "data/portal_configuration.h"
#include "data/video_detail.h"
#include "resolve/video_history.h"
#include "store/setting.h"

namespace vexa {
namespace {

constexpr const char* kDownloadedMark = "__ignore";

// Files under the kept folder are downloads, never temporary playlists.
bool isDownloadedFile(const std::string& path) {
    // This is a substring test, so the mark may appear anywhere in the path, in a folder name or a
    // file name.
    return path.find(kDownloadedMark) != std::string::npos;
}

}  // namespace

void completeFromDetail(Video& record, const Video& detail) {
    // Only empty fields are filled, so whatever the record already says wins. A channelType of 0
    // and an absent pubTime count as unset in the same way.
    for (auto field : {&Video::title, &Video::thumbnailUrl, &Video::description, &Video::duration,
                       &Video::shareUrl, &Video::channel, &Video::newsid}) {
        if ((record.*field).empty()) {
            record.*field = detail.*field;
        }
    }
    if (record.channelType == 0) {
        record.channelType = detail.channelType;
    }
    if (!record.pubTime) {
        record.pubTime = detail.pubTime;
    }
}

std::optional<Date> liveStreamEnd(const std::string& url) {
    size_t start = 0;
    // The test is <= so that an empty part after a trailing '&' is still examined; end + 1 then
    // passes the size and the loop stops. For example, "h/s?t=1&end=1700" splits into "h/s?t=1"
    // and "end=1700" and gives 1700 seconds; digits that strtoll cannot read give 0.
    while (start <= url.size()) {
        const size_t end = std::min(url.find('&', start), url.size());
        const std::string part = url.substr(start, end - start);
        if (part.rfind("end=", 0) == 0) {
            return Date(std::chrono::seconds(std::strtoll(part.c_str() + 4, nullptr, 10)));
        }
        start = end + 1;
    }
    return std::nullopt;
}

VideoResolver::VideoResolver(ResolverHost& host, MainQueue& mainQueue, PortalClient& portal)
    : host_(host),
      mainQueue_(mainQueue),
      calls_(std::make_shared<PortalCaller>(portal)),
      lookup_(std::make_shared<PlayListLookup>(portal)) {}

VideoResolver::~VideoResolver() {
    cancel();
}

void VideoResolver::cancel() {
    {
        // The flag is set under the guard lock, so from another thread this waits for a host call
        // that is running. The mutex is recursive, so a host call on the main thread may call
        // cancel() itself.
        std::lock_guard guard(guard_->lock);
        guard_->cancelled = true;
    }
    if (mainQueue_.isMainThread()) {
        calls_->cancelAll();
        lookup_->cancel();
    } else {
        // The tasks capture shared copies of calls_ and lookup_, not `this`, so they can still run
        // after the resolver is gone.
        mainQueue_.post([calls = calls_, lookup = lookup_] {
            calls->cancelAll();
            lookup->cancel();
        });
    }
}

void VideoResolver::askOnMain(std::function<void(PortalCaller&)> ask) {
    // The task captures calls_ and guard_ by shared pointer, so it can run after the resolver is
    // destroyed and then does nothing.
    mainQueue_.post([guard = guard_, calls = calls_, ask = std::move(ask)] {
        std::lock_guard lock(guard->lock);
        if (!guard->cancelled) {
            ask(*calls);
        }
    });
}

template <typename T>
PortalReply<T> VideoResolver::reply(void (VideoResolver::*answered)(PortalAnswer<T>)) {
    // The guard copy keeps the flag alive, and `this` is used only after the flag has been seen
    // false under the lock.
    return [this, guard = guard_, answered](PortalAnswer<T> answer) {
        // Held while the answer is handled: cancel() waits for it, so `this` stays.
        std::lock_guard lock(guard->lock);
        if (!guard->cancelled) {
            (this->*answered)(std::move(answer));
        }
    };
}

void VideoResolver::onMain(std::function<void(ResolverHost&)> call) {
    // The host call holds the guard lock while it runs, which is why cancel() from another thread
    // waits for it.
    mainQueue_.post([guard = guard_, &host = host_, call = std::move(call)] {
        std::lock_guard lock(guard->lock);
        if (!guard->cancelled) {
            call(host);
        }
    });
}

Video VideoResolver::video() {
    std::lock_guard<std::mutex> lock(lock_);
    return video_;
}

void VideoResolver::initVideo(const Video& record) {
    // The record is copied into the task, because resolve runs later on the disk_ worker, where it
    // may read the history.
    offMain([this, record] { resolve(record, nullptr); });
}

void VideoResolver::initVideo(const LiveVideo& record) {
    // The pointer refers to the task's own copy, which lives as long as resolve runs.
    offMain([this, record] { resolve(record, &record); });
}

void VideoResolver::offMain(std::function<void()> work) {
    // The flag is checked only before the work starts, and the lock is released first, so cancel()
    // does not wait for disk work. The host calls that work makes are still dropped.
    disk_.post([guard = guard_, work = std::move(work)] {
        {
            std::lock_guard lock(guard->lock);
            if (guard->cancelled) {
                return;
            }
        }
        work();
    });
}

void VideoResolver::playOnMain(const Video& record, bool wait) {
    // Every way to a player passes here, whichever record the address came from (a list, a
    // live programme, a live room's stream, a detail's play list, a download): what is neither
    // a web address nor a file of our own fails as a video that cannot be had.
    if (mediaSourceOf(record.m3u8File) == MediaSource::kRefused) {
        failOnMain();
        return;
    }
    onMain([record, wait](ResolverHost& host) {
        if (wait) {
            host.waitView();
        }
        host.playVideo(record);
    });
}

void VideoResolver::failOnMain() {
    onMain([](ResolverHost& host) {
        host.dismissPresented();
        host.showToast(kPlayFailedToast);
    });
}

void VideoResolver::toastOnMain(const std::string& text) {
    onMain([text](ResolverHost& host) { host.showToast(text); });
}

void VideoResolver::nothingToPlayOnMain(const std::string& reason) {
    onMain([reason](ResolverHost& host) { host.nothingToPlay(reason); });
}

// The cases are tried in order and each returns: a live room, a livecast, an uploaded clip, a
// download without a portal video, a record without an id, and then a video id.
void VideoResolver::resolve(const Video& record, const LiveVideo* live) {
    // A live room gets its waiting screen only when its stream is played, through
    // playOnMain(video, true).
    if (record.rid == 0) {
        onMain([](ResolverHost& host) { host.waitView(); });
    }
    Video video = record;
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Stored at once, so video() shows the record before any answer arrives.
        video_ = video;
    }
    // The stream address is asked for on the main thread, and the answer reaches
    // liveStreamAnswered there.
    if (video.rid != 0 && video.endTime) {
        askOnMain([this, room = video.rid](PortalCaller& calls) {
            calls.portal().liveStreamAddress(calls, room,
                                             reply(&VideoResolver::liveStreamAnswered));
        });
        return;
    }
    if (video.livecastId != 0) {
        if (video.endTime && !video.m3u8File.empty()) {
            playOnMain(video, false);
        } else {
            toastOnMain(kLiveEndedToast);
        }
        return;
    }
    if (!video.scid.empty()) {
        // The address comes from the portal configuration, without a portal call.
        video.m3u8File = portalAddresses()->getUploadUrl(video.scid);
        {
            std::lock_guard<std::mutex> lock(lock_);
            video_ = video;
        }
        playOnMain(video, false);
        return;
    }
    // A download without a portal video plays from its own files: there is nothing to ask.
    if (video.videoId <= 0 && video.downloadId > 0 && isDownloadedFile(video.m3u8File)) {
        playOnMain(video, false);
        return;
    }
    if (video.videoId <= 0) {
        if (live != nullptr && live->getState() == LiveVideo::kOnAir) {
            if (live->m3u8_url.empty()) {
                nothingToPlayOnMain("the live programme has no stream address");
                return;
            }
            video.m3u8File = live->m3u8_url;
            video.playPosition = 0;
            {
                std::lock_guard<std::mutex> lock(lock_);
                video_ = video;
            }
            playOnMain(video, false);
        } else {
            lookUpOnMain(video);
        }
        return;
    }
    // The history is read here, on the disk_ worker.
    const std::optional<Video> played = historyEntryFor(video.videoId);
    if (isDownloadedFile(video.m3u8File)) {
        if (played) {
            // A played download resumes at the history's place; otherwise it keeps the place
            // stored in its download row.
            video.playPosition = played->playPosition;
        }
        {
            std::lock_guard<std::mutex> lock(lock_);
            video_ = video;
        }
        playOnMain(video, false);
        return;
    }
    if (played) {
        std::lock_guard<std::mutex> lock(lock_);
        // video_ becomes the history entry, so lookedUp keeps it, and the play list is played with
        // that entry's place and fields. The lookup itself still gets the record.
        video_ = *played;
    }
    lookUpOnMain(video);
}

void VideoResolver::liveStreamArrived(const std::string& url) {
    Video video;
    {
        std::lock_guard<std::mutex> lock(lock_);
        video_.m3u8File = url;
        video = video_;
    }
    // This function is reached only from a live-room request, which resolve makes only when
    // endTime is set.
    if (!video.endTime) {
        return;
    }
    // A stream address without an end names no end: it is taken as still on air.
    const std::optional<Date> streamEnd = liveStreamEnd(url);
    // With a stream end of 1700 seconds, an endTime of 1600 plays and an endTime of 1800 says that
    // the live has ended.
    if (!streamEnd || *streamEnd >= *video.endTime) {
        playOnMain(video, true);
    } else {
        toastOnMain(kLiveEndedToast);
    }
}

void VideoResolver::liveStreamAnswered(PortalAnswer<std::string> answer) {
    if (!answer.value) {
        failOnMain();
        return;
    }
    liveStreamArrived(*answer.value);
}

void VideoResolver::lookUpOnMain(const Video& record) {
    mainQueue_.post([this, guard = guard_, lookup = lookup_, record] {
        std::lock_guard lock(guard->lock);
        if (guard->cancelled) {
            return;
        }
        // The callback captures `this` and the guard; under the guard lock, `this` is used only
        // while the flag is false.
        lookup->start(record, [this, guard](PlayListLookup::Result result) {
            // Held while the result is handled: cancel() waits for it, so `this` stays.
            std::lock_guard held(guard->lock);
            if (!guard->cancelled) {
                lookedUp(std::move(result));
            }
        });
    });
}

void VideoResolver::lookedUp(PlayListLookup::Result result) {
    switch (result.outcome) {
        case PlayListLookup::Outcome::kFailed:
            failOnMain();
            return;
        case PlayListLookup::Outcome::kUnresolved:
            nothingToPlayOnMain(
                "the record names no video: neither an id nor a detail that gives one");
            return;
        case PlayListLookup::Outcome::kNotPlayable:
            nothingToPlayOnMain("no play list for video " + std::to_string(result.video.videoId));
            return;
        case PlayListLookup::Outcome::kFound:
            break;
    }
    {
        // A record without an id takes what its detail told; one with an id keeps its
        // history entry's place.
        std::lock_guard<std::mutex> lock(lock_);
        // A record without an id takes the detail's id and fields. A record with an id keeps
        // video_, which may be its history entry.
        if (video_.videoId <= 0) {
            video_ = result.video;
        }
    }
    // Writing the file happens on the disk_ worker; the items are moved into the task.
    offMain([this, items = std::move(result.items)] { playListArrived(items); });
}

void VideoResolver::playListArrived(const std::vector<PlayItem>& items) {
    Video video = this->video();
    int64_t duration = 0;
    const std::optional<std::filesystem::path> path =
        PlayItem::toM3U8File(items, video.videoId, duration, Setting::getVideoCachePath());
    if (!path) {
        nothingToPlayOnMain("no play list for video " + std::to_string(video.videoId));
        return;
    }
    video.m3u8File = path->string();
    if (video.title.empty()) {
        // kFound guarantees a non-empty list, so front() is valid here.
        video.title = items.front().videoName;
    }
    {
        std::lock_guard<std::mutex> lock(lock_);
        video_ = video;
    }
    // The history entry is written before the player is presented and carries the file path just
    // made.
    moveToTopOfHistory(video);
    playOnMain(video, false);
}

std::optional<DetailAddress> detailAddressOf(const Video& record) {
    // This case is checked first, so a hand-picked programme uses playUrl even when videoInfoUrl
    // is set.
    if (record.isManualProgram()) {
        return DetailAddress{DetailKind::kSimple, record.playUrl};
    }
    if (record.videoInfoUrl.empty()) {
        return std::nullopt;
    }
    return DetailAddress{record.isProgram() ? DetailKind::kProgramme : DetailKind::kSimple,
                         record.videoInfoUrl};
}

}  // namespace vexa
