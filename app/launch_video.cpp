#include "app/launch_video.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "downloads/downloading.h"
#include "resolve/play_position.h"
#include "resolve/video_history.h"
#include "store/database_helper.h"

namespace vexa {
namespace {

bool startsWithWebScheme(const std::string& text) {
    std::string scheme = text.substr(0, text.find("://"));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text.find("://") != std::string::npos && (scheme == "http" || scheme == "https");
}

}  // namespace

std::optional<LaunchVideo> parseLaunchVideo(const std::string& text, std::string* error) {
    int id = 0;
    const char* end = text.data() + text.size();
    if (const auto [stop, failure] = std::from_chars(text.data(), end, id);
        failure == std::errc() && stop == end && !text.empty() && text.front() != '-') {
        if (id > 0) {
            return LaunchVideo{id, {}};
        }
    } else if (startsWithWebScheme(text) && text.size() > text.find("://") + 3) {
        return LaunchVideo{0, text};
    }
    if (error != nullptr) {
        *error = "'" + text + "' is neither a video id nor a detail address (http or https)";
    }
    return std::nullopt;
}

Video launchRecord(const LaunchVideo& wanted) {
    Video record;
    if (wanted.videoId <= 0) {
        record.videoInfoUrl = wanted.detailAddress;
        return record;
    }
    record.videoId = wanted.videoId;
    for (const Downloading& download : Downloading::getDownloading(kDownloadDone)) {
        std::error_code missing;
        if (download.downloadVideoId == wanted.videoId &&
            std::filesystem::exists(Downloading::getM3u8FilePath(download.id), missing)) {
            return videoFromDownload(download);
        }
    }
    if (std::optional<Video> played = historyEntryFor(wanted.videoId)) {
        return *played;
    }
    DatabaseHelper database;
    for (VideoListType list : {kFavourites, kWatchLater}) {
        for (const StoredVideo& stored :
             database.getVideos(list).value_or(std::vector<StoredVideo>{})) {
            if (stored.videoId == wanted.videoId) {
                return videoFrom(stored);
            }
        }
    }
    return record;
}

}  // namespace vexa
