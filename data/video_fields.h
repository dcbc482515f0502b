// Every field of the video record, once: the record's own name for it (the key of vexa-cli's
// lines and of the library file), the member, and the column of the database's Video table
// that keeps it. Whatever copies a record field by field (the history and the saved lists,
// vexa-cli's lines) goes through this table, so a field added to Video is added here; one
// that is kept also needs its column in store/stored_video.h and a schema step.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "data/video.h"
#include "store/stored_video.h"

namespace vexa {

using VideoMember = std::variant<std::string Video::*, int Video::*, std::optional<Date> Video::*>;

struct VideoField {
    const char* name;
    VideoMember member;
    const char* column;  // nullptr: not kept, it only lives while the app runs
    bool shown;          // written in vexa-cli's lines; false for what only this device knows
};

// In the order vexa-cli writes them.
inline constexpr VideoField kVideoFields[] = {
    {"description", &Video::description, "Description", true},
    {"duration", &Video::duration, "Duration", true},
    {"playUrl", &Video::playUrl, "PlayUrl", true},
    {"channelType", &Video::channelType, "ChannelType", true},
    {"thumbnailUrl", &Video::thumbnailUrl, "ThumbnailUrl", true},
    {"title", &Video::title, "Title", true},
    {"videoId", &Video::videoId, "VideoId", true},
    {"videoInfoUrl", &Video::videoInfoUrl, "VideoInfoUrl", true},
    {"shareUrl", &Video::shareUrl, "ShareUrl", true},
    {"artist", &Video::artist, "Artist", true},
    {"type", &Video::type, "Type", true},
    {"pubTime", &Video::pubTime, "PubTime", true},
    {"videoCount", &Video::videoCount, "VideoCount", true},
    {"score", &Video::score, "Score", true},
    {"m3u8File", &Video::m3u8File, "M3u8File", true},
    {"playPosition", &Video::playPosition, "PlayPosition", true},
    {"channel", &Video::channel, nullptr, true},
    {"newsid", &Video::newsid, nullptr, true},
    {"scid", &Video::scid, nullptr, true},
    {"rid", &Video::rid, nullptr, true},
    {"endTime", &Video::endTime, nullptr, true},
    {"livecastId", &Video::livecastId, nullptr, true},
    {"downloadId", &Video::downloadId, nullptr, false},
};

// A kept field's column is one of the table's, of the same kind (a text, a number, a time),
// and every column of a record is some field's.
consteval bool keptFieldsMatchTheirColumns() {
    size_t kept = 0;
    for (const VideoField& field : kVideoFields) {
        if (field.column == nullptr) {
            continue;
        }
        const std::optional<StoredMember> stored = storedMemberOf(field.column);
        if (!stored || stored->index() != field.member.index()) {
            return false;
        }
        ++kept;
    }
    return kept == std::size(kStoredVideoColumns);
}
static_assert(keptFieldsMatchTheirColumns(),
              "a kept field of Video and its column in kStoredVideoColumns disagree");

}  // namespace vexa
