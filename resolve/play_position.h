// What the player stores as a video's resume position when it closes: milliseconds, with the
// last five seconds counting as watched to the end (-1), so the next start does not resume
// a few seconds before the credits end.
#pragma once

#include <optional>

#include "data/video.h"
#include "downloads/downloading.h"

namespace vexa {

// The player's position while it is not known yet, in seconds.
inline constexpr double kPositionNotAvailable = -2.0;
inline constexpr int kWatchedToTheEnd = -1;

// The position to store for a player at `mediaPosition` seconds of `duration` seconds; none
// when the position is not available (or not a number), which leaves the stored one as it is.
std::optional<int> playPositionToStore(double mediaPosition, double duration);

// Stores the position of playPositionToStore where the played record keeps it: every
// history, watch-later and favourite entry of its portal video when it has one (a positive
// videoId), else the row of the download it played from. Returns what was stored, none when
// nothing was (no position, or a record that names neither).
std::optional<int> recordPlayPosition(const Video& played, double mediaPosition, double duration);

// The record that plays a download: its portal video id when it has one, its own playlist,
// its name, and the download's row; the resume position comes from the row when there is no
// portal video to keep it.
Video videoFromDownload(const Downloading& download);

}  // namespace vexa
