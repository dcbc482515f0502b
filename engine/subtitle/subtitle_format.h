// Recognising a subtitle file's format from its first lines, and the formats that play.
#pragma once

#include <string>
#include <vector>

#include "engine/subtitle/subtitle_entry.h"

// Identifiers of the recognised formats; only some of them are played.
enum SubtitleFormatId : int {
    SUBTITLE_FORMAT_UNKNOWN = -1,
    SUBTITLE_FORMAT_MICRODVD = 0,
    SUBTITLE_FORMAT_SUBRIP = 1,
    SUBTITLE_FORMAT_SUBRIP_DOT = 2,
    SUBTITLE_FORMAT_SSA1 = 3,
    SUBTITLE_FORMAT_SSA2_4 = 4,
    SUBTITLE_FORMAT_ASS = 5,
    SUBTITLE_FORMAT_VPLAYER = 6,
    SUBTITLE_FORMAT_SAMI = 7,
    SUBTITLE_FORMAT_SUBVIEWER = 8,
    SUBTITLE_FORMAT_JACOSUB = 9,
    SUBTITLE_FORMAT_MPL2 = 10,
    SUBTITLE_FORMAT_PJS = 11,
    SUBTITLE_FORMAT_AQTITLE = 12,
    SUBTITLE_FORMAT_MPSUB = 13,
    SUBTITLE_FORMAT_SUBVIEWER2 = 14,
    SUBTITLE_FORMAT_SUBVIEWER1 = 15,
    SUBTITLE_FORMAT_USF = 16,
    SUBTITLE_FORMAT_DKS = 17,
    SUBTITLE_FORMAT_SCRIPT = 18,
};

constexpr int kSubtitleDetectLines = 256;

// The first of the first 256 lines that matches a known pattern decides; UNKNOWN when none.
int DetectSubtitleFormat(const std::vector<std::string>& lines);

// A format that plays: its names and its parser (which appends the file's entries).
struct SubtitleFormat {
    const char* name;
    const char* description;
    int id;
    SubtitleTextKind kind;
    void (*parse)(const std::vector<std::string>& lines, int id, std::vector<SubtitleEntry>* out);
};

// The played format with this identifier, or null.
const SubtitleFormat* FindPlayedSubtitleFormat(int id);
