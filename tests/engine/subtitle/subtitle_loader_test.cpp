/*
 * Checks that subtitle files load into tracks: each generated file, across encodings and formats,
 * must yield its expected format and entries, and files that cannot play must report a status, a
 * format and no entries. ShownEntries turns a loaded track into millisecond times and cleaned
 * text, so whole tracks compare with one EXPECT_EQ. The PrintTo overloads let gtest print cases
 * and entries readably when a check fails.
 */
#include "engine/subtitle/subtitle_loader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/subtitle/subtitle_format.h"
#include "engine/subtitle/subtitle_text_cleanup.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_media.h"

namespace {

using vexa::test::MediaPath;

// One entry as a test compares it; the defaulted == compares all three fields, which lets two
// std::vector<Shown> compare element by element.
struct Shown {
    int64_t start_ms;
    int64_t end_ms;
    std::string text;
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& shown, std::ostream* out) {
    *out << shown.start_ms << "-" << shown.end_ms << " \"" << shown.text << "\"";
}

std::vector<Shown> ShownEntries(const SubtitleTrack& track) {
    std::vector<Shown> shown;
    for (const SubtitleEntry& entry : track.entries) {
        // Integer division truncates, so 1000999 µs becomes 1000 ms; tracks of the SSA kind go
        // through the SSA cleaner, every other kind through the plain one.
        shown.push_back({entry.start_us / 1000, entry.end_us / 1000,
                         track.kind == SubtitleTextKind::kSsa
                             ? CleanSsaSubtitleText(entry.text)
                             : CleanPlainSubtitleText(entry.text)});
    }
    return shown;
}

struct FileCase {
    const char* file;
    int format;
    std::vector<Shown> entries;
};

// Shared by every SubRip variant whose decoded text should match exactly, whatever its encoding,
// byte-order mark, line ending or time separator.
const std::vector<Shown> kSubRip = {{1000, 3000, "Grüße, café crème\n你好，世界\n"},
                                    {4000, 6500, "Third entry\n"}};

void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.file;
}

class SubtitleFiles : public testing::TestWithParam<FileCase> {};

// Every encoding and every played format of the generated files, with the entry that ends
// before it starts left out, markup removed and the SSA family in start order.
TEST_P(SubtitleFiles, LoadTheirEntriesAsUtf8) {
    SubtitleTrack track;
    ASSERT_EQ(LoadSubtitleFile(MediaPath(std::string("subtitles/") + GetParam().file), &track),
              SubtitleLoadStatus::kOk);
    EXPECT_EQ(track.format, GetParam().format);
    EXPECT_EQ(ShownEntries(track), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(
    Generated, SubtitleFiles,
    testing::Values(
        FileCase{"subrip-utf8.srt", SUBTITLE_FORMAT_SUBRIP, kSubRip},
        FileCase{"subrip-utf8-bom.srt", SUBTITLE_FORMAT_SUBRIP, kSubRip},
        FileCase{"subrip-utf16le.srt", SUBTITLE_FORMAT_SUBRIP, kSubRip},
        FileCase{"subrip-utf16be.srt", SUBTITLE_FORMAT_SUBRIP, kSubRip},
        FileCase{"subrip-gb18030.srt", SUBTITLE_FORMAT_SUBRIP, kSubRip},
        FileCase{"subrip-crlf.srt", SUBTITLE_FORMAT_SUBRIP, kSubRip},
        FileCase{"subrip-dot.srt", SUBTITLE_FORMAT_SUBRIP_DOT, kSubRip},
        FileCase{"subrip-latin1.srt",
                 SUBTITLE_FORMAT_SUBRIP,
                 {{1000, 3000, "Grüße, café crème\nsecond line\n"}, {4000, 6500, "Third entry\n"}}},
        FileCase{"subviewer.sub",
                 SUBTITLE_FORMAT_SUBVIEWER,
                 {{1000, 3000, "First line\nsecond line\n"}, {4000, 6500, "Third entry\n"}}},
        FileCase{"ssa-v4.ssa",
                 SUBTITLE_FORMAT_SSA2_4,
                 {{1000, 3000, "First\nline"}, {4000, 6000, "Second, in time"}}},
        FileCase{"ass-v4plus.ass",
                 SUBTITLE_FORMAT_ASS,
                 {{1000, 3000, "Italic word\nnext line"}, {3500, 4500, "Later line"}}}),
    [](const testing::TestParamInfo<FileCase>& p) {
        // gtest parameter names may hold only letters, digits and underscores, so each other
        // character becomes '_': "subrip-utf8.srt" turns into "subrip_utf8_srt". The cast to
        // unsigned char keeps std::isalnum defined for bytes above 127.
        std::string name = p.param.file;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        return name;
    });

TEST(SubtitleLoader, FilesThatDoNotPlaySayWhy) {
    vexa::test::TempDir temp;
    struct Case {
        std::string path;
        SubtitleLoadStatus status;
        int format;
    };
    // A format of -1 is expected where the file gives no text to detect from: a file too short to
    // hold an entry, a missing path, and a directory, the last two both unreadable.
    for (const Case& c : {
             Case{MediaPath("subtitles/microdvd.sub"), SubtitleLoadStatus::kUnsupported,
                  SUBTITLE_FORMAT_MICRODVD},
             Case{MediaPath("subtitles/sami.smi"), SubtitleLoadStatus::kUnsupported,
                  SUBTITLE_FORMAT_SAMI},
             Case{temp.WriteFile("prose.txt", "Just some words.\nNo times at all.\n"),
                  SubtitleLoadStatus::kUnknown, SUBTITLE_FORMAT_UNKNOWN},
             Case{temp.WriteFile("tiny.srt", "1\n"), SubtitleLoadStatus::kNoText, -1},
             Case{temp.path() + "/missing.srt", SubtitleLoadStatus::kUnreadable, -1},
             Case{temp.path(), SubtitleLoadStatus::kUnreadable, -1},
         }) {
        SCOPED_TRACE(c.path);
        SubtitleTrack track;
        EXPECT_EQ(LoadSubtitleFile(c.path, &track), c.status);
        EXPECT_EQ(track.format, c.format);
        // Whatever the failure, the track must come back with no entries.
        EXPECT_TRUE(track.entries.empty());
    }
}

TEST(SubtitleLoader, FileBeyondTheSizeCapIsRefusedWithoutReadingIt) {
    vexa::test::TempDir temp;
    const std::string path = temp.path() + "/huge.srt";
    {
        FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("1\n00:00:01,000 --> 00:00:02,000\nx\n", file);
        // A hole: the file is large without using the disk.
        ASSERT_EQ(std::fseek(file, 64 << 20, SEEK_SET), 0);
        std::fputc('\n', file);
        ASSERT_EQ(std::fclose(file), 0);
    }
    SubtitleTrack track;
    // Only the status is checked, so a file holding one valid entry is still refused on size
    // alone.
    EXPECT_EQ(LoadSubtitleFile(path, &track), SubtitleLoadStatus::kTooLarge);
}

}  // namespace
