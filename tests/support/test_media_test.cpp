/*
 * Checks the generated test media against what other tests rely on, using ffprobe, iconv and plain
 * byte searches. Probe runs ffprobe with only errors reported on one media path. ProbeFile
 * combines two probes into a container format, a duration and a codec list ordered by stream
 * index. The tests cover formats and durations, the discontinuity playlist, FLV keyframe indexes
 * and spacing, where the MP4 index sits, subtitle encodings and subtitle format detection.
 */
#include "tests/support/test_media.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace vexa::test {
namespace {

ProcessResult Probe(const std::string& name, std::vector<std::string> arguments) {
    std::vector<std::string> argv = {"ffprobe", "-v", "error"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(MediaPath(name));
    return RunProcess(argv);
}

struct ProbedFile {
    std::string format;
    double duration = 0;
    std::string codecs;  // "h264,aac", in stream order
};

ProbedFile ProbeFile(const std::string& name) {
    ProcessResult format = Probe(name, {"-show_entries", "format=format_name,duration", "-of",
                                        "default=noprint_wrappers=1"});
    EXPECT_EQ(format.exit_code, 0) << name << ": " << format.err;
    ProbedFile probed;
    std::istringstream lines(format.out);
    for (std::string line; std::getline(lines, line);) {
        // For a line without '=', find returns npos. The key is then the whole line, and npos + 1
        // wraps to 0, so the value is the whole line too; neither matches a known key.
        std::string key = line.substr(0, line.find('='));
        std::string value = line.substr(line.find('=') + 1);
        if (key == "format_name") {
            probed.format = value;
        } else if (key == "duration" && value != "N/A") {
            probed.duration = std::stod(value);
        }
    }
    // Streams of a program are listed again; the index tells them apart.
    ProcessResult streams =
        Probe(name, {"-show_entries", "stream=index,codec_name", "-of", "csv=p=0"});
    // Keying by stream index drops repeated listings and sorts the streams. For example, the lines
    // "1,aac", "0,h264" and "1,aac" give "h264,aac".
    std::map<int, std::string> codecs;
    std::istringstream stream_lines(streams.out);
    for (std::string line; std::getline(stream_lines, line);) {
        if (line.find(',') != std::string::npos) {
            // stoi reads the leading index and stops at the comma.
            codecs[std::stoi(line)] = line.substr(line.find(',') + 1);
        }
    }
    for (const auto& [index, codec] : codecs) {
        probed.codecs += (probed.codecs.empty() ? "" : ",") + codec;
    }
    return probed;
}

std::vector<double> Numbers(const std::string& text) {
    std::vector<double> numbers;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            numbers.push_back(std::stod(line));
        }
    }
    return numbers;
}

TEST(TestMedia, FilesHaveTheFormatsCodecsAndDurationsTheManifestStates) {
    struct {
        std::string name, format, codecs;
        double duration;
    } cases[] = {
        {"hls/vod/index.m3u8", "hls", "h264,aac", 10},
        {"hls/vod/seg002.ts", "mpegts", "h264,aac", 2},
        {"hls/master/master.m3u8", "hls", "h264,aac,h264,aac", 6},
        {"hls/discontinuity/index.m3u8", "hls", "h264,aac", 8},
        {"flv/seg0.flv", "flv", "h264,aac", 4},
        {"flv/seg2.flv", "flv", "h264,aac", 4},
        {"flv/long.flv", "flv", "h264,aac", 40},
        {"mp4/clip.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "h264,aac", 5},
        {"mp4/embedded-ass.mkv", "matroska,webm", "h264,aac,ass", 5},
        {"mp4/embedded-subrip.mkv", "matroska,webm", "h264,aac,subrip", 5},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the file name to every failure, since all cases share one loop.
        SCOPED_TRACE(c.name);
        ProbedFile probed = ProbeFile(c.name);
        EXPECT_EQ(probed.format, c.format);
        EXPECT_EQ(probed.codecs, c.codecs);
        // The 0.2 s tolerance applies to every case. A duration reported as N/A stays 0 and can
        // only pass when the expected duration is near 0.
        EXPECT_NEAR(probed.duration, c.duration, 0.2);
    }
}

TEST(TestMedia, DiscontinuityJoinsTwoDifferentlyEncodedParts) {
    std::string playlist = ReadWholeFile(MediaPath("hls/discontinuity/index.m3u8"));
    size_t split = playlist.find("#EXT-X-DISCONTINUITY\n");
    ASSERT_NE(split, std::string::npos);
    EXPECT_NE(playlist.find("a/seg001.ts"), std::string::npos);
    // The second part's first segment must appear after the discontinuity tag.
    EXPECT_GT(playlist.find("b/seg000.ts"), split);
    for (auto [segment, size] : {std::pair{"a/seg000.ts", "320x240"}, {"b/seg000.ts", "240x180"}}) {
        ProcessResult result = Probe(
            std::string("hls/discontinuity/") + segment,
            {"-select_streams", "v", "-show_entries", "stream=width,height", "-of", "csv=s=x:p=0"});
        EXPECT_TRUE(result.out.starts_with(std::string(size) + "\n")) << segment << result.out;
    }
}

TEST(TestMedia, FlvFilesCarryAKeyframeIndexAndKeyframesOnTheirSpacing) {
    for (const char* name : {"flv/seg0.flv", "flv/seg1.flv", "flv/long.flv"}) {
        // The index is an object "keyframes" with "filepositions" and "times" in onMetaData,
        // which precedes the first media tag.
        std::string head = ReadWholeFile(MediaPath(name)).substr(0, 64 * 1024);
        size_t metadata = head.find("onMetaData");
        ASSERT_NE(metadata, std::string::npos) << name;
        EXPECT_GT(head.find("keyframes"), metadata) << name;
        EXPECT_NE(head.find("filepositions"), std::string::npos) << name;
        EXPECT_NE(head.find("times"), std::string::npos) << name;
    }
    ProcessResult keyframes =
        Probe("flv/long.flv", {"-select_streams", "v", "-skip_frame", "nokey", "-show_entries",
                               "frame=pts_time", "-of", "csv=p=0"});
    std::vector<double> times = Numbers(keyframes.out);
    // Twenty keyframes two seconds apart fill the 40 s long.flv. Each time is taken relative to
    // the first, so a nonzero start time does not matter.
    ASSERT_EQ(times.size(), 20u) << keyframes.out;
    for (size_t i = 0; i < times.size(); ++i) {
        EXPECT_NEAR(times[i] - times[0], 2.0 * static_cast<double>(i), 0.01) << keyframes.out;
    }
}

TEST(TestMedia, Mp4HasItsIndexBeforeItsData) {
    std::string clip = ReadWholeFile(MediaPath("mp4/clip.mp4"));
    ASSERT_NE(clip.find("mdat"), std::string::npos);
    // find returns the first occurrence of each box name, so moov must come before any mdat for
    // the index to be readable before the media data.
    EXPECT_LT(clip.find("moov"), clip.find("mdat"));
}

// Each variant turns back into the UTF-8 text, byte for byte, and starts with its mark.
TEST(TestMedia, SubtitleEncodingsHoldTheSameTextBehindTheirByteOrderMarks) {
    const std::string utf8 = ReadWholeFile(MediaPath("subtitles/subrip-utf8.srt"));
    ASSERT_NE(utf8.find("你好，世界"), std::string::npos);
    // Latin-1 cannot encode the phrase, so the expected Latin-1 text has it replaced by "second
    // line".
    std::string latin1_text = utf8;
    latin1_text.replace(latin1_text.find("你好，世界"), std::string("你好，世界").size(),
                        "second line");
    std::string crlf;
    for (char c : utf8) {
        // The expected CRLF text turns every LF of the UTF-8 file into CR LF.
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    struct {
        std::string name, charset, mark, text;
    } cases[] = {
        {"subrip-utf8-bom.srt", "UTF-8", "\xef\xbb\xbf", "\xef\xbb\xbf" + utf8},
        {"subrip-utf16le.srt", "UTF-16", "\xff\xfe", utf8},
        {"subrip-utf16be.srt", "UTF-16", "\xfe\xff", utf8},
        {"subrip-gb18030.srt", "GB18030", "", utf8},
        {"subrip-latin1.srt", "LATIN1", "", latin1_text},
        {"subrip-crlf.srt", "UTF-8", "", crlf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = MediaPath("subtitles/" + c.name);
        EXPECT_TRUE(ReadWholeFile(path).starts_with(c.mark));
        ProcessResult converted = RunProcess({"iconv", "-f", c.charset, "-t", "UTF-8", path});
        EXPECT_EQ(converted.exit_code, 0) << converted.err;
        EXPECT_EQ(converted.out, c.text);
    }
    // The GB18030 file must not contain the phrase's UTF-8 bytes, which shows it really was
    // re-encoded.
    EXPECT_EQ(ReadWholeFile(MediaPath("subtitles/subrip-gb18030.srt")).find("你好"),
              std::string::npos);
}

TEST(TestMedia, SubtitleFormatsAreTheOnesFfmpegRecognises) {
    struct {
        std::string name, format;
    } cases[] = {
        {"subrip-utf8.srt", "srt"}, {"subrip-dot.srt", "srt"}, {"subviewer.sub", "subviewer"},
        {"ssa-v4.ssa", "ass"},      {"ass-v4plus.ass", "ass"}, {"microdvd.sub", "microdvd"},
        {"sami.smi", "sami"}};
    for (const auto& c : cases) {
        // ProbeFile's format is ffprobe's format_name. For example, both SubRip files report
        // "srt", and both SSA and ASS files report "ass".
        EXPECT_EQ(ProbeFile("subtitles/" + c.name).format, c.format) << c.name;
    }
    const std::string dot = ReadWholeFile(MediaPath("subtitles/subrip-dot.srt"));
    // The dot variant separates milliseconds with a period instead of SubRip's usual comma.
    EXPECT_NE(dot.find("00:00:01.000 --> 00:00:03.000"), std::string::npos);
    const std::string ssa = ReadWholeFile(MediaPath("subtitles/ssa-v4.ssa"));
    EXPECT_NE(ssa.find("ScriptType: v4.00\n"), std::string::npos);
}

}  // namespace
}  // namespace vexa::test
