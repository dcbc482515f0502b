// Lines, formats, entries and clean-up of subtitle text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/subtitle/subtitle_format.h"
#include "engine/subtitle/subtitle_parsers.h"
#include "engine/subtitle/subtitle_text_cleanup.h"
#include "engine/subtitle/subtitle_text_file.h"

namespace {

using Lines = std::vector<std::string>;

// Lines split at \n, \r\n or a lone \r. An empty line between ends is kept, but a final line end
// adds no empty line. A line longer than kMaxSubtitleLineBytes is cut to that length. A byte-order
// mark selects UTF-16 little- or big-endian, and the lone surrogate is replaced so that "b" still
// comes through.
TEST(SubtitleLines, SplitAtLineEndsOfEveryKind) {
    struct Case {
        std::string bytes;
        Lines lines;
    };
    // This line runs 100 bytes past the limit, so only its first kMaxSubtitleLineBytes are
    // expected.
    const std::string long_line(kMaxSubtitleLineBytes + 100, 'x');
    for (const Case& c : {
             Case{"a\nb\n\nc", {"a", "b", "", "c"}},
             Case{"a\r\nb\r\n", {"a", "b"}},
             Case{"old\rmac\rlines", {"old", "mac", "lines"}},
             Case{"ab", {}},  // two bytes or fewer hold no text
             Case{long_line + "\nnext", {long_line.substr(0, kMaxSubtitleLineBytes), "next"}},
             // UTF-16 with a lone surrogate: the rest of the text survives it.
             Case{std::string("\xFF\xFE"
                              "a\0\n\0\x00\xD8"
                              "b\0\n\0",
                              12),
                  {"a",
                   "\xEF\xBF\xBD"
                   "b"}},
             Case{std::string("\xFE\xFF\0x\0\r\0\n\0y", 10), {"x", "y"}},
             // Not UTF-8 and not GB18030 (0xE9 before a space): Latin-1.
             Case{"caf\xE9 au lait\n", {"café au lait"}},
             Case{"\xC4\xE3\xBA\xC3\n", {"你好"}},
         }) {
        SCOPED_TRACE(c.bytes.substr(0, 40));
        EXPECT_EQ(SubtitleLinesFromBytes(c.bytes), c.lines);
    }
}

// Formats are told apart by small differences. A comma before the milliseconds means SubRip and a
// dot means SUBRIP_DOT. "Dialogue: Marked=" means SSA v2–4, while a plain "Dialogue:" means ASS.
// MicroDVD accepts an empty second brace. "FORMAT=TIMx" and plain words match nothing, and no
// lines at all gives UNKNOWN.
TEST(SubtitleFormat, FirstMatchingLineDecides) {
    struct Case {
        Lines lines;
        int format;
    };
    for (const Case& c : {
             Case{{"1", "00:00:01,000 --> 00:00:02,000"}, SUBTITLE_FORMAT_SUBRIP},
             Case{{"00:00:01.000 --> 00:00:02.000"}, SUBTITLE_FORMAT_SUBRIP_DOT},
             Case{{"<sami>"}, SUBTITLE_FORMAT_SAMI},
             Case{{"{10}{20}Hello"}, SUBTITLE_FORMAT_MICRODVD},
             Case{{"{10}{}Hello"}, SUBTITLE_FORMAT_MICRODVD},
             Case{{"!: this is a sub station alpha v1 script."}, SUBTITLE_FORMAT_SSA1},
             Case{{"[Script Info]", "ScriptType:v4.00+"}, SUBTITLE_FORMAT_ASS},
             Case{{"ScriptType: v4.00"}, SUBTITLE_FORMAT_SSA2_4},
             Case{{"Dialogue: Marked=0,0:00:01.00"}, SUBTITLE_FORMAT_SSA2_4},
             Case{{"Dialogue: 0,0:00:01.00"}, SUBTITLE_FORMAT_ASS},
             Case{{"[information]"}, SUBTITLE_FORMAT_SUBVIEWER},
             Case{{"00:00:01.00 00:00:02"}, SUBTITLE_FORMAT_SUBVIEWER2},
             Case{{"00:00:01:Hello"}, SUBTITLE_FORMAT_VPLAYER},
             Case{{"{T 0:00:01:00 Hello"}, SUBTITLE_FORMAT_JACOSUB},
             Case{{"[00:00:01]Hello"}, SUBTITLE_FORMAT_DKS},
             Case{{"*** START SCRIPT 1"}, SUBTITLE_FORMAT_SCRIPT},
             Case{{"[10][20]Hello"}, SUBTITLE_FORMAT_MPL2},
             Case{{"FORMAT=TIME"}, SUBTITLE_FORMAT_MPSUB},
             Case{{"FORMAT=25"}, SUBTITLE_FORMAT_MPSUB},
             Case{{"-->> 100"}, SUBTITLE_FORMAT_PJS},
             Case{{"100,200,Hello"}, SUBTITLE_FORMAT_AQTITLE},
             Case{{"{0:00:01}"}, SUBTITLE_FORMAT_SUBVIEWER1},
             Case{{"<Time begin=\"0\">"}, SUBTITLE_FORMAT_USF},
             Case{{"FORMAT=TIMx", "plain words"}, SUBTITLE_FORMAT_UNKNOWN},
             Case{{}, SUBTITLE_FORMAT_UNKNOWN},
         }) {
        // The trace shows the last line, or nothing for the empty case.
        SCOPED_TRACE(c.lines.empty() ? "" : c.lines.back());
        EXPECT_EQ(DetectSubtitleFormat(c.lines), c.format);
    }
}

// The SubRip line first sits just past the kSubtitleDetectLines lines examined. Erasing one line
// moves it to the last examined index, where it is found.
TEST(SubtitleFormat, OnlyTheFirst256LinesAreLookedAt) {
    Lines lines(kSubtitleDetectLines, "words");
    lines.push_back("00:00:01,000 --> 00:00:02,000");
    EXPECT_EQ(DetectSubtitleFormat(lines), SUBTITLE_FORMAT_UNKNOWN);
    lines.erase(lines.begin());
    EXPECT_EQ(DetectSubtitleFormat(lines), SUBTITLE_FORMAT_SUBRIP);
}

// The fraction's value depends on its digit count: ",5" is 500 ms, ",25" is 250 ms and ",004" is 4
// ms. 1:02:03 is 3723 s. The block whose start equals its end yields no entry, so four blocks give
// three entries. The last entry keeps both text lines, each followed by \n.
TEST(SubtitleParsers, TimeLinesReadTheirFractionByItsDigits) {
    std::vector<SubtitleEntry> entries;
    ParseTimeLineSubtitles({"0:0:1,5 --> 0:0:2,25", "a", "", "1:02:03,004 --> 1:02:04,400", "b", "",
                            "00:00:09,000 --> 00:00:09,000", "same start and end", "",
                            "00:00:10,000 --> 00:00:11,000", "c", "d"},
                           SUBTITLE_FORMAT_SUBRIP, &entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].start_us, 1500000);
    EXPECT_EQ(entries[0].end_us, 2250000);
    EXPECT_EQ(entries[1].start_us, 3723004000);
    EXPECT_EQ(entries[1].end_us, 3724400000);
    EXPECT_EQ(entries[2].text, "c\nd\n");
    // Four digits 1234 give 123 ms: the digit beyond milliseconds is dropped.
    EXPECT_EQ(FractionMilliseconds(1234, 4), 123);
}

// Comment lines, and a dialogue whose first field is too long, give no entry. The stored text is
// the kept dialogue's count, then its layer, then the fields after the two times. For example,
// "late" was dialogue 0 on layer 2, giving "0,2,…".
TEST(SubtitleParsers, SsaLinesOutOfOrderComeOutInStartOrder) {
    std::vector<SubtitleEntry> entries;
    ParseSsaSubtitles({"Dialogue: 2,0:00:05.00,0:00:06.00,Default,,0,0,0,,late",
                       "Comment: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,not shown",
                       "Dialogue: 1,0:00:01.50,0:00:02.00,Default,,0,0,0,,early",
                       "Dialogue: 0,0:00:05.00,0:00:07.00,Default,,0,0,0,,late too",
                       "Dialogue: field-longer-than-15,0:00:01.00,0:00:02.00,x"},
                      SUBTITLE_FORMAT_ASS, &entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].start_us, 1500000);
    EXPECT_EQ(entries[0].text, "1,1,Default,,0,0,0,,early");
    EXPECT_EQ(entries[1].text, "0,2,Default,,0,0,0,,late");  // equal starts keep file order
    EXPECT_EQ(entries[2].text, "2,0,Default,,0,0,0,,late too");
    // Cleaning drops the eight leading fields.
    EXPECT_EQ(CleanSsaSubtitleText(entries[0].text), "early");
}

// In SSA text, override blocks go, \N becomes a line end and a tab becomes a space. Escaped braces
// stay as literal braces, an unclosed { stays, and commas after the eighth field stay in the text.
// Fewer fields than that give nothing. Plain text loses HTML tags and brace blocks but keeps a
// lone < and an unclosed {.
TEST(SubtitleCleanup, RemovesMarkupAndKeepsText) {
    struct Case {
        bool ssa;
        std::string text;
        std::string shown;
    };
    for (const Case& c : {
             Case{true, "0,0,Default,,0,0,0,,{\\i1}two{\\i0}\\Nwords", "two\nwords"},
             Case{true, "0,0,Default,,0,0,0,,a\tb \\{literal\\} {unclosed",
                  "a b {literal} {unclosed"},
             Case{true, "0,0,Default,,0,0,0,,text, with, commas", "text, with, commas"},
             Case{true, "too,few,fields", ""},
             Case{false, "<font color=\"red\">red</font> {\\an8}top", "red top"},
             Case{false, "1 < 2 and {open", "1 < 2 and {open"},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.ssa ? CleanSsaSubtitleText(c.text) : CleanPlainSubtitleText(c.text), c.shown);
    }
}

TEST(SubtitleCleanup, LongTextOfUnclosedOpenersIsReadInOnePass) {
    // Quadratic scanning would take minutes here.
    const std::string text(kMaxSubtitleLineBytes, '{');
    EXPECT_EQ(CleanPlainSubtitleText(text), text);
    // Eight commas make the eight leading fields empty, so the whole run of openers is the text.
    EXPECT_EQ(CleanSsaSubtitleText(",,,,,,,," + text), text);
}

}  // namespace
