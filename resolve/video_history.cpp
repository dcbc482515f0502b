#include "resolve/video_history.h"

#include "store/database_helper.h"

namespace vexa {

StoredVideo storedVideoFrom(const Video& video) {
    StoredVideo stored;
    stored.videoId = video.videoId;
    stored.playPosition = video.playPosition;
    stored.m3u8File = video.m3u8File;
    stored.title = video.title;
    stored.description = video.description;
    stored.playUrl = video.playUrl;
    stored.thumbnailUrl = video.thumbnailUrl;
    stored.videoInfoUrl = video.videoInfoUrl;
    stored.channelType = video.channelType;
    stored.duration = video.duration;
    stored.shareUrl = video.shareUrl;
    stored.artist = video.artist;
    stored.type = video.type;
    if (video.pubTime) {
        stored.pubTime = static_cast<std::time_t>(video.pubTime->time_since_epoch().count());
    }
    stored.videoCount = video.videoCount;
    stored.score = video.score;
    return stored;
}

Video videoFrom(const StoredVideo& stored) {
    Video video;
    video.videoId = stored.videoId;
    video.playPosition = stored.playPosition;
    video.m3u8File = stored.m3u8File.value_or("");
    video.title = stored.title.value_or("");
    video.description = stored.description.value_or("");
    video.playUrl = stored.playUrl.value_or("");
    video.thumbnailUrl = stored.thumbnailUrl.value_or("");
    video.videoInfoUrl = stored.videoInfoUrl.value_or("");
    video.channelType = stored.channelType;
    video.duration = stored.duration.value_or("");
    video.shareUrl = stored.shareUrl.value_or("");
    video.artist = stored.artist.value_or("");
    video.type = stored.type.value_or("");
    if (stored.pubTime) {
        video.pubTime = Date(std::chrono::seconds(*stored.pubTime));
    }
    video.videoCount = stored.videoCount.value_or("");
    video.score = stored.score;
    return video;
}

std::optional<Video> historyEntryFor(int videoId) {
    DatabaseHelper helper;
    const std::optional<std::vector<StoredVideo>> history = helper.getVideos(kPlayHistory);
    if (history) {
        for (const StoredVideo& entry : *history) {
            if (entry.videoId == videoId) {
                return videoFrom(entry);
            }
        }
    }
    return std::nullopt;
}

bool moveToTopOfHistory(const Video& video) {
    DatabaseHelper helper;
    if (helper.checkVideo(video.videoId, video.videoInfoUrl, kPlayHistory)) {
        helper.deleteVideo(video.videoId, video.videoInfoUrl, kPlayHistory);
    }
    return helper.insertVideo(storedVideoFrom(video), kPlayHistory);
}

}  // namespace vexa
