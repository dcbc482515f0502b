/*
 * Turns the text the app is launched with into a LaunchVideo, and that into the Video record to
 * open. parseLaunchVideo decides by scheme: no scheme means a bare id, a web media source means a
 * detail address, and the vexavideo scheme must be followed by play/ and an id. Anything else
 * leaves a reason in `error`. launchRecord looks for the id in finished downloads, then history,
 * then favourites and watch later, and stops at the first match.
 */
#include "app/launch_video.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "data/media_address.h"
#include "downloads/downloading.h"
#include "resolve/play_position.h"
#include "resolve/video_history.h"
#include "store/database_helper.h"

namespace vexa {
namespace {

constexpr std::string_view kPlayLink = "vexavideo://play/ID";

// The scheme before "://", in lower case; empty when there is none.
std::string schemeOf(const std::string& text) {
    const size_t end = text.find("://");
    if (end == std::string::npos) {
        return {};
    }
    std::string scheme = text.substr(0, end);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

// A positive decimal id and nothing else.
std::optional<int> videoIdFrom(std::string_view text) {
    int id = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, id);
    // from_chars accepts a leading minus, so "-5" is refused explicitly. stop != end refuses
    // trailing text such as "12abc", and id <= 0 refuses "0". A number too large for int gives a
    // failure code.
    if (failure != std::errc() || stop != end || text.empty() || text.front() == '-' || id <= 0) {
        return std::nullopt;
    }
    return id;
}

}  // namespace

std::optional<LaunchVideo> parseLaunchVideo(const std::string& text, std::string* error) {
    const std::string scheme = schemeOf(text);
    // This is the general reason; the vexavideo branch replaces it with a narrower one.
    std::string why = "'" + text +
                      "' is neither a video id, a detail address (http or https) nor a link " +
                      std::string(kPlayLink);
    if (scheme.empty()) {
        if (std::optional<int> id = videoIdFrom(text)) {
            return LaunchVideo{*id, {}};
        }
    } else if (mediaSourceOf(text) == MediaSource::kWeb) {
        return LaunchVideo{0, text};
    } else if (scheme == "vexavideo") {
        // Links come from web pages and other programs: only the one form is taken.
        constexpr std::string_view kPlay = "play/";
        const std::string_view rest = std::string_view(text).substr(scheme.size() + 3);
        if (rest.starts_with(kPlay)) {
            if (std::optional<int> id = videoIdFrom(rest.substr(kPlay.size()))) {
                return LaunchVideo{*id, {}};
            }
        }
        why = "'" + text + "' is not a link the app opens: it takes " + std::string(kPlayLink) +
              " with a video id";
    }
    if (error != nullptr) {
        *error = why;
    }
    return std::nullopt;
}

Video launchRecord(const LaunchVideo& wanted) {
    Video record;
    // A LaunchVideo without a positive id came from a detail address.
    if (wanted.videoId <= 0) {
        record.videoInfoUrl = wanted.detailAddress;
        return record;
    }
    record.videoId = wanted.videoId;
    for (const Downloading& download : Downloading::getDownloading(kDownloadDone)) {
        // A download counts only while its playlist file still exists. The error_code form of
        // exists makes a failed check count as missing instead of throwing.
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
