// One timed text of a subtitle file, and a loaded file's entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class SubtitleTextKind { kPlain, kSsa };

struct SubtitleEntry {
    int64_t start_us = 0;
    int64_t end_us = 0;
    std::string text;  // UTF-8, before clean-up (SSA entries keep their fields)
};

struct SubtitleTrack {
    int format = -1;  // the detected format's identifier
    SubtitleTextKind kind = SubtitleTextKind::kPlain;
    std::vector<SubtitleEntry> entries;  // in start order for the SSA family, else file order
};
