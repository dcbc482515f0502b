#include "app/current_play_list.h"

#include <cstddef>
#include <utility>

#include "resolve/play_position.h"

namespace vexa {

namespace {

// The record part of a portal or live entry; none for a download.
const Video* recordOf(const PlayListEntry& entry) {
    if (const auto* live = std::get_if<LiveVideo>(&entry)) {
        return live;
    }
    return std::get_if<Video>(&entry);
}

// Whether two lists hold the same entry at one place: what a re-posted or grown page keeps.
bool sameEntry(const PlayListEntry& a, const PlayListEntry& b) {
    if (a.index() != b.index()) {
        return false;
    }
    if (const auto* download = std::get_if<Downloading>(&a)) {
        return download->id == std::get<Downloading>(b).id;
    }
    const Video& left = *recordOf(a);
    const Video& right = *recordOf(b);
    return left.videoId == right.videoId && left.downloadId == right.downloadId &&
           left.title == right.title && left.videoInfoUrl == right.videoInfoUrl &&
           left.playUrl == right.playUrl && left.m3u8File == right.m3u8File;
}

// Matching by id, as far as ids identify anything: id 0 belongs to every programme and live
// entry alike, so it matches nothing. A download is the row the video plays from.
bool matchesById(const PlayListEntry& entry, const Video& video) {
    if (const auto* download = std::get_if<Downloading>(&entry)) {
        if (video.downloadId > 0) {
            return video.downloadId == download->id;
        }
        return download->downloadVideoId > 0 && download->downloadVideoId == video.videoId;
    }
    const Video& record = *recordOf(entry);
    if (record.downloadId > 0 && record.downloadId == video.downloadId) {
        return true;
    }
    return record.videoId > 0 && record.videoId == video.videoId;
}

// Whether the playing video may be this entry as the resolver handed it back: it keeps the
// entry's fields but may have found its real id, its stream and its resume position.
bool mayBeEntry(const PlayListEntry& entry, const Video& video) {
    if (const auto* download = std::get_if<Downloading>(&entry)) {
        return video.downloadId == download->id;
    }
    const Video& record = *recordOf(entry);
    if (record.videoId > 0 && video.videoId > 0) {
        return record.videoId == video.videoId;
    }
    if (!record.videoInfoUrl.empty() && !video.videoInfoUrl.empty()) {
        return record.videoInfoUrl == video.videoInfoUrl;
    }
    if (!record.title.empty() && !video.title.empty()) {
        return record.title == video.title;
    }
    return true;
}

std::optional<std::size_t> firstMatch(const std::vector<PlayListEntry>& list,
                                      const std::optional<Video>& video) {
    if (!video) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (matchesById(list[i], *video)) {
            return i;
        }
    }
    return std::nullopt;
}

// Without a known place: the entry after (before) the first one matching the playing video,
// round the ends; the first entry when none matches.
std::size_t neighbourByMatch(const std::vector<PlayListEntry>& list,
                             const std::optional<Video>& video, Neighbour which) {
    const std::size_t last = list.size() - 1;
    if (which == Neighbour::kNext) {
        if (video && matchesById(list[last], *video)) {
            return 0;
        }
        const std::optional<std::size_t> match = firstMatch(list, video);
        return match ? *match + 1 : 0;
    }
    if (video && matchesById(list[0], *video)) {
        return last;
    }
    const std::optional<std::size_t> match = firstMatch(list, video);
    return match ? *match - 1 : 0;
}

}  // namespace

void CurrentPlayList::setVideoList(std::vector<PlayListEntry> list,
                                   std::optional<int> startedIndex) {
    PlayListReplaced replaced{list.size(), std::nullopt};
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (startedIndex && *startedIndex >= 0 &&
            static_cast<std::size_t>(*startedIndex) < list.size()) {
            index_ = startedIndex;
        } else if (index_ && list_) {
            const auto at = static_cast<std::size_t>(*index_);
            if (at >= list.size() || at >= list_->size() || !sameEntry((*list_)[at], list[at])) {
                index_.reset();
            }
        } else {
            index_.reset();
        }
        list_ = std::move(list);
        replaced.startedIndex = index_;
    }
    listeners_.notify(replaced);
}

void CurrentPlayList::setPlayVideo(const Video& video) {
    PlayingVideoChanged changed{video, std::nullopt};
    {
        std::lock_guard<std::mutex> lock(lock_);
        video_ = video;
        if (list_ && !(index_ && mayBeEntry((*list_)[static_cast<std::size_t>(*index_)], video))) {
            const std::optional<std::size_t> match = firstMatch(*list_, video_);
            index_ = match ? std::optional<int>(static_cast<int>(*match)) : std::nullopt;
        }
        changed.startedIndex = index_;
    }
    listeners_.notify(changed);
}

std::optional<Video> CurrentPlayList::playVideo() const {
    std::lock_guard<std::mutex> lock(lock_);
    return video_;
}

std::vector<PlayListEntry> CurrentPlayList::videoList() const {
    std::lock_guard<std::mutex> lock(lock_);
    return list_ ? *list_ : std::vector<PlayListEntry>{};
}

std::optional<int> CurrentPlayList::startedIndex() const {
    std::lock_guard<std::mutex> lock(lock_);
    return index_;
}

NeighbourChoice CurrentPlayList::neighbour(Neighbour which) {
    PlayListEntry entry;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (!list_ || list_->empty()) {
            return {};
        }
        const std::vector<PlayListEntry>& list = *list_;
        if (list.size() == 1) {
            NeighbourChoice choice;
            choice.toast = which == Neighbour::kNext ? kNoNextVideoToast : kNoPreviousVideoToast;
            return choice;
        }
        // Every entry is a download or a record, so the end of the list that tells a
        // download list from a list of records always names one of the two.
        std::size_t target = 0;
        if (index_) {
            const std::size_t at = static_cast<std::size_t>(*index_);
            target = which == Neighbour::kNext ? (at + 1) % list.size()
                                               : (at + list.size() - 1) % list.size();
        } else {
            target = neighbourByMatch(list, video_, which);
        }
        index_ = static_cast<int>(target);
        entry = list[target];
    }
    // Outside the lock: a download's playlist path makes its folder when it is missing.
    NeighbourChoice choice;
    if (const auto* download = std::get_if<Downloading>(&entry)) {
        choice.target = videoFromDownload(*download);
    } else if (const auto* live = std::get_if<LiveVideo>(&entry)) {
        choice.target = static_cast<const Video&>(*live);
        choice.liveTarget = *live;
    } else {
        choice.target = std::get<Video>(entry);
    }
    return choice;
}

}  // namespace vexa
