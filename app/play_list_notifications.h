// The notifications that keep the current play list: their names and payload keys, payloads
// for the screens that post them, and the receiving side for the application.
//
// Screens hold their lists as records of one kind, so a "videoList" may come as a list of
// Video, LiveVideo or Downloading records as well as of mixed entries; "PlayVideo" may be a
// live programme. Any other payload is ignored, as a missing one is.
#pragma once

#include <optional>
#include <vector>

#include "app/current_play_list.h"
#include "platform/services/notification_center.h"

namespace vexa {

inline constexpr const char* kPlayListNotification = "notify_playlist";
inline constexpr const char* kPlayVideoNotification = "notify_playVideo";
inline constexpr const char* kPlayPreviousNotification = "notify_playPre";
inline constexpr const char* kPlayNextNotification = "notify_playNext";

inline constexpr const char* kVideoListKey = "videoList";
// The index in "videoList" of the entry the user started, when the poster knows it (an int).
inline constexpr const char* kStartedIndexKey = "startedIndex";
inline constexpr const char* kPlayVideoKey = "PlayVideo";

NotificationPayload playListPayload(std::vector<PlayListEntry> list,
                                    std::optional<int> startedIndex = std::nullopt);
NotificationPayload playVideoPayload(const Video& video);
NotificationPayload playVideoPayload(const LiveVideo& video);

// Hand the notification to the play list; false when it was ignored.
bool applyPlayListNotification(CurrentPlayList& playList, const Notification& notification);
bool applyPlayVideoNotification(CurrentPlayList& playList, const Notification& notification);

// Observes kPlayListNotification and kPlayVideoNotification on `center` for `playList` while
// the observations live; the play list must outlive them.
std::vector<NotificationCenter::Observation> observePlayList(CurrentPlayList& playList,
                                                             NotificationCenter& center);

}  // namespace vexa
