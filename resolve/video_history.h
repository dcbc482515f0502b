// The viewing history (the Video table's type-2 list) in terms of the portal's records.
#pragma once

#include <optional>
#include <vector>

#include "data/video.h"
#include "store/stored_video.h"

namespace vexa {

StoredVideo storedVideoFrom(const Video& video);
Video videoFrom(const StoredVideo& stored);

// The newest history entry of that video, none when it was never played.
std::optional<Video> historyEntryFor(int videoId);

// Moves the video to the top of the history: its old entry (by video id, or by detail
// address when the id is 0) is deleted and the video inserted again.
bool moveToTopOfHistory(const Video& video);

}  // namespace vexa
