// A remote stream that stalls in the middle of playback: the player says it waits, how far
// the refill has come and when it plays on, and a close during the stall still returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "engine/player/player_api.h"
#include "tests/engine/player/player_fixtures.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"

namespace vexa::test {
namespace {

using namespace std::chrono_literals;

// Raw PCM keeps the reader about a second and a half ahead of playback (its queue limit), so
// a stall halfway through the body runs the queues dry long before the data comes back.
std::vector<std::string> ClipArgs(bool video, bool audio) {
    std::vector<std::string> args;
    if (video) {
        args.insert(args.end(), {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=4"});
    }
    if (audio) {
        args.insert(args.end(),
                    {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=4"});
    }
    if (video) {
        args.insert(args.end(), {"-c:v", "libx264", "-bf", "0", "-g", "25", "-pix_fmt", "yuv420p"});
    }
    if (audio) {
        args.insert(args.end(), {"-ac", "2", "-c:a", "pcm_s16le"});
    }
    return args;
}

// The player's state changes after the start-up wait ended (its first 100).
std::vector<EngineEvent> AfterStartUp(const EventLog& events) {
    std::vector<EngineEvent> later;
    bool started = false;
    for (const EngineEvent& event : events.Events()) {
        if (started && (event.code == EVENT_PLAYING || event.code == EVENT_BUFFERING ||
                        event.code == EVENT_END_OF_MEDIA)) {
            later.push_back(event);
        }
        started = started || (event.code == EVENT_BUFFERING && event.value == 100);
    }
    return later;
}

// The play's "playing", then the stall's 0.
void ExpectPlayThenStall(const std::vector<EngineEvent>& later) {
    ASSERT_GE(later.size(), 2u);
    EXPECT_EQ(later[0].code, EVENT_PLAYING);
    EXPECT_EQ(later[1].code, EVENT_BUFFERING);
    EXPECT_EQ(later[1].value, 0);
}

// A clip served over HTTP with a reply that stops halfway through the body for `stall_for`
// (0: until the close), opened, through the start-up wait, and played.
struct StallingStream {
    enum class Cut { kStall, kDrop };
    StallingStream(const std::string& name, bool video, bool audio,
                   std::chrono::milliseconds stall_for, Cut cut = Cut::kStall,
                   PlayerSettings settings = TestSettings())
        : dir("player-stall-" + name),
          path(MakeClip(dir.path(), name + ".mkv", ClipArgs(video, audio))) {
        if (path.empty()) {
            return;
        }
        const std::string body = ReadWholeFile(path);
        ScriptedReply reply = ScriptedReply::Ok(body, "video/x-matroska");
        const size_t half = reply.bytes.size() - body.size() / 2;
        if (cut == Cut::kDrop) {
            reply.cut_after = half;
        } else {
            reply.stall_after = half;
            reply.stall_for = stall_for;
        }
        server.Enqueue(reply);
        core = player_open(server.Url("/" + name + ".mkv").c_str(), 0, nullptr, &target, &sink,
                           nullptr, settings);
        if (core != nullptr && events.WaitFor(EVENT_BUFFERING, 10s, 100)) {
            player_play(core);
            playing = true;
        }
    }
    ~StallingStream() { Close(); }
    StallingStream(const StallingStream&) = delete;
    StallingStream& operator=(const StallingStream&) = delete;

    void Close() {
        player_close(core);
        core = nullptr;
    }

    TempDir dir;
    std::string path;
    ScriptedHttpServer server;
    EventLog events;
    EventSink sink = events.Sink();
    RecordingTarget target{&events};
    PlayerCore* core = nullptr;
    bool playing = false;
};

TEST(PlayerStall, StallMidPlayReportsBufferingItsProgressAndPlayingOnAndThePictureResumes) {
    // Long past the two seconds of media the player holds when the stall begins.
    StallingStream stream("resume", true, true, 6s);
    ASSERT_TRUE(stream.playing);
    const std::vector<std::string> reference = FfmpegFrameMd5s(stream.path);
    ASSERT_FALSE(reference.empty());
    EXPECT_TRUE(stream.events.WaitFor(EVENT_END_OF_MEDIA, 60s));
    stream.Close();

    // Playing (the play), the stall's 0, rising levels below 100, 100, playing, the end.
    const std::vector<EngineEvent> later = AfterStartUp(stream.events);
    ExpectPlayThenStall(later);
    size_t i = 2;
    for (; i < later.size() && later[i].code == EVENT_BUFFERING && later[i].value < 100; ++i) {
        EXPECT_GT(later[i].value, later[i - 1].value) << "levels only rise while the queues fill";
    }
    EXPECT_GT(i, 2u) << "no progress was reported while the queues refilled";
    ASSERT_EQ(later.size(), i + 3) << "one stall, then playing on to the end";
    EXPECT_EQ(later[i].code, EVENT_BUFFERING);
    EXPECT_EQ(later[i].value, 100);
    EXPECT_EQ(later[i + 1].code, EVENT_PLAYING);
    EXPECT_EQ(later[i + 2].code, EVENT_END_OF_MEDIA);
    // The last picture lies past the stall.
    const std::vector<std::string> shown = stream.target.Md5s();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), reference.back());
}

// Pictures and sound, sound alone and pictures alone: whichever decoder runs dry reports it.
TEST(PlayerStall, StallThatNeverEndsIsReportedOnceAndCloseStillReturns) {
    struct Case {
        const char* name;
        bool video;
        bool audio;
    };
    for (const Case c :
         {Case{"av", true, true}, Case{"audio", false, true}, Case{"video", true, false}}) {
        SCOPED_TRACE(c.name);
        StallingStream stream(c.name, c.video, c.audio, 0ms);
        ASSERT_TRUE(stream.playing);
        // The start-up's 0 and the stall's.
        EXPECT_TRUE(stream.events.WaitFor(EVENT_BUFFERING, 20s, 0, 2));
        // The read is stuck for good; the close must not wait for its time-out (30 s).
        std::future<void> closed = std::async(std::launch::async, [&stream] { stream.Close(); });
        EXPECT_EQ(closed.wait_for(10s), std::future_status::ready);
        closed.get();

        const std::vector<EngineEvent> later = AfterStartUp(stream.events);
        EXPECT_EQ(later.size(), 2u) << "nothing after the stall began";
        ExpectPlayThenStall(later);
    }
}

// A connection closed for good halfway through the body: what arrived plays, and then the
// playback failed, for an end would count the video as watched and move on to the next.
TEST(PlayerStall, AStreamCutForGoodPlaysWhatCameThenFailsInsteadOfEnding) {
    StallingStream stream("cut", true, true, 0ms, StallingStream::Cut::kDrop);
    ASSERT_TRUE(stream.playing);
    EXPECT_EQ(stream.events.WaitForFirstOf({EVENT_END_OF_MEDIA, EVENT_PLAYBACK_FAILED}, 60s),
              EVENT_PLAYBACK_FAILED);
    stream.Close();
    const std::vector<std::string> reference = FfmpegFrameMd5s(stream.path);
    const std::vector<std::string> shown = stream.target.Md5s();
    // What came before the cut played, up to near where the data stopped, and nothing after.
    ASSERT_FALSE(shown.empty());
    const auto last = std::find(reference.begin(), reference.end(), shown.back());
    ASSERT_NE(last, reference.end());
    EXPECT_GT(last - reference.begin(), static_cast<long>(reference.size() / 4));
    EXPECT_LT(last - reference.begin(), static_cast<long>(reference.size() - 1));
}

// A server that stops sending for good fails the read at its time-out: the wait that began
// ends in a failure, not in nothing after it.
TEST(PlayerStall, AStallPastTheReadTimeOutFails) {
    PlayerSettings settings = TestSettings();
    settings.read_timeout_ms = 1000;
    StallingStream stream("timeout", true, true, 0ms, StallingStream::Cut::kStall, settings);
    ASSERT_TRUE(stream.playing);
    EXPECT_EQ(stream.events.WaitForFirstOf({EVENT_END_OF_MEDIA, EVENT_PLAYBACK_FAILED}, 60s),
              EVENT_PLAYBACK_FAILED);
}

}  // namespace
}  // namespace vexa::test
