/*
 * Builds the payloads for the play-list and play-video notifications, and reads them back into a
 * CurrentPlayList when they arrive. Every lookup goes through payloadValue, which treats a missing
 * userInfo and a missing key alike. playListOf then tries each accepted list type in turn.
 * observePlayList subscribes both appliers to the center and returns the observations that keep
 * them registered.
 */
#include "app/play_list_notifications.h"

#include <any>
#include <utility>

namespace vexa {

namespace {

// Null when there is no userInfo or no such key; otherwise a pointer into the notification's own
// map, valid only while it lives.
const std::any* payloadValue(const Notification& notification, const char* key) {
    if (!notification.userInfo) {
        return nullptr;
    }
    const auto found = notification.userInfo->find(key);
    return found == notification.userInfo->end() ? nullptr : &found->second;
}

template <typename Record>
std::optional<std::vector<PlayListEntry>> entriesOf(const std::any& value) {
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, so a list of
    // another record type falls through to the next try.
    const auto* records = std::any_cast<std::vector<Record>>(&value);
    if (records == nullptr) {
        return std::nullopt;
    }
    // Each Record must be constructible as a PlayListEntry; an empty vector gives an empty list,
    // not nullopt.
    return std::vector<PlayListEntry>(records->begin(), records->end());
}

std::optional<std::vector<PlayListEntry>> playListOf(const std::any& value) {
    if (const auto* entries = std::any_cast<std::vector<PlayListEntry>>(&value)) {
        return *entries;
    }
    if (auto entries = entriesOf<Video>(value)) {
        return entries;
    }
    if (auto entries = entriesOf<LiveVideo>(value)) {
        return entries;
    }
    // Last try: nullopt when the value holds none of the four list types, and the caller then
    // ignores the notification.
    return entriesOf<Downloading>(value);
}

}  // namespace

NotificationPayload playListPayload(std::vector<PlayListEntry> list,
                                    std::optional<int> startedIndex) {
    NotificationPayload payload{{kVideoListKey, std::move(list)}};
    if (startedIndex) {
        payload.emplace(kStartedIndexKey, *startedIndex);
    }
    return payload;
}

NotificationPayload playVideoPayload(const Video& video) {
    return {{kPlayVideoKey, video}};
}

NotificationPayload playVideoPayload(const LiveVideo& video) {
    return {{kPlayVideoKey, video}};
}

bool applyPlayListNotification(CurrentPlayList& playList, const Notification& notification) {
    const std::any* value = payloadValue(notification, kVideoListKey);
    if (value == nullptr) {
        return false;
    }
    std::optional<std::vector<PlayListEntry>> list = playListOf(*value);
    if (!list) {
        return false;
    }
    std::optional<int> started;
    // A startedIndex stored as anything but an int is dropped, and the list still applies with no
    // started entry.
    if (const std::any* index = payloadValue(notification, kStartedIndexKey)) {
        if (const int* number = std::any_cast<int>(index)) {
            started = *number;
        }
    }
    playList.setVideoList(std::move(*list), started);
    return true;
}

bool applyPlayVideoNotification(CurrentPlayList& playList, const Notification& notification) {
    const std::any* value = payloadValue(notification, kPlayVideoKey);
    if (value == nullptr) {
        return false;
    }
    // any_cast needs the exact stored type, so a PlayListEntry or any other type here is ignored
    // and the call returns false.
    if (const auto* video = std::any_cast<Video>(value)) {
        playList.setPlayVideo(*video);
        return true;
    }
    if (const auto* live = std::any_cast<LiveVideo>(value)) {
        playList.setPlayVideo(*live);
        return true;
    }
    return false;
}

std::vector<NotificationCenter::Observation> observePlayList(CurrentPlayList& playList,
                                                             NotificationCenter& center) {
    std::vector<NotificationCenter::Observation> observations;
    observations.push_back(
        center.addObserver(kPlayListNotification, [&playList](const Notification& notification) {
            applyPlayListNotification(playList, notification);
        }));
    observations.push_back(
        center.addObserver(kPlayVideoNotification, [&playList](const Notification& notification) {
            applyPlayVideoNotification(playList, notification);
        }));
    return observations;
}

}  // namespace vexa
