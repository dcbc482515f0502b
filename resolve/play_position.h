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
// videoId), and the row of the download it played from when it played one, which keeps the
// place of a download whose video was never played online. Returns what was stored, none
// when nothing was (no position, or a record that names neither).
std::optional<int> recordPlayPosition(const Video& played, double mediaPosition, double duration);

// The record that plays a download: its portal video id when it has one, its own playlist,
// its name, the download's row and the place kept there (the history's, when it has the
// video, comes first as the video is resolved).
Video videoFromDownload(const Downloading& download);

// How far before the place a video was left it opens again: enough to pick up the thread.
inline constexpr double kResumeLeadSeconds = 3;

// Where a video opens, in seconds, given the place it was left at (milliseconds as stored,
// -1 for watched to the end) and its length in seconds (0 or less when not known yet): a
// little before that place, or from the start when it was watched to the end, left in its
// last 10 seconds or its last 5 %.
double resumeSeconds(int storedPositionMs, double durationSeconds);

}  // namespace vexa
