/*
 * Decides a subtitle file's format by testing lines against a fixed, ordered list of text
 * patterns, and holds the table of the six formats that are parsed. DetectSubtitleFormat hands
 * lines to MatchLine one at a time and stops at the first one recognised. FindPlayedSubtitleFormat
 * then maps that identifier to a parser, or to null when the format is recognised but not played.
 * The order of the tests in MatchLine shapes the result, because several patterns also accept
 * lines of other formats.
 */
#include "engine/subtitle/subtitle_format.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/subtitle/subtitle_parsers.h"

namespace {

bool ContainsIgnoringCase(const std::string& line, const char* needle) {
    return strcasestr(line.c_str(), needle) != nullptr;
}

bool StartsWith(const std::string& line, std::string_view prefix) {
    return std::string_view(line).starts_with(prefix);
}

// The length test returns early when the line is shorter than the prefix.
bool StartsWithIgnoringCase(const std::string& line, std::string_view prefix) {
    return line.size() >= prefix.size() &&
           strncasecmp(line.c_str(), prefix.data(), prefix.size()) == 0;
}

// A pattern matches when the scan fills all of its numeric fields; for "{%d}{}" and
// "[%d][]" the characters after the number must be there too (%n is only reached then).
// Only whether a pattern matches counts, never the numbers read.
// NOLINTBEGIN(cert-err34-c)
int MatchLine(const std::string& text) {
    const char* line = text.c_str();
    int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
    char letter = 0;
    // Starts negative so that an unreached %n reads as no match. The MPL2 test reuses it, which
    // works because a MicroDVD scan that reached its %n has already returned.
    int consumed = -1;
    // Tested first, and anywhere in the line rather than only at its start.
    if (ContainsIgnoringCase(text, "<SAMI>")) {
        return SUBTITLE_FORMAT_SAMI;
    }
    if (std::sscanf(line, "{%d}{%d}", &a, &b) == 2 ||
        (std::sscanf(line, "{%d}{}%n", &a, &consumed) == 1 && consumed >= 0)) {
        return SUBTITLE_FORMAT_MICRODVD;
    }
    if (std::sscanf(line, "%d:%d:%d,%d --> %d:%d:%d,%d", &a, &b, &c, &d, &e, &f, &g, &h) == 8) {
        return SUBTITLE_FORMAT_SUBRIP;
    }
    if (std::sscanf(line, "%d:%d:%d.%d --> %d:%d:%d.%d", &a, &b, &c, &d, &e, &f, &g, &h) == 8) {
        return SUBTITLE_FORMAT_SUBRIP_DOT;
    }
    if (StartsWithIgnoringCase(text, "!: This is a Sub Station Alpha v1")) {
        return SUBTITLE_FORMAT_SSA1;
    }
    // Tested before the plain "v4.00" prefix below, which it begins with; swapped, every ASS
    // header would be taken as SSA 2-4.
    if (StartsWith(text, "ScriptType: v4.00+") || StartsWith(text, "ScriptType:v4.00+")) {
        return SUBTITLE_FORMAT_ASS;
    }
    if (StartsWith(text, "ScriptType: v4.00") || StartsWith(text, "Dialogue: Marked")) {
        return SUBTITLE_FORMAT_SSA2_4;
    }
    // Any other Dialogue line counts as ASS, once the Marked form of SSA 2-4 has been ruled out.
    if (StartsWith(text, "Dialogue:")) {
        return SUBTITLE_FORMAT_ASS;
    }
    if (ContainsIgnoringCase(text, "[INFORMATION]")) {
        return SUBTITLE_FORMAT_SUBVIEWER;
    }
    if (std::sscanf(line, "%d:%d:%d.%d %d:%d:%d", &a, &b, &c, &d, &e, &f, &g) == 7 ||
        std::sscanf(line, "@%d @%d", &a, &b) == 2) {
        return SUBTITLE_FORMAT_SUBVIEWER2;
    }
    // sscanf counts conversions even when a later literal fails, so any line opening with three
    // colon-separated numbers gives 3 here. "00:00:01,000 --> 00:00:02,000" would match too, so
    // the SubRip tests must stay earlier.
    if (std::sscanf(line, "%d:%d:%d:", &a, &b, &c) == 3 ||
        std::sscanf(line, "%d:%d:%d ", &a, &b, &c) == 3) {
        return SUBTITLE_FORMAT_VPLAYER;
    }
    if (std::sscanf(line, "{T %d:%d:%d:%d", &a, &b, &c, &d) == 4) {
        return SUBTITLE_FORMAT_JACOSUB;
    }
    if (std::sscanf(line, "[%d:%d:%d]%c", &a, &b, &c, &letter) == 4) {
        return SUBTITLE_FORMAT_DKS;
    }
    if (std::strstr(line, "*** START SCRIPT") != nullptr) {
        return SUBTITLE_FORMAT_SCRIPT;
    }
    if (std::sscanf(line, "[%d][%d]", &a, &b) == 2 ||
        (std::sscanf(line, "[%d][]%n", &a, &consumed) == 1 && consumed >= 0)) {
        return SUBTITLE_FORMAT_MPL2;
    }
    if (std::sscanf(line, "FORMAT=%d", &a) == 1 ||
        (std::sscanf(line, "FORMAT=TIM%c", &letter) == 1 && letter == 'E')) {
        return SUBTITLE_FORMAT_MPSUB;
    }
    if (std::sscanf(line, "-->> %d", &a) == 1) {
        return SUBTITLE_FORMAT_PJS;
    }
    if (std::sscanf(line, "%d,%d,", &a, &b) == 2) {
        return SUBTITLE_FORMAT_AQTITLE;
    }
    if (std::sscanf(line, "{%d:%d:%d}", &a, &b, &c) == 3) {
        return SUBTITLE_FORMAT_SUBVIEWER1;
    }
    if (ContainsIgnoringCase(text, "<time")) {
        return SUBTITLE_FORMAT_USF;
    }
    return SUBTITLE_FORMAT_UNKNOWN;
}
// NOLINTEND(cert-err34-c)

constexpr SubtitleFormat kPlayedFormats[] = {
    {"subrip", "SubRIP", SUBTITLE_FORMAT_SUBRIP, SubtitleTextKind::kPlain, ParseTimeLineSubtitles},
    {"subrip-dot", "SubRIP(Dot)", SUBTITLE_FORMAT_SUBRIP_DOT, SubtitleTextKind::kPlain,
     ParseTimeLineSubtitles},
    {"subviewer", "SubViewer", SUBTITLE_FORMAT_SUBVIEWER, SubtitleTextKind::kPlain,
     ParseTimeLineSubtitles},
    {"ssa1", "SSA-1", SUBTITLE_FORMAT_SSA1, SubtitleTextKind::kSsa, ParseSsaSubtitles},
    {"ssa2-4", "SSA-2/3/4", SUBTITLE_FORMAT_SSA2_4, SubtitleTextKind::kSsa, ParseSsaSubtitles},
    {"ass", "SSA/ASS", SUBTITLE_FORMAT_ASS, SubtitleTextKind::kSsa, ParseSsaSubtitles},
};

}  // namespace

int DetectSubtitleFormat(const std::vector<std::string>& lines) {
    // Only the first kSubtitleDetectLines lines are tried, and an empty list gives UNKNOWN. For a
    // SubRip file that starts with "1", that line matches nothing, so the time line after it
    // decides SUBRIP.
    const size_t count = std::min(lines.size(), static_cast<size_t>(kSubtitleDetectLines));
    for (size_t i = 0; i < count; ++i) {
        const int id = MatchLine(lines[i]);
        if (id != SUBTITLE_FORMAT_UNKNOWN) {
            return id;
        }
    }
    return SUBTITLE_FORMAT_UNKNOWN;
}

const SubtitleFormat* FindPlayedSubtitleFormat(int id) {
    // A linear search of the static table; the pointer it returns stays valid for the whole
    // program.
    for (const SubtitleFormat& format : kPlayedFormats) {
        if (format.id == id) {
            return &format;
        }
    }
    return nullptr;
}
