/*
 * Checks that subtitle packets read through libavformat become cues with the right texts and
 * times, that SSA dialogue lines set their own duration, which codecs get a packet kind, and that
 * the display thread shows embedded packets at their times. ReadSubtitleStream opens a file, picks
 * its best subtitle stream and turns each packet of that stream into a SubtitlePacket, converting
 * pts and duration from ticks to seconds. Cue hands such a packet to SubtitleCueFromPacket. The
 * display test puts the packets into a ListFeed with a flush between them, runs the display
 * against a TestSubtitleClock and reads what reached a RecordingTarget.
 */
#include "engine/subtitle/subtitle_packet.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/subtitle/subtitle_display.h"
#include "tests/engine/subtitle/subtitle_test_doubles.h"
#include "tests/support/test_media.h"

namespace {

using namespace vexa::test;

// codec_id stays AV_CODEC_ID_NONE when the file cannot be opened or has no subtitle stream, so the
// kind assertion fails instead of the test comparing nothing.
struct Stream {
    int codec_id = AV_CODEC_ID_NONE;
    std::vector<SubtitlePacket> packets;
};

// The subtitle stream's packets as the player core's reader gets them from libavformat.
Stream ReadSubtitleStream(const std::string& path) {
    Stream stream;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0) {
        return stream;
    }
    // The index is -1 when stream info cannot be read; av_find_best_stream also answers a negative
    // value when there is no subtitle stream, and then no packets are read.
    const int index = avformat_find_stream_info(format, nullptr) >= 0
                          ? av_find_best_stream(format, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0)
                          : -1;
    if (index >= 0) {
        stream.codec_id = format->streams[index]->codecpar->codec_id;
        // Seconds per tick: with a time base of 1/1000, a pts of 1023 becomes 1.023 s.
        const double time_base = av_q2d(format->streams[index]->time_base);
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index) {
                // A missing pts becomes 0, and a duration below one tick becomes 0.
                stream.packets.push_back(
                    {std::string(reinterpret_cast<char*>(packet->data),
                                 static_cast<size_t>(packet->size)),
                     packet->pts == AV_NOPTS_VALUE ? 0 : packet->pts * time_base,
                     packet->duration >= 1 ? packet->duration * time_base : 0});
            }
            // Every packet read is unreferenced, kept or not, so that av_read_frame can refill the
            // same AVPacket.
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return stream;
}

SubtitleCue Cue(SubtitlePacketKind kind, const SubtitlePacket& packet) {
    return SubtitleCueFromPacket(kind, reinterpret_cast<const uint8_t*>(packet.data.data()),
                                 packet.data.size(), packet.start, packet.duration);
}

struct ExpectedCue {
    std::string text;
    double start;
    double duration;
};

struct StreamCase {
    const char* file;
    SubtitlePacketKind kind;
    std::vector<ExpectedCue> cues;
};

void PrintTo(const StreamCase& c, std::ostream* out) {
    *out << c.file;
}

class EmbeddedSubtitles : public testing::TestWithParam<StreamCase> {};

TEST_P(EmbeddedSubtitles, PacketsFromLibavformatGiveTheTextsAndTimes) {
    const Stream stream = ReadSubtitleStream(MediaPath(GetParam().file));
    // The kind is asserted first because each cue is parsed with the expected kind, not with the
    // one found.
    ASSERT_EQ(SubtitlePacketKindForCodec(stream.codec_id), GetParam().kind);
    ASSERT_EQ(stream.packets.size(), GetParam().cues.size());
    for (size_t i = 0; i < stream.packets.size(); ++i) {
        // On a failure, the packet's raw bytes are printed.
        SCOPED_TRACE(stream.packets[i].data);
        const SubtitleCue cue = Cue(GetParam().kind, stream.packets[i]);
        EXPECT_EQ(cue.text, GetParam().cues[i].text);
        // ffmpeg moved the subtitles along with the clip's video, which starts at 0.023 s.
        EXPECT_NEAR(cue.start, GetParam().cues[i].start + 0.023, 0.001);
        EXPECT_NEAR(cue.duration, GetParam().cues[i].duration, 0.001);
    }
}

// Tests are named by position: the first case is Ass and any other is SubRip.
INSTANTIATE_TEST_SUITE_P(
    Generated, EmbeddedSubtitles,
    testing::Values(StreamCase{"mp4/embedded-ass.mkv",
                               SubtitlePacketKind::kSsa,
                               {{"Italic word\nnext line", 1.0, 2.0}, {"Later line", 3.5, 1.0}}},
                    StreamCase{"mp4/embedded-subrip.mkv",
                               SubtitlePacketKind::kPlainText,
                               {{"First line", 1.0, 2.0}, {"Second line", 4.0, 0.5}}}),
    [](const testing::TestParamInfo<StreamCase>& p) { return p.index == 0 ? "Ass" : "SubRip"; });

TEST(SubtitlePacket, WholeDialogueLinesTakeTheirDurationFromTheirOwnTimes) {
    struct Case {
        std::string packet;
        std::string text;
        double duration;
    };
    // Every packet is given start 7.0 and duration 9.0. A full Dialogue line takes its duration
    // from its own end minus its start, e.g. 3.50 − 1.00 = 2.5. The last case has no prefix or
    // times, so it keeps the 9.0 it was given, and the bytes after the NUL are not part of its
    // text.
    for (const Case& c : {
             Case{"Dialogue: 0,0:00:01.00,0:00:03.50,Default,,0,0,0,,{\\i1}Hi{\\i0}\\Nthere",
                  "Hi\nthere", 2.5},
             Case{"Dialogue: Marked=0,0:00:01.00,0:00:02.00,Default,,0000,0000,0000,,Old", "Old",
                  1.0},
             Case{"Dialogue: 0,0:00:01.00", "", 9.0},              // too few fields: no text
             Case{"Dialogue: 0,0:00:01.00,0:00:02.00,", "", 1.0},  // no fields after the times
             Case{std::string("0,0,Default,,0,0,0,,zero\0after", 29), "zero", 9.0},
         }) {
        SCOPED_TRACE(c.packet);
        const SubtitleCue cue = SubtitleCueFromPacket(
            SubtitlePacketKind::kSsa, reinterpret_cast<const uint8_t*>(c.packet.data()),
            c.packet.size(), 7.0, 9.0);
        EXPECT_EQ(cue.text, c.text);
        EXPECT_EQ(cue.start, 7.0);
        // The duration is compared only when text came out, so the expected durations of the empty
        // cases go unchecked.
        if (!cue.text.empty()) {
            EXPECT_DOUBLE_EQ(cue.duration, c.duration);
        }
    }
    // A dialogue line longer than the scanned part is read up to there.
    const std::string long_line =
        "Dialogue: 0,0:00:01.00,0:00:02.00,S,,0,0,0,," + std::string(4000, 'x');
    // Everything after the ninth comma is expected as text, all 4000 bytes.
    EXPECT_EQ(SubtitleCueFromPacket(SubtitlePacketKind::kSsa,
                                    reinterpret_cast<const uint8_t*>(long_line.data()),
                                    long_line.size(), 0, 0)
                  .text,
              std::string(4000, 'x'));
}

// Only TEXT and SSA map to a kind. The bitmap PGS codec and MOV_TEXT give kNone.
TEST(SubtitlePacket, OnlyTextCodecsAreShown) {
    EXPECT_EQ(SubtitlePacketKindForCodec(AV_CODEC_ID_TEXT), SubtitlePacketKind::kPlainText);
    EXPECT_EQ(SubtitlePacketKindForCodec(AV_CODEC_ID_SSA), SubtitlePacketKind::kSsa);
    EXPECT_EQ(SubtitlePacketKindForCodec(AV_CODEC_ID_HDMV_PGS_SUBTITLE), SubtitlePacketKind::kNone);
    EXPECT_EQ(SubtitlePacketKindForCodec(AV_CODEC_ID_MOV_TEXT), SubtitlePacketKind::kNone);
}

// The display thread on the packets of the embedded ASS stream, with a seek's flush between.
TEST(SubtitleDisplayEmbedded, ShowsEachPacketAtItsTimeAndClearsOnAFlush) {
    Stream stream = ReadSubtitleStream(MediaPath("mp4/embedded-ass.mkv"));
    ASSERT_EQ(stream.packets.size(), 2u);
    // The middle entry, with empty data and start -1, is what ListFeed hands out as a flush.
    std::vector<SubtitlePacket> packets = {stream.packets[0], {"", -1, 0}, stream.packets[1]};
    ListFeed feed(packets);
    // The clock starts at 0.8 s, just before the first cue's start at about 1.023 s, so the
    // display has to wait for it.
    TestSubtitleClock clock(0.8);
    RecordingTarget target(&clock);
    auto display = SubtitleDisplay::StartEmbedded(SubtitlePacketKind::kSsa, &feed, &clock, &target);
    ASSERT_NE(display, nullptr);
    // Waits up to 30 s for three deliveries: two cues and the flush's clearing.
    const auto got = target.WaitFor(3);
    // Closing the feed first makes Next answer kClosed, so the display thread can finish when
    // reset.
    feed.Close();
    display.reset();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].text, "Italic word\nnext line");
    // The cue's 2.0 s duration is delivered in milliseconds.
    EXPECT_EQ(got[0].duration_ms, 2000);
    EXPECT_GE(got[0].clock, 1.0 - 0.005);
    // The flush is delivered as a single space, not as an empty string.
    EXPECT_EQ(got[1].text, " ");
    EXPECT_EQ(got[2].text, "Later line");
    EXPECT_EQ(got[2].duration_ms, 1000);
    EXPECT_GE(got[2].clock, 3.5 - 0.005);
}

}  // namespace
