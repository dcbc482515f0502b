// Loads a subtitle file into a track of timed entries.
#pragma once

#include <string>

#include "engine/subtitle/subtitle_entry.h"

enum class SubtitleLoadStatus {
    kOk,
    kUnreadable,  // missing or unreadable
    kNoText,      // 2 bytes or fewer
    kTooLarge,
    kUnknown,      // no line matched a known format
    kUnsupported,  // recognised, but not a format that plays (MicroDVD, SAMI, ...)
};

// On success `track` holds the format, the text kind and the entries (possibly none).
SubtitleLoadStatus LoadSubtitleFile(const std::string& path, SubtitleTrack* track);
