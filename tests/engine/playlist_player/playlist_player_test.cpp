// The playlist player against lighttpd serving generated HLS: the frames of a whole
// playlist are ffmpeg's, a discontinuity opens a new core while the position keeps
// counting, seeks land in the right segment, a broken segment is passed over, and a cached
// playlist plays without the network.
#include "engine/player/playlist_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/cache/catch_manager.h"
#include "engine/player/playlist_control.h"
#include "engine/player/playlist_session.h"
#include "engine/subtitle/subtitle_display.h"
#include "tests/engine/player/player_fixtures.h"
#include "tests/support/process.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_media.h"
#include "tests/support/web_server_fixture.h"

namespace vexa::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

size_t CountEvents(const EventLog& log, int32_t code, int64_t value = -1) {
    const std::vector<EngineEvent> events = log.Events();
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const auto& e) {
        return e.code == code && (value < 0 || e.value == value);
    }));
}

// Where `tail` begins inside `all` when the recorded frames end with all[k..]; -1 if never.
int TailStart(const std::vector<std::string>& all, const std::vector<std::string>& recorded) {
    for (size_t k = 0; k < all.size(); ++k) {
        const size_t length = all.size() - k;
        if (recorded.size() >= length && std::equal(all.begin() + static_cast<long>(k), all.end(),
                                                    recorded.end() - static_cast<long>(length))) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

// Options of a session that decodes as fast as it can.
PlaylistSessionOptions UnpacedSession(const std::string& url, const std::string& cache_dir,
                                      bool no_network = false) {
    PlaylistSessionOptions options;
    options.url = url;
    options.cache_dir = cache_dir;
    options.no_network = no_network;
    options.open.settings = TestSettings();
    options.open.settings.unpaced = true;
    return options;
}

// Plays `options` at its own pace, seeks to `seconds` once it plays and waits for the end.
// Answers where in `expected` the frames shown from the seek on begin (-1: nowhere, or the
// playlist did not get that far); the events stay in `log`.
int PlayThenSeek(PlaylistSessionOptions options, double seconds,
                 const std::vector<std::string>& expected, EventLog* log) {
    RecordingTarget target(log);
    options.open.settings.unpaced = false;
    auto session = PlaylistSession::Open(options, &target);
    if (session == nullptr) {
        ADD_FAILURE() << options.url << " does not open";
        return -1;
    }
    playlist_play(session->handle());
    if (!log->WaitFor(EVENT_PLAYING, 10s)) {
        ADD_FAILURE() << "no 300";
        return -1;
    }
    playlist_seek(session->handle(), seconds);
    if (!log->WaitFor(EVENT_SEEK_DONE, 20s, 0) || !log->WaitFor(EVENT_END_OF_MEDIA, 30s)) {
        std::string dump;
        for (const EngineEvent& e : log->Events()) {
            dump += std::to_string(e.code) + "/" + std::to_string(e.value) + " ";
        }
        ADD_FAILURE() << "the seek or the end did not come: " << dump << " frames "
                      << target.Md5s().size();
        return -1;
    }
    return TailStart(expected, target.Md5s());
}

class TimedTexts;

class PlaylistPlayerTest : public ::testing::Test {
protected:
    std::unique_ptr<PlaylistSession> PlayWithSideSubtitles(int seconds, const std::string& text,
                                                           TimedTexts* texts);

    // Serves `root` (the generated media by default) and opens `path` under it.
    std::string Url(const std::string& path) {
        if (!server_) {
            WebServerOptions options;
            options.document_root = root_;
            server_ = std::make_unique<WebServerFixture>(options);
        }
        return server_->Url(path);
    }

    std::unique_ptr<PlaylistSession> Open(const std::string& path, bool unpaced,
                                          double start_seconds = 0, bool no_network = false) {
        PlaylistSessionOptions options = UnpacedSession(Url("/" + path), cache_.path(), no_network);
        options.start_seconds = start_seconds;
        options.open.settings.unpaced = unpaced;
        return PlaylistSession::Open(options, &target_);
    }

    // A player with no core nor control thread, reading the generated playlist's first
    // segment (`segment`).
    RefPtr<CPlaylistPlayer> PlayerOnFirstSegment(SegmentInfo* segment) {
        RefPtr<CPlaylistPlayer> player = new CPlaylistPlayer;
        player->SetManager(manager_.get());
        player->SetCacheDir(cache_.path().c_str());
        SourceOpenResult opened;
        if (player->OpenPlaylist(Url("/hls/vod/index.m3u8").c_str()) != 1 ||
            player->PrepareSegment(0, segment, nullptr, 0, 0) != 1 ||
            player->SourceOpen(segment->url, &opened) != 1) {
            ADD_FAILURE() << "the first segment does not open";
            return nullptr;
        }
        return player;
    }

    std::string root_ = MediaFolder();
    TempDir cache_{"vexa-plplayer"};
    std::unique_ptr<WebServerFixture> server_;
    EventLog log_;
    RecordingTarget target_{&log_};
    RefPtr<VPlaylistCatchManager> manager_{new VPlaylistCatchManager};
};

TEST_F(PlaylistPlayerTest, WholeHlsPlaylistDecodesAsFfmpegDoesInOneCoreAndOneTimeline) {
    const std::vector<std::string> expected = FfmpegFrameMd5s(MediaPath("hls/vod/index.m3u8"));
    ASSERT_FALSE(expected.empty());
    auto session = Open("hls/vod/index.m3u8", true);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(playlist_duration(session->handle()), 10.0);

    std::atomic<bool> done{false};
    std::atomic<double> highest{0};
    std::thread sampler([&] {
        while (!done.load()) {
            highest = std::max(highest.load(), playlist_position(session->handle()));
            // The pace of sampling, not a wait: the position is read as it plays.
            std::this_thread::sleep_for(5ms);
        }
    });
    playlist_play(session->handle());
    const bool ended = log_.WaitFor(EVENT_END_OF_MEDIA, 60s);
    done = true;
    sampler.join();
    ASSERT_TRUE(ended);

    EXPECT_EQ(target_.Md5s(), expected);
    // The stream ran on from segment to segment in one core: 300 once when it opened and
    // once when it was resumed, never again for a new core.
    EXPECT_EQ(CountEvents(log_, EVENT_OPENING), 1u);
    EXPECT_EQ(CountEvents(log_, EVENT_PLAYING), 2u);
    EXPECT_EQ(CountEvents(log_, EVENT_DURATION, 10), 1u);
    EXPECT_EQ(CountEvents(log_, EVENT_OPEN_FAILED), 0u);
    EXPECT_EQ(CountEvents(log_, EVENT_END_OF_MEDIA), 1u);
    EXPECT_TRUE(log_.WaitFor(EVENT_DOWNLOAD_PERCENT, 10s, 100));
    EXPECT_GE(highest.load(), 8.0);
    EXPECT_LE(highest.load(), 10.0);
    EXPECT_LE(playlist_position(session->handle()), 10.0);
}

TEST_F(PlaylistPlayerTest, DiscontinuityOpensANewCoreAndThePositionKeepsCounting) {
    std::vector<std::string> expected =
        FfmpegFrameMd5s(MediaPath("hls/discontinuity/a/index.m3u8"));
    const std::vector<std::string> second =
        FfmpegFrameMd5s(MediaPath("hls/discontinuity/b/index.m3u8"));
    const size_t first_frames = expected.size();
    expected.insert(expected.end(), second.begin(), second.end());

    auto session = Open("hls/discontinuity/index.m3u8", false);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(playlist_duration(session->handle()), 8.0);
    playlist_play(session->handle());

    // Into the second stream: a second core plays (its 300 follows the first core's open
    // and resume), and the position counts from 4 s on.
    ASSERT_TRUE(log_.WaitFor(EVENT_PLAYING, 10s, -1, 3));
    // Half a second of the second stream's (four seconds') pictures has been shown.
    ASSERT_TRUE(target_.WaitForFrames(first_frames + second.size() / 8, 10s));
    const double position = playlist_position(session->handle());
    EXPECT_GE(position, 4.0);
    EXPECT_LT(position, 7.0);
    EXPECT_EQ(playlist_video_width(session->handle()), 240);

    ASSERT_TRUE(log_.WaitFor(EVENT_END_OF_MEDIA, 30s));
    EXPECT_EQ(CountEvents(log_, EVENT_END_OF_MEDIA), 1u);
    EXPECT_EQ(CountEvents(log_, EVENT_OPEN_FAILED), 0u);
    // The new core's 309 is not news: the interface saw opening once.
    EXPECT_EQ(CountEvents(log_, EVENT_OPENING), 1u);
    EXPECT_EQ(target_.Md5s(), expected);
    EXPECT_LE(playlist_position(session->handle()), 8.0);
}

// The rate belongs to the playlist, not to its first core: the second stream of the
// discontinuity, reached by playing on or by a seek, plays at it too (4 s and 3 s of media in
// half that wall time).
TEST_F(PlaylistPlayerTest, EveryCoreThePlaylistOpensPlaysAtItsRate) {
    for (const bool seek : {false, true}) {
        SCOPED_TRACE(seek ? "a seek into the second stream" : "playing on into it");
        EventLog log;
        RecordingTarget target(&log);
        PlaylistSessionOptions options =
            UnpacedSession(Url("/hls/discontinuity/index.m3u8"), cache_.path());
        options.open.settings.unpaced = false;
        auto session = PlaylistSession::Open(options, &target);
        ASSERT_NE(session, nullptr);
        playlist_set_rate(session->handle(), 2.0);
        EXPECT_EQ(playlist_rate(session->handle()), 2.0);
        playlist_play(session->handle());
        double media_left = 4.0;
        if (seek) {
            ASSERT_TRUE(log.WaitFor(EVENT_PLAYING, 10s));
            playlist_seek(session->handle(), 5.0);
            ASSERT_TRUE(log.WaitFor(EVENT_SEEK_DONE, 10s, 0));
            media_left = 3.0;
        } else {
            ASSERT_TRUE(log.WaitFor(EVENT_PLAYING, 10s, -1, 3));
        }
        const auto from = std::chrono::steady_clock::now();
        ASSERT_TRUE(log.WaitFor(EVENT_END_OF_MEDIA, 30s));
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        EXPECT_GT(took, media_left / 2 * 0.8);
        EXPECT_LT(took, media_left / 2 * 1.3);
        EXPECT_EQ(playlist_position(session->handle()), 8.0);
    }
}

TEST_F(PlaylistPlayerTest, SeekAcrossSegmentsPlaysOnFromTheTarget) {
    const std::vector<std::string> expected = FfmpegFrameMd5s(MediaPath("hls/vod/index.m3u8"));
    auto session = Open("hls/vod/index.m3u8", true);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(log_.WaitFor(EVENT_PLAYING, 10s));
    // Every segment is in the cache before the seek, so the catcher has their items.
    ASSERT_TRUE(log_.WaitFor(EVENT_DOWNLOAD_PERCENT, 20s, 100));

    playlist_seek(session->handle(), 7.0);
    EXPECT_EQ(playlist_position(session->handle()), 7.0);  // the target while it runs
    playlist_seek(session->handle(), 1.0);                 // ignored: a seek runs
    ASSERT_TRUE(log_.WaitFor(EVENT_SEEK_DONE, 10s, 0));
    EXPECT_EQ(CountEvents(log_, EVENT_SEEK_DONE, 1), 1u);
    const double landed = playlist_position(session->handle());
    EXPECT_GE(landed, 6.0);
    EXPECT_LE(landed, 10.0);

    ASSERT_TRUE(log_.WaitFor(EVENT_END_OF_MEDIA, 30s));
    // The new core decoded from the keyframe before 7 s and showed from frame 175 (7.0 s at
    // 25 fps) to the end, exactly as ffmpeg decodes the same frames.
    EXPECT_EQ(TailStart(expected, target_.Md5s()), 175);
    EXPECT_LE(playlist_position(session->handle()), 10.0);
}

// A seek to a segment the download has not reached is carried out: the catcher jumps its
// download there, the seek reports its start and end, and playback goes on from the target.
TEST_F(PlaylistPlayerTest, SeekToASegmentNotDownloadedYetJumpsTheDownloadThere) {
    WebServerOptions options;
    options.document_root = root_;
    options.kbytes_per_second = 100;  // about two seconds per segment
    server_ = std::make_unique<WebServerFixture>(options);
    const std::vector<std::string> expected = FfmpegFrameMd5s(MediaPath("hls/vod/index.m3u8"));

    EventLog log;
    const int start = PlayThenSeek(UnpacedSession(Url("/hls/vod/index.m3u8"), cache_.path()), 8.5,
                                   expected, &log);
    EXPECT_EQ(CountEvents(log, EVENT_SEEK_DONE, 1), 1u);
    EXPECT_EQ(CountEvents(log, EVENT_SEEK_DONE, 0), 1u);
    EXPECT_EQ(CountEvents(log, EVENT_OPEN_FAILED), 0u);
    // The first frame shown is the first at or after 8.5 s: frame 213 (8.52 s).
    EXPECT_EQ(start, 213);
    // The last segment was fetched before the ones the seek jumped over.
    const std::vector<std::string> requests = server_->AccessLog();
    const auto first = [&](const std::string& name) {
        return std::find_if(requests.begin(), requests.end(), [&](const std::string& line) {
            return line.find(name) != std::string::npos;
        });
    };
    EXPECT_LT(first("seg004.ts"), first("seg003.ts"));
}

// The second segment's server sends half of it and then nothing: the core reading it waits
// for bytes that do not come. A seek back into the first segment closes that core all the
// same, and plays from the place asked for.
TEST_F(PlaylistPlayerTest, ASeekLeavesASegmentWhoseServerStalled) {
    ScriptedHttpServer server;
    server.SetHandler([](const ReceivedRequest& request) {
        const std::string name = request.target.substr(request.target.rfind('/') + 1);
        const std::string body = ReadWholeFile(MediaPath("hls/vod/" + name));
        ScriptedReply reply = ScriptedReply::Ok(body, "application/octet-stream");
        if (name == "seg001.ts") {
            reply.stall_after = reply.bytes.size() - body.size() / 2;
        }
        return reply;
    });
    PlaylistSessionOptions options =
        UnpacedSession(server.Url("/hls/vod/index.m3u8"), cache_.path());
    options.open.settings.unpaced = false;
    auto session = PlaylistSession::Open(options, &target_);
    ASSERT_NE(session, nullptr);
    playlist_play(session->handle());
    // Well into the second segment (2.5 s of the ten): its reader has long reached the missing
    // half.
    const size_t frames = FfmpegFrameMd5s(MediaPath("hls/vod/index.m3u8")).size();
    ASSERT_TRUE(target_.WaitForFrames(frames / 4, 10s));

    const size_t frames_before = target_.Md5s().size();
    playlist_seek(session->handle(), 0.5);
    ASSERT_TRUE(log_.WaitFor(EVENT_SEEK_DONE, 10s, 0)) << "the core waiting for bytes never closed";
    ASSERT_TRUE(target_.WaitForFrames(frames_before + 10, 10s));
    const double position = playlist_position(session->handle());
    EXPECT_GE(position, 0.5);
    EXPECT_LT(position, 2.0);
}

// Playing a playlist from start to end asks for each of its files once: the probe's look
// at the first bytes, preparing the next segment early and switching to it cost no
// request of their own.
TEST_F(PlaylistPlayerTest, EachSegmentIsRequestedOnceWhilePlaying) {
    WebServerOptions options;
    options.document_root = root_;
    options.kbytes_per_second = 400;  // the download stays close ahead of playback
    server_ = std::make_unique<WebServerFixture>(options);
    auto session = Open("hls/vod/index.m3u8", false);
    ASSERT_NE(session, nullptr);
    playlist_play(session->handle());
    ASSERT_TRUE(log_.WaitFor(EVENT_END_OF_MEDIA, 60s));
    EXPECT_EQ(CountEvents(log_, EVENT_OPEN_FAILED), 0u);
    const std::vector<std::string> requests = server_->AccessLog(6);
    for (const std::string name :
         {"index.m3u8", "seg000.ts", "seg001.ts", "seg002.ts", "seg003.ts", "seg004.ts"}) {
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                [&](const std::string& line) {
                                    return line.find("/" + name) != std::string::npos;
                                }),
                  1)
            << name << "\n"
            << ::testing::PrintToString(requests);
    }
}

TEST_F(PlaylistPlayerTest, OpeningInsideThePlaylistStartsInTheRightSegment) {
    const std::vector<std::string> expected = FfmpegFrameMd5s(MediaPath("hls/vod/index.m3u8"));
    auto session = Open("hls/vod/index.m3u8", true, 4.5);
    ASSERT_NE(session, nullptr);
    playlist_play(session->handle());
    ASSERT_TRUE(log_.WaitFor(EVENT_END_OF_MEDIA, 30s));
    // The first frame at or after 4.5 s (frame 113, 4.52 s), and every one after it.
    const int start = TailStart(expected, target_.Md5s());
    EXPECT_EQ(start, 113);
    EXPECT_EQ(target_.Md5s().size(), expected.size() - static_cast<size_t>(start));
}

// Resuming inside the playlist downloads from the segment it resumes in: the first segment
// asked for is that one, not the playlist's first.
TEST_F(PlaylistPlayerTest, OpeningInsideThePlaylistDownloadsFromThere) {
    WebServerOptions options;
    options.document_root = root_;
    options.kbytes_per_second = 100;
    server_ = std::make_unique<WebServerFixture>(options);
    auto session = Open("hls/vod/index.m3u8", true, 7.0);
    ASSERT_NE(session, nullptr);
    playlist_play(session->handle());
    ASSERT_TRUE(log_.WaitFor(EVENT_END_OF_MEDIA, 30s));
    std::vector<std::string> segments;
    for (const std::string& line : server_->AccessLog(3)) {
        if (line.find(".ts ") != std::string::npos) {
            segments.push_back(line);
        }
    }
    ASSERT_FALSE(segments.empty());
    EXPECT_NE(segments.front().find("/seg003.ts "), std::string::npos)
        << ::testing::PrintToString(segments);
}

TEST_F(PlaylistPlayerTest, AMissingMiddleSegmentIsPassedOver) {
    TempDir served("vexa-plplayer-root");
    fs::copy(MediaPath("hls/vod"), served.path() + "/vod");
    fs::remove(served.path() + "/vod/seg002.ts");
    root_ = served.path();
    const std::vector<std::string> whole = FfmpegFrameMd5s(MediaPath("hls/vod/index.m3u8"));
    std::vector<std::string> expected(whole.begin(), whole.begin() + 100);  // segments 0, 1
    expected.insert(expected.end(), whole.begin() + 150, whole.end());      // segments 3, 4

    auto session = Open("vod/index.m3u8", true);
    ASSERT_NE(session, nullptr);
    playlist_play(session->handle());
    ASSERT_TRUE(log_.WaitFor(EVENT_END_OF_MEDIA, 60s));
    EXPECT_EQ(CountEvents(log_, EVENT_OPEN_FAILED), 0u);
    EXPECT_EQ(target_.Md5s(), expected);
}

// A playlist of a good segment, `failing` segments of 2 s named `prefix`N.ts that the server
// does not give, and a good last segment.
std::string PlaylistWithGap(int failing, const std::string& prefix) {
    std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nvod/seg000.ts\n";
    for (int i = 0; i < failing; ++i) {
        text += "#EXTINF:2.0,\n" + prefix + std::to_string(i) + ".ts\n";
    }
    return text + "#EXTINF:2.0,\nvod/seg004.ts\n#EXT-X-ENDLIST\n";
}

// Segments that fail are passed over while their run stays within a minute, and a longer run
// ends the playlist with EVENT_OPEN_FAILED: missing ones (404), and ones whose server accepts
// and never answers, whose every try costs the I/O time-out (300 ms here).
TEST_F(PlaylistPlayerTest, FailedSegmentsArePassedOverForAMinuteAtMost) {
    ScriptedHttpServer silent;
    silent.SetHandler([](const ReceivedRequest&) {
        ScriptedReply reply{"HTTP/1.1 200 OK\r\n\r\n"};
        reply.stall_after = 0;
        return reply;
    });
    struct Case {
        bool silent;
        int failing;
        bool plays_to_the_end;
    };
    // 58 s and 62 s of failures; 4 s of silent ones are passed over too.
    for (const Case c : {Case{false, 29, true}, Case{false, 31, false}, Case{true, 2, true},
                         Case{true, 31, false}}) {
        SCOPED_TRACE(std::string(c.silent ? "silent " : "missing ") + std::to_string(c.failing));
        TempDir served("vexa-plplayer-root");
        fs::copy(MediaPath("hls/vod"), served.path() + "/vod");
        served.WriteFile("gap.m3u8",
                         PlaylistWithGap(c.failing, c.silent ? silent.Url("/s") : "vod/missing"));
        root_ = served.path();
        server_.reset();
        EventLog log;
        RecordingTarget target(&log);
        TempDir cache("vexa-plplayer");
        RefPtr<VPlaylistCatchManager> manager(new VPlaylistCatchManager);
        manager->SetIoTimeout(300);
        PlaylistOpenOptions open;
        open.settings = TestSettings();
        open.settings.unpaced = true;
        open.cache_dir = cache.path();
        PlaylistHandle* handle = playlist_open(manager.get(), Url("/gap.m3u8").c_str(), 0,
                                               PLAYLIST_MODE_NORMAL, &target, open);
        ASSERT_NE(handle, nullptr);
        playlist_play(handle);
        const int32_t outcome = c.plays_to_the_end ? EVENT_END_OF_MEDIA : EVENT_OPEN_FAILED;
        EXPECT_TRUE(log.WaitFor(outcome, 60s));
        EXPECT_EQ(CountEvents(log, EVENT_END_OF_MEDIA), c.plays_to_the_end ? 1u : 0u);
        EXPECT_EQ(CountEvents(log, EVENT_OPEN_FAILED), c.plays_to_the_end ? 0u : 1u);
        // The first segment's 50 frames, and the last one's only when the run was short.
        const size_t frames = c.plays_to_the_end ? 100u : 50u;
        EXPECT_TRUE(target.WaitForFrames(frames, 30s));
        EXPECT_EQ(target.Md5s().size(), frames);
        playlist_close(handle);
        manager->StopAll();
    }
}

// Segments that vanish from the server while the playlist plays are passed over: the
// playlist ends with 304 after the whole segments that were there, and closing returns.
TEST_F(PlaylistPlayerTest, SegmentsThatVanishMidPlayArePassedOver) {
    TempDir served("vexa-plplayer-root");
    fs::copy(MediaPath("hls/vod"), served.path() + "/vod");
    WebServerOptions options;
    options.document_root = served.path();
    options.kbytes_per_second = 200;  // about a second per segment
    server_ = std::make_unique<WebServerFixture>(options);
    const std::vector<std::string> whole = FfmpegFrameMd5s(MediaPath("hls/vod/index.m3u8"));

    auto session = Open("vod/index.m3u8", true);
    ASSERT_NE(session, nullptr);
    playlist_play(session->handle());
    ASSERT_TRUE(log_.WaitFor(EVENT_PLAYING, 20s));
    fs::remove(served.path() + "/vod/seg003.ts");
    fs::remove(served.path() + "/vod/seg004.ts");
    ASSERT_TRUE(log_.WaitFor(EVENT_END_OF_MEDIA, 60s));
    EXPECT_EQ(CountEvents(log_, EVENT_OPEN_FAILED), 0u);

    // What played is whole segments of the playlist, in order, without the vanished ones.
    const std::vector<std::string> shown = target_.Md5s();
    ASSERT_EQ(shown.size() % 50, 0u);
    EXPECT_GE(shown.size(), 50u);
    EXPECT_LT(shown.size(), whole.size());
    long previous = -1;
    for (size_t chunk = 0; chunk < shown.size(); chunk += 50) {
        const auto at =
            std::search(whole.begin(), whole.end(), shown.begin() + static_cast<long>(chunk),
                        shown.begin() + static_cast<long>(chunk + 50));
        ASSERT_NE(at, whole.end()) << "frames " << chunk << " are no segment's";
        const long segment = (at - whole.begin()) / 50;
        EXPECT_GT(segment, previous);
        previous = segment;
    }
    const auto closing = std::chrono::steady_clock::now();
    session.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 20s);
}

// Closing while the control thread replaces the core for a seek into another segment
// waits for the replacement and returns, at every point of the switch.
TEST_F(PlaylistPlayerTest, ClosingDuringACoreSwitchReturns) {
    for (const auto delay : {0ms, 1ms, 5ms, 20ms, 60ms}) {
        SCOPED_TRACE(delay.count());
        EventLog log;
        RecordingTarget target(&log);
        PlaylistSessionOptions options = UnpacedSession(Url("/hls/vod/index.m3u8"), cache_.path());
        options.open.settings.unpaced = false;
        auto session = PlaylistSession::Open(options, &target);
        ASSERT_NE(session, nullptr);
        playlist_play(session->handle());
        ASSERT_TRUE(log.WaitFor(EVENT_PLAYING, 10s));
        ASSERT_TRUE(log.WaitFor(EVENT_DOWNLOAD_PERCENT, 20s, 100));
        playlist_seek(session->handle(), 7.0);
        // The stimulus: the close lands at another point of the switch each time.
        std::this_thread::sleep_for(delay);
        auto closed = std::async(std::launch::async, [&session] { session.reset(); });
        ASSERT_EQ(closed.wait_for(20s), std::future_status::ready);
    }
}

// A fully cached playlist seeks into another segment with the network off.
TEST_F(PlaylistPlayerTest, CachedPlaylistSeeksWithTheNetworkOff) {
    const std::vector<std::string> expected = FfmpegFrameMd5s(MediaPath("hls/vod/index.m3u8"));
    {
        auto session = Open("hls/vod/index.m3u8", true);
        ASSERT_NE(session, nullptr);
        playlist_play(session->handle());
        ASSERT_TRUE(log_.WaitFor(EVENT_DOWNLOAD_PERCENT, 30s, 100));
        ASSERT_TRUE(log_.WaitFor(EVENT_END_OF_MEDIA, 30s));
    }
    const std::string url = server_->Url("/hls/vod/index.m3u8");
    server_.reset();

    EventLog offline_log;
    const int start =
        PlayThenSeek(UnpacedSession(url, cache_.path(), true), 7.0, expected, &offline_log);
    EXPECT_EQ(start, 175);
    EXPECT_EQ(CountEvents(offline_log, EVENT_OPEN_FAILED), 0u);
}

// An early preparation that finishes after the reader has moved on leaves a pending
// segment behind the current one; the successor is still the segment ahead.
TEST_F(PlaylistPlayerTest, TheNextSegmentIsNeverOneAlreadyPassed) {
    SegmentInfo segment;
    RefPtr<CPlaylistPlayer> player = PlayerOnFirstSegment(&segment);
    ASSERT_TRUE(player);
    SourceOpenResult opened;
    ASSERT_EQ(player->NextSegmentUrl(&segment), 1);
    ASSERT_EQ(player->SourceOpen(segment.url, &opened), 1);
    ASSERT_EQ(player->CurrentIndex(), 1);

    ASSERT_EQ(player->PrepareSegment(0, nullptr, nullptr, 0, 0), 1);  // the late preparation
    ASSERT_EQ(player->NextSegmentUrl(&segment), 1);
    SegmentInfo third;
    ASSERT_EQ(player->GetSegment(2, &third), 1);
    EXPECT_STREQ(segment.url, third.url);
    player->StopReading();
    player->ClosePlaylist();
}

// The core's stream goes on into the next segment: the playlist's position is still where
// the core plays, not the start of the segment it now reads.
TEST_F(PlaylistPlayerTest, RunningOnIntoTheNextSegmentKeepsThePosition) {
    SegmentInfo segment;
    RefPtr<CPlaylistPlayer> player = PlayerOnFirstSegment(&segment);
    ASSERT_TRUE(player);
    player->SetLocalPosition(1500);
    std::vector<uint8_t> buffer(64 * 1024);
    while (player->CurrentIndex() == 0) {
        ASSERT_GT(player->SourceRead(buffer.data(), static_cast<int>(buffer.size())), 0);
    }
    EXPECT_EQ(player->GetPositionMs(), 1500);
    player->StopReading();
    player->ClosePlaylist();
}

// Subtitle texts with the steady-clock time each one was shown.
class TimedTexts : public SubtitleTarget {
public:
    void showSubtitle(const std::string& text, int) override {
        std::lock_guard<std::mutex> hold(lock_);
        shown_.push_back({text, std::chrono::steady_clock::now()});
        arrived_.notify_all();
    }
    // When `text` (a prefix of the shown text) appeared; nullopt after the time-out.
    std::optional<std::chrono::steady_clock::time_point> WaitFor(
        const std::string& text, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> hold(lock_);
        std::optional<std::chrono::steady_clock::time_point> when;
        arrived_.wait_for(hold, timeout, [&] {
            for (const auto& [shown, at] : shown_) {
                if (shown.starts_with(text)) {
                    when = at;
                }
            }
            return when.has_value();
        });
        return when;
    }

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>>
        shown_;  // guarded by lock_
};

// Plays the HLS playlist at its pace with a side subtitle file of two entries: "first" at
// 0.5 s, then `text` at `seconds` for a second; returns once "first" has shown (null, after
// a failure, when it did not).
std::unique_ptr<PlaylistSession> PlaylistPlayerTest::PlayWithSideSubtitles(int seconds,
                                                                           const std::string& text,
                                                                           TimedTexts* texts) {
    char entry[128];
    std::snprintf(entry, sizeof entry, "2\n00:00:%02d,000 --> 00:00:%02d,000\n%s\n\n", seconds,
                  seconds + 1, text.c_str());
    const std::string srt = cache_.WriteFile(
        "subs.srt", "1\n00:00:00,500 --> 00:00:01,000\nfirst\n\n" + std::string(entry));
    PlaylistSessionOptions options = UnpacedSession(Url("/hls/vod/index.m3u8"), cache_.path());
    options.open.settings.unpaced = false;
    options.open.settings.subtitle_target = texts;
    options.open.subtitle_path = srt;
    auto session = PlaylistSession::Open(options, &target_);
    if (session == nullptr) {
        ADD_FAILURE() << "the playlist does not open";
        return nullptr;
    }
    playlist_play(session->handle());
    if (!texts->WaitFor("first", 5s)) {
        ADD_FAILURE() << "the first entry did not show";
        return nullptr;
    }
    return session;
}

TEST_F(PlaylistPlayerTest, SideSubtitlesFollowThePlaylistTimelineAcrossASeek) {
    TimedTexts texts;
    auto session = PlayWithSideSubtitles(7, "seven seconds in", &texts);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(log_.WaitFor(EVENT_DOWNLOAD_PERCENT, 10s, 100));

    // A new core opens at 6.5 s with a clock of its own; the entry at 7 s follows the
    // playlist's time, half a second after the seek (not 7 s into the new core's stream).
    const auto seek_start = std::chrono::steady_clock::now();
    playlist_seek(session->handle(), 6.5);
    ASSERT_TRUE(log_.WaitFor(EVENT_SEEK_DONE, 10s, 0));
    const auto seek_done = std::chrono::steady_clock::now();
    const auto shown = texts.WaitFor("seven seconds in", 5s);
    ASSERT_TRUE(shown.has_value());
    EXPECT_GT(*shown, seek_start);
    EXPECT_LT(*shown - seek_done, 2s);
}

TEST_F(PlaylistPlayerTest, SideSubtitlesStandStillWhileThePlaylistIsPaused) {
    TimedTexts texts;
    auto session = PlayWithSideSubtitles(2, "two seconds in", &texts);
    ASSERT_NE(session, nullptr);

    // Paused about 1.4 s before the second entry: held for longer than that, it stays unshown,
    // and comes once playback goes on.
    playlist_pause(session->handle());
    ASSERT_TRUE(log_.WaitFor(EVENT_PAUSED, 5s));
    EXPECT_FALSE(texts.WaitFor("two seconds in", 2500ms).has_value());
    const auto resumed = std::chrono::steady_clock::now();
    playlist_play(session->handle());
    const auto shown = texts.WaitFor("two seconds in", 5s);
    ASSERT_TRUE(shown.has_value());
    EXPECT_LT(*shown - resumed, 2500ms);
}

TEST_F(PlaylistPlayerTest, CachedPlaylistPlaysWithTheNetworkOff) {
    const std::vector<std::string> expected = FfmpegFrameMd5s(MediaPath("hls/vod/index.m3u8"));
    std::string url;
    {
        auto session = Open("hls/vod/index.m3u8", true);
        ASSERT_NE(session, nullptr);
        playlist_play(session->handle());
        ASSERT_TRUE(log_.WaitFor(EVENT_DOWNLOAD_PERCENT, 30s, 100));
        ASSERT_TRUE(log_.WaitFor(EVENT_END_OF_MEDIA, 30s));
    }
    url = server_->Url("/hls/vod/index.m3u8");
    server_.reset();  // nothing answers on that port any more

    EventLog offline_log;
    RecordingTarget offline(&offline_log);
    auto session = PlaylistSession::Open(UnpacedSession(url, cache_.path(), true), &offline);
    ASSERT_NE(session, nullptr);
    playlist_play(session->handle());
    ASSERT_TRUE(offline_log.WaitFor(EVENT_END_OF_MEDIA, 30s));
    EXPECT_EQ(offline.Md5s(), expected);
    EXPECT_EQ(CountEvents(offline_log, EVENT_OPEN_FAILED), 0u);
    // A segment that is all in the cache has no buffering level to show.
    EXPECT_EQ(CountEvents(offline_log, EVENT_BUFFERING), 0u);
}

TEST_F(PlaylistPlayerTest, PlaylistsThatCannotPlayGiveNoHandle) {
    TempDir served("vexa-plplayer-root");
    served.WriteFile("missing-segment.m3u8",
                     "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nnot-there.ts\n"
                     "#EXT-X-ENDLIST\n");
    served.WriteFile("garbage.m3u8", std::string(4096, 'x'));
    root_ = served.path();
    for (const char* path : {"missing-segment.m3u8", "garbage.m3u8", "no-such-playlist.m3u8"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Open(path, true), nullptr);
    }
    // Nothing cached and no network: nothing to play.
    EXPECT_EQ(Open("hls/vod/index.m3u8", true, 0, true), nullptr);
}

struct Keyframe {
    int64_t position = -1;  // byte position of its tag
    int frame = -1;         // number of video frames before it
    int target_frame = -1;  // the first video frame at or after the time asked for
};

// The last video keyframe at or before `seconds` of media time (the file's times begin at
// `start` seconds), as ffprobe reads the file.
Keyframe KeyframeAt(const std::string& path, double seconds, double start) {
    const ProcessResult result =
        RunProcess({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                    "packet=pts_time,pos,flags", "-of", "csv=p=0", path});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::istringstream lines(result.out);
    std::string line;
    Keyframe found;
    int frame = 0;
    while (std::getline(lines, line)) {
        double time = 0;
        long long pos = 0;
        char flags[8] = {};
        // NOLINTNEXTLINE(cert-err34-c): ffprobe's own numbers, which fit
        if (std::sscanf(line.c_str(), "%lf,%lld,%7s", &time, &pos, flags) == 3) {
            if (flags[0] == 'K' && time - start <= seconds + 1e-3) {
                found.position = pos;
                found.frame = frame;
            }
            if (found.target_frame < 0 && time - start >= seconds - 1e-3) {
                found.target_frame = frame;
            }
            ++frame;
        }
    }
    return found;
}

TEST(PlaylistSeekByUrlTest,
     SeekFarIntoAnUncachedFlvSegmentAsksForTheKeyframeBeforeAndShowsFromTheTarget) {
    TempDir served("vexa-plplayer-root");
    fs::copy(MediaPath("flv/long.flv"), served.path() + "/long.flv");
    served.WriteFile("long.m3u8",
                     "#EXTM3U\n#EXT-TAVO-SEEKMODE:vexahlv\n#EXT-X-TARGETDURATION:40\n"
                     "#EXTINF:40.0,\nlong.flv\n#EXT-X-ENDLIST\n");
    WebServerOptions server_options;
    server_options.kind = WebServerKind::kNginx;
    server_options.document_root = served.path();
    server_options.flv_start_offsets = true;
    server_options.kbytes_per_second = 250;  // 30 s in is minutes away
    WebServerFixture server(server_options);
    const std::vector<std::string> expected = FfmpegFrameMd5s(MediaPath("flv/long.flv"));
    // The keyframe index in the file's metadata counts from the first video time (0.023 s).
    const Keyframe keyframe = KeyframeAt(MediaPath("flv/long.flv"), 31.0, 0.023);
    ASSERT_GT(keyframe.position, 0);

    TempDir cache("vexa-plplayer");
    EventLog log;
    RecordingTarget target(&log);
    auto session =
        PlaylistSession::Open(UnpacedSession(server.Url("/long.m3u8"), cache.path()), &target);
    ASSERT_NE(session, nullptr);
    playlist_play(session->handle());
    ASSERT_TRUE(log.WaitFor(EVENT_PLAYING, 10s));

    playlist_seek(session->handle(), 31.0);
    ASSERT_TRUE(log.WaitFor(EVENT_SEEK_DONE, 20s, 0));
    EXPECT_GE(playlist_position(session->handle()), 31.0);
    EXPECT_LE(playlist_position(session->handle()), 40.0);
    const std::string request = "GET /long.flv?start=" + std::to_string(keyframe.position) + " ";
    bool asked = false;
    for (const std::string& line : server.AccessLog(3)) {
        asked = asked || line.find(request) != std::string::npos;
    }
    EXPECT_TRUE(asked) << request << "\n" << ::testing::PrintToString(server.AccessLog(3));

    ASSERT_TRUE(log.WaitFor(EVENT_END_OF_MEDIA, 60s));
    // Decoded from the keyframe at 30 s, shown from the first frame at 31 s on: ffmpeg's own
    // frames.
    EXPECT_GT(keyframe.target_frame, keyframe.frame);
    EXPECT_EQ(TailStart(expected, target.Md5s()), keyframe.target_frame);
    EXPECT_LE(playlist_position(session->handle()), 40.0);
}

// In seek-by-URL mode every segment is a stream of its own: three FLV segments play one
// after another, each on a new core, on one timeline; a seek lands in the last one.
TEST(PlaylistSeekByUrlTest, FlvSegmentsPlayInTurnAndASeekLandsInALaterOne) {
    WebServerOptions server_options;
    server_options.kind = WebServerKind::kNginx;
    server_options.document_root = MediaFolder();
    server_options.flv_start_offsets = true;
    WebServerFixture server(server_options);
    TempDir served("vexa-plplayer-root");
    std::string playlist = "#EXTM3U\n#EXT-TAVO-SEEKMODE:vexahlv\n#EXT-X-TARGETDURATION:4\n";
    std::vector<std::string> expected;
    for (const char* name : {"seg0.flv", "seg1.flv", "seg2.flv"}) {
        playlist += std::string("#EXTINF:4.0,\n") + server.Url("/flv/") + name + "\n";
        const std::vector<std::string> frames = FfmpegFrameMd5s(MediaPath("flv/") + name);
        expected.insert(expected.end(), frames.begin(), frames.end());
    }
    const std::string playlist_path = served.WriteFile("flv.m3u8", playlist + "#EXT-X-ENDLIST\n");

    // A local playlist keeps its cache in its own folder: the second session below seeks
    // in what the first one cached.
    {
        EventLog log;
        RecordingTarget target(&log);
        auto session = PlaylistSession::Open(UnpacedSession(playlist_path, served.path()), &target);
        ASSERT_NE(session, nullptr);
        playlist_play(session->handle());
        ASSERT_TRUE(log.WaitFor(EVENT_END_OF_MEDIA, 60s));
        EXPECT_EQ(target.Md5s(), expected);
        EXPECT_EQ(CountEvents(log, EVENT_OPENING), 1u);
        EXPECT_EQ(playlist_duration(session->handle()), 12.0);
        EXPECT_EQ(playlist_position(session->handle()), 12.0);
    }

    EventLog log;
    const int start =
        PlayThenSeek(UnpacedSession(playlist_path, served.path()), 9.0, expected, &log);
    // Segment 2 begins at 8 s and has a keyframe every second: the new core seeks to the
    // one at 9 s and shows from there (frame 25 of that segment).
    EXPECT_EQ(start, 225);
}

}  // namespace
}  // namespace vexa::test
