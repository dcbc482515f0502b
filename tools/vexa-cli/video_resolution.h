// Resolving what a command line names (a video id or a detail address) into the record to
// play, the way the player screens do, for the commands that play or download it.
#pragma once

#include <string>

#include "data/video.h"

namespace vexa::cli {

// Throws UsageError when `video` is neither a positive id nor an http(s) address, and
// QueryFailure when the portal cannot resolve it. The record's m3u8File is the local playlist
// and its playPosition the resume position from the history.
Video ResolveVideo(const std::string& video);

// As above; a video that has a download plays from the download's own playlist, so it plays
// from the files the download writes, also while the download goes on.
Video ResolveVideoPreferringDownload(const std::string& video);

}  // namespace vexa::cli
