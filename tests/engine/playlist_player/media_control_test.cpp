// The surface's control methods: one object opens either family and sends every later call
// to the family it opened, and answers nothing while nothing is open.
#include "engine/player/media_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/engine/player/player_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_media.h"
#include "tests/support/web_server_fixture.h"

namespace vexa::test {
namespace {

using namespace std::chrono_literals;

PlayerSettings Unpaced() {
    PlayerSettings settings = TestSettings();
    settings.unpaced = true;
    return settings;
}

void ExpectNothingOpen(MediaControl& control) {
    EXPECT_EQ(control.getDuration(), 0);
    EXPECT_EQ(control.getCurrentPos(), 0);
    int width = -1;
    int height = -1;
    control.videoSize(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(control.sampleAspect(), 1.0);
    EXPECT_EQ(control.captureImage(), nullptr);
    control.playVideo();
    control.pauseVideo();
    control.seekTo(3);
}

TEST(MediaControlTest, AnswersNothingWhileNothingIsOpen) {
    TempDir cache("vexa-media-control");
    EventLog log;
    RecordingTarget target(&log);
    MediaControl control(&target, Unpaced(), nullptr, cache.path());
    ExpectNothingOpen(control);
    for (const int media_type : {0, 1}) {
        SCOPED_TRACE(media_type);
        EXPECT_FALSE(
            control.LoadVideo((cache.path() + "/missing.m3u8").c_str(), nullptr, media_type, 0));
        ExpectNothingOpen(control);
    }
    EXPECT_EQ(control.playbackRate(), 1.0f);
    EXPECT_EQ(control.audioTrack(), 1);
    EXPECT_TRUE(control.audioTracks().empty());
}

TEST(MediaControlTest, PlaysAPlaylistThenSingleMediaThroughOneControl) {
    WebServerOptions options;
    options.document_root = MediaFolder();
    WebServerFixture server(options);
    TempDir cache("vexa-media-control");
    EventLog log;
    RecordingTarget target(&log);
    MediaControl control(&target, Unpaced(), nullptr, cache.path());

    ASSERT_TRUE(control.LoadVideo(server.Url("/hls/vod/index.m3u8").c_str(), nullptr, 1, 0));
    EXPECT_EQ(control.getDuration(), 10.0);
    ASSERT_TRUE(log.WaitFor(EVENT_END_OF_MEDIA, 60s));
    int width = 0;
    int height = 0;
    control.videoSize(&width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    EXPECT_EQ(control.getCurrentPos(), 10.0);

    // The single-media core draws the clip's frames after the playlist's.
    const size_t expected =
        target.Md5s().size() + FfmpegFrameMd5s(MediaPath("mp4/clip.mp4")).size();
    ASSERT_TRUE(control.LoadVideo(MediaPath("mp4/clip.mp4").c_str(), nullptr, 0, 0));
    EXPECT_GT(control.getDuration(), 0);
    EXPECT_TRUE(target.WaitForFrames(expected, 60s));
    EXPECT_EQ(target.Md5s().size(), expected);
    control.CloseVideo();
    ExpectNothingOpen(control);
}

// Single media tells the target what its core reports beyond the final events only when
// asked, so a program can take the events of both families the same way.
TEST(MediaControlTest, SingleMediaReportsEveryEventWhenAsked) {
    for (const bool every : {false, true}) {
        SCOPED_TRACE(every);
        TempDir cache("vexa-media-control");
        EventLog log;
        RecordingTarget target(&log);
        MediaControl control(&target, Unpaced(), nullptr, cache.path());
        control.setEveryEvent(every);
        ASSERT_TRUE(control.LoadVideo(MediaPath("mp4/clip.mp4").c_str(), nullptr, 0, 0));
        ASSERT_TRUE(log.WaitFor(EVENT_END_OF_MEDIA, 60s));
        control.CloseVideo();
        EXPECT_EQ(log.WaitFor(EVENT_OPENING, 0s), every);
        EXPECT_EQ(log.WaitFor(EVENT_DURATION, 0s), every);
    }
}

// Pictures off in the settings hold from the first load on, for either family.
TEST(MediaControlTest, PicturesOffInTheSettingsHoldForWhatItLoads) {
    WebServerOptions options;
    options.document_root = MediaFolder();
    WebServerFixture server(options);
    for (const int media_type : {0, 1}) {
        SCOPED_TRACE(media_type);
        TempDir cache("vexa-media-control");
        EventLog log;
        RecordingTarget target(&log);
        PlayerSettings settings = Unpaced();
        settings.video_hidden = true;
        MediaControl control(&target, settings, nullptr, cache.path());
        const std::string url =
            media_type == 0 ? MediaPath("mp4/clip.mp4") : server.Url("/hls/vod/index.m3u8");
        ASSERT_TRUE(control.LoadVideo(url.c_str(), nullptr, media_type, 0));
        ASSERT_TRUE(log.WaitFor(EVENT_END_OF_MEDIA, 60s));
        control.CloseVideo();
        EXPECT_TRUE(target.Md5s().empty());
    }
}

// The rate is the control's: set while nothing is open, it holds for the media loaded next
// (5 s of it play in about 2.5).
TEST(MediaControlTest, ARateSetBeforeALoadHoldsForWhatItLoads) {
    TempDir cache("vexa-media-control");
    EventLog log;
    RecordingTarget target(&log);
    MediaControl control(&target, TestSettings(), nullptr, cache.path());
    control.setPlaybackRate(2.0);
    EXPECT_EQ(control.playbackRate(), 2.0);
    const auto loaded = std::chrono::steady_clock::now();
    ASSERT_TRUE(control.LoadVideo(MediaPath("mp4/clip.mp4").c_str(), nullptr, 0, 0));
    ASSERT_TRUE(log.WaitFor(EVENT_END_OF_MEDIA, 20s));
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - loaded).count();
    control.CloseVideo();
    EXPECT_GT(took, 2.0);
    EXPECT_LT(took, 3.5);
}

}  // namespace
}  // namespace vexa::test
