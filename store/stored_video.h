// A row of the Video table as the database reads and writes it: the fields of a video
// record that the table keeps. An absent text (std::nullopt) is written as "(null)"; texts
// read back are never absent, "(null)" reads as the empty text.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vexa {

struct StoredVideo {
    int videoId = 0;
    int playPosition = 0;  // milliseconds; -1: watched to the end
    std::optional<std::string> m3u8File;
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> playUrl;
    std::optional<std::string> thumbnailUrl;
    std::optional<std::string> videoInfoUrl;
    int channelType = 0;
    std::optional<std::string> duration;
    std::optional<std::string> shareUrl;
    std::optional<std::string> artist;
    std::optional<std::string> type;
    std::optional<std::time_t> pubTime;  // stored to the minute, in the device's time zone
    std::optional<std::string> videoCount;
    int score = 0;
    // When the row was last written (seconds since the epoch), so that two copies of a list
    // can tell which position is the newer; 0 for rows kept from before the time was. None:
    // an insert writes its own time.
    std::optional<std::int64_t> savedAt;

    bool operator==(const StoredVideo&) const = default;
};

// The Video table's columns of a record, in the table's order, with the member each one
// keeps; the row's own Id, VideoType and SavedAt are not a record's. Every reading and writing
// of a row goes through this table.
using StoredMember = std::variant<std::optional<std::string> StoredVideo::*, int StoredVideo::*,
                                  std::optional<std::time_t> StoredVideo::*>;
struct StoredColumn {
    const char* column;
    StoredMember member;
};
inline constexpr StoredColumn kStoredVideoColumns[] = {
    {"VideoId", &StoredVideo::videoId},
    {"PlayPosition", &StoredVideo::playPosition},
    {"M3u8File", &StoredVideo::m3u8File},
    {"Title", &StoredVideo::title},
    {"Description", &StoredVideo::description},
    {"PlayUrl", &StoredVideo::playUrl},
    {"ThumbnailUrl", &StoredVideo::thumbnailUrl},
    {"VideoInfoUrl", &StoredVideo::videoInfoUrl},
    {"ChannelType", &StoredVideo::channelType},
    {"Duration", &StoredVideo::duration},
    {"ShareUrl", &StoredVideo::shareUrl},
    {"Artist", &StoredVideo::artist},
    {"Type", &StoredVideo::type},
    {"PubTime", &StoredVideo::pubTime},
    {"VideoCount", &StoredVideo::videoCount},
    {"Score", &StoredVideo::score},
};

// The member a column keeps; none for a column that is not a record's.
constexpr std::optional<StoredMember> storedMemberOf(std::string_view column) {
    for (const StoredColumn& stored : kStoredVideoColumns) {
        if (stored.column == column) {
            return stored.member;
        }
    }
    return std::nullopt;
}

// The lists the Video table holds, by its VideoType column.
enum VideoListType : int { kWatchLater = 0, kFavourites = 1, kPlayHistory = 2 };

}  // namespace vexa
