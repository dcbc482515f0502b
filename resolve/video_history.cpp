#include "resolve/video_history.h"

#include <type_traits>
#include <variant>

#include "data/video_fields.h"
#include "store/database_helper.h"

namespace vexa {

namespace {

// Copies each kept field of the record between its two forms: the record's texts are never
// absent, the row's times are seconds.
template <typename Copy>
void forEachKeptField(Copy copy) {
    for (const VideoField& field : kVideoFields) {
        if (field.column == nullptr) {
            continue;
        }
        std::visit(copy, field.member, *storedMemberOf(field.column));
    }
}

std::string textOf(const std::optional<std::string>& text) {
    return text.value_or("");
}
std::optional<std::string> textOf(const std::string& text) {
    return text;
}
std::optional<Date> timeOf(const std::optional<std::time_t>& seconds) {
    return seconds ? std::optional(Date(std::chrono::seconds(*seconds))) : std::nullopt;
}
std::optional<std::time_t> timeOf(const std::optional<Date>& date) {
    return date ? std::optional(static_cast<std::time_t>(date->time_since_epoch().count()))
                : std::nullopt;
}

// Assigns one form's value to the other's. std::visit makes every pairing of kinds, but only
// those of one kind run: video_fields.h checks that when compiling.
template <typename To, typename From>
void assign(To& to, const From& from) {
    if constexpr (std::is_same_v<To, From>) {
        to = from;
    } else if constexpr (requires { to = textOf(from); }) {
        to = textOf(from);
    } else if constexpr (requires { to = timeOf(from); }) {
        to = timeOf(from);
    }
}

}  // namespace

StoredVideo storedVideoFrom(const Video& video) {
    StoredVideo stored;
    forEachKeptField(
        [&](auto member, auto storedMember) { assign(stored.*storedMember, video.*member); });
    return stored;
}

Video videoFrom(const StoredVideo& stored) {
    Video video;
    forEachKeptField(
        [&](auto member, auto storedMember) { assign(video.*member, stored.*storedMember); });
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
