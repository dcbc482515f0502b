#include "resolve/play_position.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "store/database_helper.h"

namespace vexa {
namespace {

constexpr double kEndMarginMs = 5000.0;
// A place this close to the end opens the video from its start: what is left is the credits.
constexpr double kTailSeconds = 10;
constexpr double kTailShare = 0.95;

}  // namespace

std::optional<int> playPositionToStore(double mediaPosition, double duration) {
    const double positionMs = std::trunc(mediaPosition * 1000.0);
    // A position that is no number or beyond what the table keeps is not one to resume from.
    if (!std::isfinite(positionMs) || positionMs < INT_MIN || positionMs > INT_MAX) {
        return std::nullopt;
    }
    const auto position = static_cast<int>(positionMs);
    if (position == static_cast<int>(kPositionNotAvailable * 1000.0)) {
        return std::nullopt;
    }
    const double durationMs = duration * 1000.0;
    if (durationMs <= position || durationMs - position <= kEndMarginMs) {
        return kWatchedToTheEnd;
    }
    return position;
}

std::optional<int> recordPlayPosition(const Video& played, double mediaPosition, double duration) {
    const std::optional<int> position = playPositionToStore(mediaPosition, duration);
    if (!position) {
        return std::nullopt;
    }
    // A download's row id is no portal video id: stored under it, the position would land
    // on whichever video happens to have that id.
    bool stored = false;
    if (played.videoId > 0) {
        stored = DatabaseHelper().updateVideo(played.videoId, *position);
    }
    if (played.downloadId > 0) {
        stored = Downloading::updatePlayPosition(played.downloadId, *position) || stored;
    }
    return stored ? position : std::nullopt;
}

double resumeSeconds(int storedPositionMs, double durationSeconds) {
    if (storedPositionMs <= 0) {
        return 0;
    }
    const double place = storedPositionMs / 1000.0;
    if (durationSeconds > 0 &&
        (durationSeconds - place <= kTailSeconds || place >= durationSeconds * kTailShare)) {
        return 0;
    }
    return std::max(place - kResumeLeadSeconds, 0.0);
}

Video videoFromDownload(const Downloading& download) {
    Video video;
    video.videoId = download.downloadVideoId > 0 ? download.downloadVideoId : 0;
    video.downloadId = download.id;
    video.m3u8File = Downloading::getM3u8FilePath(download.id).string();
    video.title = download.name;
    video.videoInfoUrl = download.downloadVideoInfoUrl;
    video.thumbnailUrl = download.thumbnailUrl;
    video.playPosition = download.playPosition;
    return video;
}

}  // namespace vexa
