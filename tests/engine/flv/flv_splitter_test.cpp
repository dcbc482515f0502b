/*
 * Tests flvsplitter over in-memory FLV files built by FlvFile, and over a generated media file.
 * Each Split holds a MemoryFlvSource and a splitter on it, and Read calls ReadHeader then
 * ReadIndex. The tests then check duration, file size, the keyframe list, the kept codec
 * configuration and Lookup. Parameterised suites cover lookups around keyframe times and metadata
 * whose index is missing, malformed or lying, where only usable time/position pairs may survive.
 * Other tests cover header retries while data is still arriving, non-FLV input and the script-size
 * limit.
 */
#include "engine/flv/flv_splitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "engine/base/ref_count.h"
#include "tests/engine/flv/flv_builder.h"
#include "tests/engine/flv/memory_flv_source.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_media.h"

namespace {

using namespace vexa::test;

std::string MetadataWithKeyframes(const std::vector<double>& positions,
                                  const std::vector<double>& times) {
    // The declared count of 3 matches the members. The filesize of 12345 also bounds which
    // positions are kept.
    return Amf0Ecma({{"duration", Amf0Number(6)},
                     {"filesize", Amf0Number(12345)},
                     {"keyframes", Amf0Keyframes(positions, times)}},
                    3);
}

struct Split {
    MemoryFlvSource source;
    RefPtr<flvsplitter> splitter;
    // source is declared before splitter, so it is built first and its address is ready when the
    // splitter takes it.
    explicit Split(std::string bytes)
        : source(std::move(bytes)), splitter(new flvsplitter(&source, 1)) {}
    // ReadIndex runs even after a failed header, so tests can check that nothing was indexed; only
    // the header result is returned.
    bool Read() {
        const bool header = splitter->ReadHeader();
        splitter->ReadIndex();
        return header;
    }
};

TEST(FlvSplitter, ReadsTheIndexAndKeepsTheSequenceHeaders) {
    Split split(FlvFile(MetadataWithKeyframes({100, 200, 300}, {0, 2, 4})));
    ASSERT_TRUE(split.Read());
    EXPECT_EQ(split.splitter->GetDuration(), 6);
    EXPECT_EQ(split.splitter->GetFileSize(), 12345);
    ASSERT_EQ(split.splitter->keyframes().size(), 3u);
    // One open and one close across both calls.
    EXPECT_EQ(split.source.opens, 1);
    EXPECT_EQ(split.source.closes, 1);

    // The header (pointing straight at the tags), then both sequence headers as they were.
    const std::string expected = std::string("FLV\x01\x05\x00\x00\x00\x09\x00\x00\x00\x00", 13) +
                                 FlvTag(9, kAvcSequenceHeader) + FlvTag(8, kAacSequenceHeader);
    // The script tag that sits between the header and the sequence headers in the file is not part
    // of the kept configuration.
    const auto& config = split.splitter->codec_config();
    EXPECT_EQ(std::string(config.begin(), config.end()), expected);
}

// t_ms is the requested time in milliseconds, result what Lookup returns, and position the
// expected byte offset when result is 1.
struct LookupCase {
    float t_ms;
    int result;
    int64_t position;
};

void PrintTo(const LookupCase& c, std::ostream* out) {
    *out << c.t_ms << " ms -> " << c.result << " @" << c.position;
}

class FlvLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(FlvLookup, AnswersTheKeyframeBeforeTheTime) {
    // Keyframes at 0.5, 2 and 4 seconds.
    Split split(FlvFile(MetadataWithKeyframes({100, 200, 300}, {0.5, 2, 4})));
    ASSERT_TRUE(split.Read());
    int64_t position = -1;
    // The cases show Lookup returning 1 with the latest keyframe before t_ms, or the first
    // keyframe for earlier times. It returns 0 when t_ms is exactly on a keyframe time, or at or
    // past the last one.
    EXPECT_EQ(split.splitter->Lookup(GetParam().t_ms, &position), GetParam().result);
    // On a result of 0, position is not checked.
    if (GetParam().result == 1) {
        EXPECT_EQ(position, GetParam().position);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FlvLookup,
                         testing::Values(LookupCase{3000, 1, 200},  // between 2 s and 4 s
                                         LookupCase{1000, 1, 100}, LookupCase{3999, 1, 200},
                                         LookupCase{0, 1, 100},  // before the first
                                         LookupCase{-50, 1, 100},
                                         LookupCase{2000, 0, 0},  // exactly on a keyframe
                                         LookupCase{4000, 0, 0},
                                         LookupCase{5000, 0, 0}));  // past the last

TEST(FlvSplitter, RetriesTheHeaderWhileTheSegmentIsStillArriving) {
    struct Case {
        int reads_before_data;
        bool gone;
        bool header;
        int reads;  // attempts at the 9 header bytes (one read each) before the tags
    };
    // Three empty reads before the data let the header through on the fourth attempt. Fifty empty
    // reads use up all eleven attempts. A source marked gone ends the attempts after one read.
    for (const Case& c :
         {Case{3, false, true, 4}, Case{50, false, false, 11}, Case{50, true, false, 1}}) {
        SCOPED_TRACE(testing::Message() << c.reads_before_data << " " << c.gone);
        Split split(FlvFile(MetadataWithKeyframes({100}, {0})));
        split.source.reads_before_data = c.reads_before_data;
        split.source.gone = c.gone;
        EXPECT_EQ(split.splitter->ReadHeader(), c.header);
        if (!c.header) {
            EXPECT_EQ(split.source.reads, c.reads);
            // A failed header still closes the source exactly once.
            EXPECT_EQ(split.source.closes, 1);
        }
    }
}

TEST(FlvSplitter, RejectsWhatIsNotAnFlvFile) {
    using namespace std::string_literals;  // the bytes go on past the zeros
    // The input is long enough for a header, so only its content, not its length, can make it
    // fail.
    Split not_flv("GIF89a\x01\x00\x01\x00 and more bytes than a header"s);
    EXPECT_FALSE(not_flv.Read());
    EXPECT_EQ(not_flv.source.closes, 1);
    EXPECT_TRUE(not_flv.splitter->keyframes().empty());

    // Metadata but no audio or video tag after it.
    std::string file = FlvFile(MetadataWithKeyframes({100}, {0}));
    // Cutting before the first video tag leaves the header and the script tag only, which must be
    // rejected.
    Split no_media(file.substr(0, file.find(FlvTag(9, kAvcSequenceHeader))));
    EXPECT_FALSE(no_media.Read());
}

struct MetadataCase {
    const char* name;
    std::string metadata;
    std::vector<FlvKeyframe> keyframes;
};

void PrintTo(const MetadataCase& c, std::ostream* out) {
    *out << c.name;
}

class FlvMetadata : public testing::TestWithParam<MetadataCase> {};

TEST_P(FlvMetadata, LyingOrMissingIndexesGiveOnlyTheUsablePairs) {
    Split split(FlvFile(GetParam().metadata));
    // The media tags follow whatever metadata is given, so only the keyframe list varies between
    // cases.
    EXPECT_TRUE(split.Read());  // the media tags are still there
    const auto& got = split.splitter->keyframes();
    ASSERT_EQ(got.size(), GetParam().keyframes.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].time, GetParam().keyframes[i].time);
        EXPECT_EQ(got[i].position, GetParam().keyframes[i].position);
    }
    int64_t position = 0;
    if (got.empty()) {
        // With no keyframes, Lookup offers no seek target.
        EXPECT_EQ(split.splitter->Lookup(1000, &position), 0);
    }
}

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Times and positions are paired by index, so surplus positions are dropped. A pair is dropped
// when either number is NaN or infinite, or the position is negative or at least filesize: 1e300,
// and even 12345 itself, go. A lying ECMA count is read as far as the data goes. An unreadable
// filepositions array, an unknown 0x0d marker or a bare number gives no keyframes, yet the header
// still succeeds.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlvMetadata,
    testing::Values(
        MetadataCase{"no_keyframes", Amf0Ecma({{"duration", Amf0Number(4)}}, 1), {}},
        MetadataCase{
            "keyframes_not_an_object", Amf0Ecma({{"keyframes", Amf0NumberArray({1, 2})}}, 1), {}},
        MetadataCase{"key_case_ignored",
                     Amf0Ecma({{"KeyFrames", Amf0Object({{"FilePositions", Amf0NumberArray({7})},
                                                         {"TIMES", Amf0NumberArray({0})}})}},
                              1),
                     {{0, 7}}},
        MetadataCase{"more_positions_than_times",
                     MetadataWithKeyframes({100, 200, 300}, {0, 2}),
                     {{0, 100}, {2, 200}}},
        MetadataCase{"unusable_numbers_dropped",
                     MetadataWithKeyframes({100, kNan, 300, -1, 1e300, 600}, {0, 1, kInf, 3, 4, 5}),
                     {{0, 100}, {5, 600}}},
        // A seek to such a position waited for bytes past the end of the file.
        MetadataCase{"positions_past_the_file_size_dropped",
                     MetadataWithKeyframes({100, 12345, 1e15}, {0, 2, 4}),
                     {{0, 100}}},
        MetadataCase{"count_that_lies",
                     Amf0Ecma({{"keyframes", Amf0Keyframes({100}, {0})}}, 0xFFFFFFFF),
                     {{0, 100}}},
        MetadataCase{"array_count_beyond_the_data",
                     Amf0Ecma({{"keyframes",
                                Amf0Object({{"filepositions",
                                             "\x0a" + BigEndian(0x7FFFFFFF, 4) + Amf0Number(1)}})}},
                              1),
                     {}},
        MetadataCase{"unknown_type_inside", Amf0Ecma({{"odd", "\x0d"}}, 1), {}},
        MetadataCase{"not_a_container", Amf0Number(3), {}}),
    [](const testing::TestParamInfo<MetadataCase>& p) { return std::string(p.param.name); });

TEST(FlvSplitter, TheSegmentsOwnSizeBoundsTheKeyframesBeforeTheMetadata) {
    Split split(FlvFile(MetadataWithKeyframes({100, 200, 1e15}, {0, 2, 4})));
    // The source's own size of 150 is below the metadata filesize, and it drops 200 and 1e15. That
    // leaves one keyframe at 0 s, so a lookup at 3 s is past the last keyframe and returns 0.
    split.source.size = 150;
    EXPECT_TRUE(split.Read());
    ASSERT_EQ(split.splitter->keyframes().size(), 1u);
    int64_t position = 0;
    EXPECT_EQ(split.splitter->Lookup(3000, &position), 0);
}

TEST(FlvSplitter, OnlyTheFirstThreeKnownKeysAreHandled) {
    // Duration appears twice and the later value 8 is the one kept. keyframes, the fourth known
    // key, is not handled, so the list stays empty.
    Split split(FlvFile(Amf0Ecma({{"duration", Amf0Number(4)},
                                  {"filesize", Amf0Number(9)},
                                  {"duration", Amf0Number(8)},
                                  {"keyframes", Amf0Keyframes({100}, {0})}},
                                 4)));
    ASSERT_TRUE(split.Read());
    EXPECT_EQ(split.splitter->GetDuration(), 8);
    EXPECT_TRUE(split.splitter->keyframes().empty());
}

TEST(FlvSplitter, ScriptDataTooLargeIsNotRead) {
    std::string metadata = MetadataWithKeyframes({100}, {0});
    // The kMaxScriptSize extra zero bytes push the script tag past the limit. The tag is skipped,
    // but the header still succeeds.
    metadata += std::string(flvsplitter::kMaxScriptSize, '\0');
    Split split(FlvFile(metadata));
    EXPECT_TRUE(split.Read());
    EXPECT_TRUE(split.splitter->keyframes().empty());
}

// A file-backed source over a generated FLV, read the way the cache item is.
TEST(FlvSplitter, IndexOfAMuxedFilePointsAtItsVideoKeyframes) {
    const std::string file = ReadWholeFile(MediaPath("flv/long.flv"));
    ASSERT_FALSE(file.empty());
    Split split(file);
    ASSERT_TRUE(split.Read());
    // For a muxed file, the metadata filesize equals the real byte length.
    EXPECT_EQ(split.splitter->GetFileSize(), static_cast<double>(file.size()));
    EXPECT_NEAR(split.splitter->GetDuration(), 40, 0.1);
    const auto& keyframes = split.splitter->keyframes();
    ASSERT_EQ(keyframes.size(), 20u);
    for (const FlvKeyframe& keyframe : keyframes) {
        // Each position must be a tag start. Byte 0 is the tag type, and byte 11 is the first data
        // byte, whose high nibble 1 marks a keyframe.
        const auto at = static_cast<size_t>(keyframe.position);
        ASSERT_LT(at + 12, file.size());
        EXPECT_EQ(file[at], 9) << keyframe.time;                                  // a video tag
        EXPECT_EQ(static_cast<uint8_t>(file[at + 11]) >> 4, 1) << keyframe.time;  // a keyframe
        // Bytes 4 to 6 hold the low 24 bits of the timestamp and byte 7 the high 8 bits. For
        // example, 0x00,0x75,0x30 with 0x00 gives 30000 ms.
        const uint32_t ms = (static_cast<uint8_t>(file[at + 7]) << 24) |
                            (static_cast<uint8_t>(file[at + 4]) << 16) |
                            (static_cast<uint8_t>(file[at + 5]) << 8) |
                            static_cast<uint8_t>(file[at + 6]);
        EXPECT_NEAR(ms / 1000.0, keyframe.time, 0.03);
    }
    int64_t position = 0;
    // 31 s falls just after keyframes[15], near 30 s. 39.5 s is past the last keyframe, so Lookup
    // returns 0.
    ASSERT_EQ(split.splitter->Lookup(31000, &position), 1);
    EXPECT_EQ(position, static_cast<int64_t>(keyframes[15].position));
    EXPECT_NEAR(keyframes[15].time, 30, 0.1);
    EXPECT_EQ(split.splitter->Lookup(39500, &position), 0);
}

}  // namespace
