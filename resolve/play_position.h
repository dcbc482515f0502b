// What the player stores as a video's resume position when it closes: milliseconds, with the
// last five seconds counting as watched to the end (-1), so the next start does not resume
// a few seconds before the credits end.
#pragma once

#include <optional>

namespace vexa {

// The player's position while it is not known yet, in seconds.
inline constexpr double kPositionNotAvailable = -2.0;
inline constexpr int kWatchedToTheEnd = -1;

// The position to store for a player at `mediaPosition` seconds of `duration` seconds; none
// when the position is not available (or not a number), which leaves the stored one as it is.
std::optional<int> playPositionToStore(double mediaPosition, double duration);

// Stores the position of playPositionToStore for every history, watch-later and favourite
// entry of the video; returns what was stored, none when nothing was.
std::optional<int> recordPlayPosition(int videoId, double mediaPosition, double duration);

}  // namespace vexa
