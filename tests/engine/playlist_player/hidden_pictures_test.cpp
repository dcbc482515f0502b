// Pictures off, as for a player in the background: the sound and the position go on while no
// frame reaches the target, in a single file and in a playlist (also across the new core of a
// discontinuity, and after a seek made while hidden); back on, the pictures come again from
// the first keyframe at or after the position, frame for frame as ffmpeg decodes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "engine/player/media_control.h"
#include "platform/headless/capture_audio_output.h"
#include "tests/engine/player/player_fixtures.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_media.h"
#include "tests/support/web_server_fixture.h"

namespace vexa::test {
namespace {

using namespace std::chrono_literals;

constexpr int kFps = 25;

// 12 s of a picture that differs in every frame, a tone, and a keyframe every second.
std::vector<std::string> ClipArgs() {
    // MPEG-4 part 2: its decoder shows a picture that refers to a picture it never had,
    // smeared, where H.264's holds pictures back until it meets a keyframe.
    return {"-f",   "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=12",
            "-f",   "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=12",
            "-c:v", "mpeg4", "-g", "25",
            "-c:a", "aac"};
}

struct HiddenCase {
    const char* name;
    bool own;          // the media made here from ClipArgs, else the tests' shared media
    const char* path;  // under the folder of the media
    int media_type;    // 0 single media, 1 playlist
    bool from_load;    // hidden before the media is loaded, not while it plays
    double seek_to;    // seconds; a seek made while hidden, 0 for none
    bool pause;        // paused and played again while hidden, as the media keys do
    double hide_for;   // media seconds played while hidden
    int gop;           // frames from one keyframe to the next
    // The frames are told apart by their MD5 (not so for smptebars, whose frames are alike).
    bool frames_differ;
};

void PrintTo(const HiddenCase& c, std::ostream* out) {
    *out << c.name;
}

class HiddenPictures : public ::testing::TestWithParam<HiddenCase> {
protected:
    double Position() { return control_->getCurrentPos(); }
    size_t Frames() { return target_.Md5s().size(); }
    size_t SoundBytes() {
        std::lock_guard<std::mutex> hold(sound_->lock);
        return sound_->pcm.size();
    }
    // Waits until `done`, asked again whenever the video thread draws or paces a picture.
    bool Within(std::chrono::seconds limit, const std::function<bool()>& done) {
        return target_.WaitUntil(done, limit);
    }

    TempDir root_{"vexa-hidden-media"};
    TempDir cache_{"vexa-hidden-cache"};
    EventLog log_;
    RecordingTarget target_{&log_};
    std::shared_ptr<CaptureAudioOutput::Shared> sound_ =
        std::make_shared<CaptureAudioOutput::Shared>();
    std::unique_ptr<MediaControl> control_;
};

TEST_P(HiddenPictures, TheSoundPlaysOnAndPicturesComeBackAtTheNextKeyframe) {
    const HiddenCase& c = GetParam();
    const std::string folder = c.own ? root_.path() : MediaFolder();
    if (c.own) {
        ASSERT_FALSE(MakeClip(folder, "clip.mkv", ClipArgs()).empty());
        ASSERT_EQ(
            RunProcess({"ffmpeg", "-v", "error", "-i", folder + "/clip.mkv", "-c", "copy",
                        // The decoder's set-up in the stream, as a transport stream carries it.
                        "-bsf:v", "dump_extra=freq=keyframe", "-f", "hls", "-hls_time", "2",
                        "-hls_playlist_type", "vod", "-hls_segment_filename",
                        folder + "/seg%03d.ts", folder + "/index.m3u8"})
                .exit_code,
            0);
    }
    const std::string file = folder + "/" + c.path;
    const std::vector<std::string> expected = FfmpegFrameMd5s(file);
    ASSERT_FALSE(expected.empty());
    WebServerOptions options;
    options.document_root = folder;
    WebServerFixture server(options);

    PlayerSettings settings = TestSettings();
    settings.video_waits = target_.VideoWaitHook();
    settings.audio_output =
        CaptureAudioOutput::FactoryInto(sound_, CaptureAudioOutput::Pace::kRealTime);
    control_ = std::make_unique<MediaControl>(&target_, settings, nullptr, cache_.path());
    if (c.from_load) {
        control_->setVideoHidden(true);
    }
    const std::string url = c.media_type == 0 ? file : server.Url(std::string("/") + c.path);
    ASSERT_TRUE(control_->LoadVideo(url.c_str(), nullptr, c.media_type, 0));
    if (!c.from_load) {
        ASSERT_TRUE(Within(20s, [&] { return Position() >= 1.0 && Frames() >= 10; }));
        control_->setVideoHidden(true);
    }
    // A picture already on its way when the pictures went off may still arrive.
    const double hidden_at = Position();
    ASSERT_TRUE(Within(10s, [&] { return Position() >= hidden_at + 0.3; }));
    const size_t frames_hidden = Frames();
    const size_t sound_hidden = SoundBytes();
    double from = Position();
    if (c.seek_to > 0) {
        control_->seekTo(c.seek_to);
        ASSERT_TRUE(Within(10s, [&] { return Position() >= c.seek_to; })) << Position();
        from = c.seek_to;
    }
    if (c.pause) {
        control_->pauseVideo();
        // The video thread alone moves the position of media with pictures: parked in its
        // paused wait, it holds the position until played again.
        ASSERT_TRUE(target_.WaitForVideoWait(VideoWait::kPaused, frames_hidden, 10s))
            << "the pictures-off video thread plays on while paused, at " << Position();
        const double paused_at = Position();
        control_->playVideo();
        from = paused_at;
    }
    ASSERT_TRUE(Within(20s, [&] { return Position() >= from + c.hide_for; }))
        << "the position stands at " << Position();
    EXPECT_EQ(Frames(), frames_hidden) << "frames reached the target while hidden";
    // Mono AAC, decoded to 4-byte samples at 44.1 kHz or more: most of the time hidden was heard.
    EXPECT_GT(SoundBytes() - sound_hidden, static_cast<size_t>(c.hide_for * 0.7 * 44100 * 4));

    const double shown_at = Position();
    control_->setVideoHidden(false);
    ASSERT_TRUE(target_.WaitForFrames(frames_hidden + 10, 10s))
        << "no pictures after showing at " << shown_at;
    if (!c.frames_differ) {
        return;
    }
    const std::vector<std::string> drawn = target_.Md5s();
    const auto first = std::find(expected.begin(), expected.end(), drawn[frames_hidden]);
    ASSERT_NE(first, expected.end()) << "a picture ffmpeg does not decode: smeared";
    const long index = first - expected.begin();
    EXPECT_EQ(index % c.gop, 0) << "frame " << index << " is no keyframe";
    const double time = static_cast<double>(index) / kFps;
    EXPECT_GE(time, shown_at - 0.2) << "a picture from before showing";
    EXPECT_LE(time, shown_at + static_cast<double>(c.gop) / kFps + 0.3);
    // From there on frame for frame, nothing from before the pictures went off.
    ASSERT_LE(static_cast<size_t>(index) + 10, expected.size());
    EXPECT_TRUE(std::equal(drawn.begin() + static_cast<long>(frames_hidden),
                           drawn.begin() + static_cast<long>(frames_hidden) + 10, first));
    control_->CloseVideo();
}

INSTANTIATE_TEST_SUITE_P(
    Media, HiddenPictures,
    ::testing::Values(
        HiddenCase{"file", true, "clip.mkv", 0, false, 0, false, 2.0, 25, true},
        HiddenCase{"file_seek_while_hidden", true, "clip.mkv", 0, false, 7.0, false, 1.0, 25, true},
        HiddenCase{"playlist", true, "index.m3u8", 1, false, 0, false, 2.0, 25, true},
        HiddenCase{"playlist_paused_while_hidden", true, "index.m3u8", 1, false, 0, true, 2.0, 25,
                   true},
        HiddenCase{"playlist_hidden_from_load", true, "index.m3u8", 1, true, 0, false, 2.0, 25,
                   true},
        // Hidden from 1 s to past 5 s: the second stream's core opens with the pictures off.
        HiddenCase{"playlist_new_core", false, "hls/discontinuity/index.m3u8", 1, false, 0, false,
                   4.0, 50, false}),
    [](const ::testing::TestParamInfo<HiddenCase>& param) {
        return std::string(param.param.name);
    });

}  // namespace
}  // namespace vexa::test
