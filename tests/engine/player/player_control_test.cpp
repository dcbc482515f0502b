// Pacing, pause and seek, buffering of remote sources, and what bad input does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "engine/player/player_api.h"
#include "platform/headless/capture_audio_output.h"
#include "tests/engine/player/player_fixtures.h"
#include "tests/support/process.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_server_fixture.h"

namespace vexa::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every frame a reference frame, one key frame a second: skipping never drops a frame
// and a seek to a whole second lands on a key frame (in MP4, whose index lists every key
// frame; Matroska's lists only the starts of its clusters).
std::vector<std::string> AvClip(int seconds, const std::string& audio_codec) {
    const std::string length = std::to_string(seconds);
    return {
        "-f",       "lavfi",   "-i",   "testsrc=size=160x120:rate=25:duration=" + length,
        "-f",       "lavfi",   "-i",   "sine=frequency=440:sample_rate=44100:duration=" + length,
        "-ac",      "2",       "-c:v", "libx264",
        "-bf",      "0",       "-g",   "25",
        "-pix_fmt", "yuv420p", "-c:a", audio_codec};
}

PlayerSettings RealTimeAudio() {
    PlayerSettings settings = TestSettings();
    settings.audio_output = CaptureAudioOutput::FactoryInto(
        std::make_shared<CaptureAudioOutput::Shared>(), CaptureAudioOutput::Pace::kRealTime);
    return settings;
}

TEST(PlayerPacing, RealPaceTakesTheDurationAndEndsAfterTheLastFrame) {
    TempDir dir("player-pace");
    const std::string path = MakeClip(dir.path(), "pace.mkv", AvClip(2, "pcm_s16le"));
    ASSERT_FALSE(path.empty());
    const size_t frame_count = FfmpegFrameMd5s(path).size();

    EventLog events;
    RecordingTarget target(&events);
    PlayerCore* core =
        player_open(path.c_str(), 0, nullptr, &target, nullptr, nullptr, RealTimeAudio());
    ASSERT_NE(core, nullptr);
    EXPECT_NEAR(player_duration(core), 2.0, 0.1);
    EXPECT_EQ(player_video_width(core), 160);
    EXPECT_EQ(player_video_height(core), 120);
    const auto started = Clock::now();
    player_play(core);
    // Paced from the first frame on: half-way through, at most about half has been shown. The
    // wall clock is what the pacing is measured against, so this sleep stays.
    std::this_thread::sleep_for(1s);
    EXPECT_LT(target.Md5s().size(), frame_count * 3 / 4);
    ASSERT_TRUE(events.WaitFor(EVENT_END_OF_MEDIA, 20s));
    const double took = std::chrono::duration<double>(Clock::now() - started).count();
    // Every frame was shown before the end was reported.
    EXPECT_EQ(target.Md5s().size(), frame_count);
    EXPECT_NEAR(player_position(core), 2.0, 0.3);
    player_close(core);
    EXPECT_GT(took, 1.8);
    EXPECT_LT(took, 3.5);
    // Without a sink the interface hears 300 (open, then resume) and 304 only.
    const std::vector<EngineEvent> log = events.Events();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].code, EVENT_PLAYING);
    EXPECT_EQ(log[1].code, EVENT_PLAYING);
    EXPECT_EQ(log[2].code, EVENT_END_OF_MEDIA);
}

// A picture that waits for its time goes when the core no longer wants it: one a second
// apart, the second picture is still waiting when the core closes, or when a seek asks for
// the fourth; it is not drawn afterwards, and the wait does not hold up the close or the seek.
TEST(PlayerPacing, APictureWaitingForItsTimeIsDroppedByACloseOrASeek) {
    TempDir dir("player-wait");
    const std::string path =
        MakeClip(dir.path(), "slow.mp4",
                 {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=1:duration=6", "-c:v", "libx264",
                  "-g", "1", "-bf", "0", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(path.empty());
    const std::vector<std::string> reference = FfmpegFrameMd5s(path);
    ASSERT_EQ(reference.size(), 6u);
    for (const bool seek : {false, true}) {
        SCOPED_TRACE(seek ? "seek" : "close");
        EventLog events;
        EventSink sink = events.Sink();
        RecordingTarget target(&events);
        PlayerSettings settings = TestSettings();
        settings.video_waits = target.VideoWaitHook();
        PlayerCore* core = player_open(path.c_str(), 0, nullptr, &target, &sink, nullptr, settings);
        ASSERT_NE(core, nullptr);
        player_play(core);
        ASSERT_TRUE(target.WaitForVideoWait(VideoWait::kPicture, 1, 10s))
            << "the second picture never waited for its time";
        if (seek) {
            player_seek(core, 3.0);
            ASSERT_TRUE(events.WaitFor(EVENT_SEEK_DONE, 5s));
            ASSERT_TRUE(target.WaitForFrames(2, 5s));
            player_close(core);
            const std::vector<std::string> shown = target.Md5s();
            EXPECT_EQ(shown[1], reference[3]) << "the picture of 1 s came after the seek";
        } else {
            player_close(core);
            EXPECT_EQ(target.Md5s().size(), 1u) << "a picture was drawn while the core closed";
        }
    }
}

// The first picture is shown as soon as it is decoded, also when the sound began earlier and
// started the clock: here the sound plays from 0 while the pictures, which begin at 8 s,
// are held up on the way (the server stalls before them). The first picture does not wait
// until the sound reaches 8 s.
TEST(PlayerPacing, TheFirstPictureDoesNotWaitForTheSoundToReachIt) {
    TempDir dir("player-lead");
    // Sound from 0 to 10 s; pictures from 8 s on.
    const std::string path =
        MakeClip(dir.path(), "lead.mkv", {"-f",         "lavfi",
                                          "-i",         "sine=sample_rate=44100:duration=10",
                                          "-itsoffset", "8",
                                          "-f",         "lavfi",
                                          "-i",         "testsrc=size=160x120:rate=25:duration=2",
                                          "-map",       "1:v",
                                          "-map",       "0:a",
                                          "-ac",        "2",
                                          "-c:v",       "libx264",
                                          "-bf",        "0",
                                          "-pix_fmt",   "yuv420p",
                                          "-c:a",       "pcm_s16le"});
    ASSERT_FALSE(path.empty());
    const ProcessResult probe =
        RunProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                    "packet=pos", "-of", "csv=p=0", "-read_intervals", "%+#1", path});
    ASSERT_EQ(probe.exit_code, 0) << probe.err;
    const size_t first_picture_at = std::stoul(probe.out);
    const std::string body = ReadWholeFile(path);
    ASSERT_GT(first_picture_at, body.size() / 2) << "the sound comes first in the file";

    ScriptedHttpServer server;
    ScriptedReply reply = ScriptedReply::Ok(body, "video/x-matroska");
    reply.stall_after = reply.bytes.size() - body.size() + first_picture_at;
    reply.stall_for = 1500ms;
    server.Enqueue(reply);
    auto sound = std::make_shared<CaptureAudioOutput::Shared>();
    PlayerSettings settings = TestSettings();
    settings.audio_output =
        CaptureAudioOutput::FactoryInto(sound, CaptureAudioOutput::Pace::kRealTime);
    EventLog events;
    EventSink sink = events.Sink();
    RecordingTarget target(&events);
    PlayerCore* core =
        player_open(server.Url("/lead.mkv").c_str(), 0, nullptr, &target, &sink, nullptr, settings);
    ASSERT_NE(core, nullptr);
    player_play(core);
    ASSERT_TRUE(target.WaitForFrames(1, 20s));
    double played_seconds = 0;
    {
        std::lock_guard<std::mutex> hold(sound->lock);
        played_seconds = static_cast<double>(sound->pcm.size()) / (44100.0 * 2 * 2);
    }
    player_close(core);
    EXPECT_GT(played_seconds, 0.5) << "the sound plays while the pictures are held up";
    EXPECT_LT(played_seconds, 5.0) << "the first picture waited for the sound";
}

TEST(PlayerSeek, WhilePausedShowsTheFrameAtTheNewPosition) {
    TempDir dir("player-seek");
    const std::string path = MakeClip(dir.path(), "seek.mp4", AvClip(4, "aac"));
    ASSERT_FALSE(path.empty());
    const std::vector<std::string> reference = FfmpegFrameMd5s(path);
    ASSERT_GT(reference.size(), 75u);

    EventLog events;
    EventSink sink = events.Sink();
    RecordingTarget target(&events);
    PlayerSettings settings = RealTimeAudio();
    settings.video_waits = target.VideoWaitHook();
    PlayerCore* core = player_open(path.c_str(), 0, nullptr, &target, &sink, nullptr, settings);
    ASSERT_NE(core, nullptr);
    player_play(core);
    ASSERT_TRUE(target.WaitForFrames(3, 10s));
    player_pause(core);
    ASSERT_TRUE(events.WaitFor(EVENT_PAUSED, 5s));
    ASSERT_TRUE(target.WaitForVideoWait(VideoWait::kPaused, 3, 5s));
    const size_t shown = target.Md5s().size();

    player_seek(core, 2.0);
    ASSERT_TRUE(events.WaitFor(EVENT_SEEK_DONE, 5s));
    ASSERT_TRUE(target.WaitForFrames(shown + 1, 5s));
    EXPECT_EQ(target.Md5s().back(), reference[50]);
    // Still paused: the video thread waits for playback to go on right after the one shown.
    EXPECT_TRUE(target.WaitForVideoWait(VideoWait::kPaused, shown + 1, 5s));
    EXPECT_EQ(target.Md5s().size(), shown + 1);

    const std::unique_ptr<CapturedImage> image = player_capture_frame(core);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 160);
    EXPECT_EQ(image->height, 120);
    EXPECT_EQ(image->stride, 640);
    EXPECT_EQ(image->pixels[3], 255);

    // Playing on from there reaches the end.
    player_play(core);
    EXPECT_TRUE(events.WaitFor(EVENT_END_OF_MEDIA, 10s));
    player_close(core);
}

// A target that also notes each picture in the event log, as kDrawn with its time in ms, so
// that the order of pictures and events can be read.
constexpr int32_t kDrawn = -1;

class OrderTarget : public RecordingTarget {
public:
    explicit OrderTarget(EventLog* log) : RecordingTarget(log), log_(log) {}
    void drawVideoFrame(const uint8_t* const planes[3], int width, int height,
                        const int line_sizes[3], int h_divisor, int v_divisor,
                        double frame_time) override {
        RecordingTarget::drawVideoFrame(planes, width, height, line_sizes, h_divisor, v_divisor,
                                        frame_time);
        log_->Add(kDrawn, std::llround(frame_time * 1000));
    }

private:
    EventLog* log_;
};

// After a seek the first picture is shown at once; the ones after it wait until the sound,
// which starts again at the target, has anchored the clock. They used to be drawn at once,
// one after the other, while the sound still had the clock from before the seek.
TEST(PlayerSeek, PicturesAfterTheFirstWaitForTheSoundToAnchorTheClock) {
    TempDir dir("player-seek-sound");
    const std::string path = MakeClip(dir.path(), "seek.mp4", AvClip(4, "aac"));
    ASSERT_FALSE(path.empty());
    EventLog events;
    EventSink sink = events.Sink();
    OrderTarget target(&events);
    PlayerCore* core =
        player_open(path.c_str(), 0, nullptr, &target, &sink, nullptr, RealTimeAudio());
    ASSERT_NE(core, nullptr);
    player_play(core);
    ASSERT_TRUE(target.WaitForFrames(3, 10s));
    const size_t before = target.Md5s().size();
    const size_t seek_at = events.Events().size();
    player_seek(core, 2.0);
    ASSERT_TRUE(events.WaitFor(EVENT_SEEK_DONE, 5s));
    ASSERT_TRUE(target.WaitForFrames(before + 3, 5s));
    player_close(core);

    // Where in the log each thing happened after the seek was asked for (the log's size:
    // never). The sound may take its flush marker and anchor before the seek's end is told.
    const std::vector<EngineEvent> log = events.Events();
    const auto find = [&](size_t from, auto match) {
        return static_cast<size_t>(
            std::find_if(log.begin() + static_cast<long>(from), log.end(), match) - log.begin());
    };
    const size_t first =
        find(seek_at, [](const EngineEvent& e) { return e.code == kDrawn && e.value >= 2000; });
    ASSERT_LT(first, log.size());
    EXPECT_EQ(log[first].value, 2000);
    const size_t second = find(first + 1, [](const EngineEvent& e) { return e.code == kDrawn; });
    const size_t anchor = find(
        seek_at, [](const EngineEvent& e) { return e.code == EVENT_ANCHOR && e.value >= 1500; });
    EXPECT_LT(anchor, second) << "the second picture after the seek came before the sound";
}

TEST(PlayerStart, StartPositionBeginsAtThatFrame) {
    TempDir dir("player-start");
    const std::string path = MakeClip(dir.path(), "start.mp4", AvClip(3, "aac"));
    ASSERT_FALSE(path.empty());
    const std::vector<std::string> reference = FfmpegFrameMd5s(path);
    ASSERT_GT(reference.size(), 26u);

    EventLog events;
    EventSink sink = events.Sink();
    RecordingTarget target(&events);
    PlayerCore* core =
        player_open(path.c_str(), 1.0, nullptr, &target, &sink, nullptr, RealTimeAudio());
    ASSERT_NE(core, nullptr);
    player_play(core);
    ASSERT_TRUE(events.WaitFor(EVENT_END_OF_MEDIA, 10s));
    player_close(core);
    const std::vector<std::string> shown = target.Md5s();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), reference[25]);
}

TEST(PlayerBuffering, StarvedRemoteSourceReportsRisingLevelsUpToFull) {
    TempDir dir("player-remote");
    WebServerOptions options;
    options.document_root = dir.path();
    options.kbytes_per_second = 400;
    WebServerFixture server(options);
    // Raw PCM makes the audio queue reach its limit after a second and a half of sound.
    ASSERT_FALSE(MakeClip(dir.path(), "remote.mkv", AvClip(4, "pcm_s16le")).empty());

    EventLog events;
    EventSink sink = events.Sink();
    PlayerCore* core = player_open(server.Url("/remote.mkv").c_str(), 0, nullptr, nullptr, &sink,
                                   nullptr, RealTimeAudio());
    ASSERT_NE(core, nullptr);
    ASSERT_TRUE(events.WaitFor(EVENT_BUFFERING, 30s, 100));
    player_close(core);

    std::vector<int64_t> levels;
    for (const EngineEvent& event : events.Events()) {
        if (event.code == EVENT_BUFFERING) {
            levels.push_back(event.value);
        }
    }
    ASSERT_GE(levels.size(), 3u);
    EXPECT_EQ(levels.front(), 0);
    EXPECT_EQ(levels.back(), 100);
    for (size_t i = 1; i + 1 < levels.size(); ++i) {
        EXPECT_GT(levels[i], levels[i - 1]) << "levels only rise while the queues fill";
    }
}

// Playback waits for about a second of media, not for full queues: a source that stalls
// after two seconds of a clip of 230 KB a second (far below the 1 MiB the queues hold)
// plays them; one that stalls within the first second shows its first picture at once and
// waits for more.
TEST(PlayerBuffering, PlaysOnceASecondIsBufferedAndShowsTheFirstPictureAtOnce) {
    TempDir dir("player-start");
    const std::string path =
        MakeClip(dir.path(), "start.mkv",
                 {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=4", "-f", "lavfi",
                  "-i", "sine=frequency=440:sample_rate=44100:duration=4", "-c:v", "mpeg2video",
                  "-q:v", "2", "-g", "25", "-bf", "0", "-c:a", "aac"});
    ASSERT_FALSE(path.empty());
    const std::string body = ReadWholeFile(path);
    const size_t per_second = body.size() / 4;
    ASSERT_LT(per_second * 2, size_t{1} << 20);
    struct Case {
        size_t stall_after;  // body bytes
        bool plays;
    };
    for (const Case c : {Case{per_second * 2, true}, Case{per_second / 3, false}}) {
        SCOPED_TRACE(c.stall_after);
        ScriptedHttpServer server;
        ScriptedReply reply = ScriptedReply::Ok(body, "video/x-matroska");
        reply.stall_after = reply.bytes.size() - body.size() + c.stall_after;
        server.Enqueue(reply);
        EventLog events;
        EventSink sink = events.Sink();
        RecordingTarget target(&events);
        PlayerCore* core = player_open(server.Url("/start.mkv").c_str(), 0, nullptr, &target, &sink,
                                       nullptr, RealTimeAudio());
        ASSERT_NE(core, nullptr);
        player_play(core);
        ASSERT_TRUE(target.WaitForFrames(1, 10s));
        if (c.plays) {
            EXPECT_TRUE(events.WaitFor(EVENT_BUFFERING, 10s, 100));
            EXPECT_TRUE(target.WaitForFrames(25, 10s));
        } else {
            EXPECT_FALSE(events.WaitFor(EVENT_BUFFERING, 1s, 100));
            EXPECT_EQ(target.Md5s().size(), 1u);
        }
        player_close(core);
    }
}

TEST(PlayerBuffering, StalledStreamBuffersAndCloseStillReturns) {
    TempDir dir("player-stall");
    const std::string path = MakeClip(dir.path(), "stall.mkv", AvClip(4, "pcm_s16le"));
    ASSERT_FALSE(path.empty());
    const std::string body = ReadWholeFile(path);
    ScriptedHttpServer server;
    ScriptedReply reply = ScriptedReply::Ok(body, "video/x-matroska");
    reply.stall_after = reply.bytes.size() - body.size() / 2;
    server.Enqueue(reply);

    EventLog events;
    EventSink sink = events.Sink();
    PlayerCore* core = player_open(server.Url("/stall.mkv").c_str(), 0, nullptr, nullptr, &sink,
                                   nullptr, RealTimeAudio());
    ASSERT_NE(core, nullptr);
    player_play(core);
    ASSERT_TRUE(events.WaitFor(EVENT_BUFFERING, 10s, 0));
    // The stimulus: the close comes while the read has been stuck for a while, not at its start.
    std::this_thread::sleep_for(2500ms);
    const auto closing = Clock::now();
    player_close(core);
    EXPECT_LT(Clock::now() - closing, 2s);
    EXPECT_FALSE(events.WaitFor(EVENT_END_OF_MEDIA, 0ms));
}

TEST(PlayerFormats, UnsupportedPixelFormatReports1001AndAudioPlaysOn) {
    TempDir dir("player-gray");
    const std::string path =
        MakeClip(dir.path(), "gray.mkv",
                 {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1", "-f", "lavfi", "-i",
                  "sine=duration=1", "-c:v", "ffv1", "-pix_fmt", "gray", "-c:a", "pcm_s16le"});
    ASSERT_FALSE(path.empty());
    EventLog events;
    EventSink sink = events.Sink();
    RecordingTarget target(&events);
    PlayerSettings settings = TestSettings();
    settings.unpaced = true;
    auto pcm = std::make_shared<CaptureAudioOutput::Shared>();
    settings.audio_output = CaptureAudioOutput::FactoryInto(pcm, CaptureAudioOutput::Pace::kFast);
    PlayerCore* core = player_open(path.c_str(), 0, nullptr, &target, &sink, nullptr, settings);
    ASSERT_NE(core, nullptr);
    player_play(core);
    EXPECT_TRUE(events.WaitFor(EVENT_UNSUPPORTED_FORMAT, 10s, AV_PIX_FMT_GRAY8));
    EXPECT_TRUE(events.WaitFor(EVENT_END_OF_MEDIA, 10s));
    player_close(core);
    EXPECT_TRUE(target.Md5s().empty());
    std::lock_guard<std::mutex> hold(pcm->lock);
    EXPECT_EQ(pcm->pcm.size(), FfmpegPcm(path, "s16le").size());
}

struct GapCase {
    const char* gap_seconds;
    size_t anchors;  // 303 events: the first packet's, plus one for a gap over a second
};

class PlayerAnchor : public ::testing::TestWithParam<GapCase> {};

TEST_P(PlayerAnchor, AudioGapOverASecondReanchorsTheTimeline) {
    TempDir dir("player-gap");
    const std::string shift = std::string("PTS+gte(T\\,1)*") + GetParam().gap_seconds + "/TB";
    const std::string clip = MakeClip(
        dir.path(), "gap.mkv",
        {"-f", "lavfi", "-i", "sine=duration=2", "-af", "asetpts=" + shift, "-c:a", "pcm_s16le"});
    ASSERT_FALSE(clip.empty());
    EventLog events;
    EventSink sink = events.Sink();
    PlayerSettings settings = TestSettings();
    settings.unpaced = true;
    settings.audio_output = CaptureAudioOutput::FactoryInto(
        std::make_shared<CaptureAudioOutput::Shared>(), CaptureAudioOutput::Pace::kFast);
    PlayerCore* core = player_open(clip.c_str(), 0, nullptr, nullptr, &sink, nullptr, settings);
    ASSERT_NE(core, nullptr);
    player_play(core);
    ASSERT_TRUE(events.WaitFor(EVENT_END_OF_MEDIA, 20s));
    player_close(core);
    std::vector<int64_t> anchors;
    for (const EngineEvent& event : events.Events()) {
        if (event.code == EVENT_ANCHOR) {
            anchors.push_back(event.value);
        }
    }
    ASSERT_EQ(anchors.size(), GetParam().anchors);
    EXPECT_EQ(anchors.front(), 0);
}

INSTANTIATE_TEST_SUITE_P(Gaps, PlayerAnchor, ::testing::Values(GapCase{"2", 2}, GapCase{"0.5", 1}),
                         [](const ::testing::TestParamInfo<GapCase>& param) {
                             return std::string(param.param.anchors == 2 ? "two_seconds"
                                                                         : "half_a_second");
                         });

struct BadInput {
    const char* name;
    // Writes the file from a good clip (empty: a path that does not exist).
    std::string (*make)(const std::string& clip);
    bool opens;
};

const BadInput kBadInputs[] = {
    {"missing", [](const std::string&) { return std::string(); }, false},
    {"empty", [](const std::string&) { return std::string(); }, false},
    {"text", [](const std::string&) { return std::string(4096, 'x'); }, false},
    {"truncated", [](const std::string& clip) { return clip.substr(0, clip.size() / 3); }, true},
    {"corrupt_middle",
     [](const std::string& clip) {
         std::string bad = clip;
         for (size_t i = bad.size() / 3; i < bad.size() / 2; i += 7) {
             bad[i] = static_cast<char>(i * 31);
         }
         return bad;
     },
     true},
};

class PlayerBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(PlayerBadInput, ReportsClearlyAndNeverHangs) {
    const BadInput& input = GetParam();
    TempDir dir("player-bad");
    const std::string clip = MakeClip(dir.path(), "good.mkv", AvClip(2, "pcm_s16le"));
    ASSERT_FALSE(clip.empty());
    const std::string path = dir.path() + "/bad.mkv";
    if (std::string(input.name) != "missing") {
        WriteWholeFile(path, input.make(ReadWholeFile(clip)));
    }
    EventLog events;
    EventSink sink = events.Sink();
    RecordingTarget target(&events);
    PlayerSettings settings = TestSettings();
    settings.unpaced = true;
    settings.audio_output = CaptureAudioOutput::FactoryInto(
        std::make_shared<CaptureAudioOutput::Shared>(), CaptureAudioOutput::Pace::kFast);
    PlayerCore* core = player_open(path.c_str(), 0, nullptr, &target, &sink, nullptr, settings);
    if (!input.opens) {
        EXPECT_EQ(core, nullptr);
        EXPECT_TRUE(events.WaitFor(EVENT_OPEN_FAILED, 0ms) || events.WaitFor(EVENT_CLOSED, 0ms));
        return;
    }
    ASSERT_NE(core, nullptr);
    player_play(core);
    EXPECT_TRUE(events.WaitFor(EVENT_END_OF_MEDIA, 20s));
    player_close(core);
    EXPECT_FALSE(target.Md5s().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, PlayerBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const ::testing::TestParamInfo<BadInput>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace vexa::test
