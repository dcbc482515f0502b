// Playing at another rate than 1: media time runs that much faster or slower in wall time,
// the sound keeps its pitch, seeks land where asked, subtitles come at their media times, and
// back at rate 1 the sound is the decoder's own again.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/player/player_api.h"
#include "engine/subtitle/subtitle_display.h"
#include "platform/headless/capture_audio_output.h"
#include "tests/engine/player/player_fixtures.h"
#include "tests/support/temp_dir.h"

namespace vexa::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Every frame a reference frame, so a late picture is never skipped, and a key frame a
// second, so a seek to a whole second lands on one.
std::vector<std::string> Clip(int seconds, bool sound, const std::string& audio_codec = "aac") {
    const std::string length = std::to_string(seconds);
    std::vector<std::string> args = {"-f", "lavfi", "-i",
                                     "testsrc=size=160x120:rate=25:duration=" + length};
    if (sound) {
        args.insert(args.end(),
                    {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + length,
                     "-ac", "2", "-c:a", audio_codec});
    }
    args.insert(args.end(), {"-c:v", "libx264", "-bf", "0", "-g", "25", "-pix_fmt", "yuv420p"});
    return args;
}

PlayerSettings RealTime(std::shared_ptr<CaptureAudioOutput::Shared> sound =
                            std::make_shared<CaptureAudioOutput::Shared>()) {
    PlayerSettings settings = TestSettings();
    settings.audio_output =
        CaptureAudioOutput::FactoryInto(std::move(sound), CaptureAudioOutput::Pace::kRealTime);
    return settings;
}

struct DurationCase {
    const char* name;
    bool sound;
    double change_at;  // media seconds played at 1 before the rate becomes 2; 0: from the start
};

class PlayerRateDuration : public ::testing::TestWithParam<DurationCase> {};

// With sound the pictures follow the stretched sound's clock; without it the rate paces them
// directly. Either way ten seconds of media take five of wall time, also when the rate changes
// while playing (the rest then takes half its media time).
TEST_P(PlayerRateDuration, TenSecondsOfMediaPlayInFiveAtDoubleRate) {
    const DurationCase& c = GetParam();
    TempDir dir("player-rate");
    const std::string path = MakeClip(dir.path(), "ten.mkv", Clip(10, c.sound));
    ASSERT_FALSE(path.empty());
    EventLog events;
    EventSink sink = events.Sink();
    RecordingTarget target(&events);
    PlayerSettings settings = RealTime();
    settings.video_waits = target.VideoWaitHook();
    PlayerCore* core = player_open(path.c_str(), 0, nullptr, &target, &sink, nullptr, settings);
    ASSERT_NE(core, nullptr);
    double media_left = 10.0;
    auto from = Clock::now();
    if (c.change_at > 0) {
        player_play(core);
        ASSERT_TRUE(target.WaitUntil([&] { return player_position(core) >= c.change_at; }, 20s));
        media_left -= player_position(core);
        from = Clock::now();
        player_set_rate(core, 2.0);
    } else {
        player_set_rate(core, 2.0);
        player_play(core);
    }
    ASSERT_TRUE(events.WaitFor(EVENT_END_OF_MEDIA, 30s));
    const double took = SecondsSince(from);
    EXPECT_NEAR(player_position(core), 10.0, 0.2) << "positions are media times";
    EXPECT_EQ(player_rate(core), 2.0);
    player_close(core);
    EXPECT_NEAR(took, media_left / 2, media_left / 2 * 0.05);
}

INSTANTIATE_TEST_SUITE_P(Media, PlayerRateDuration,
                         ::testing::Values(DurationCase{"sound_and_pictures", true, 0},
                                           DurationCase{"pictures_only", false, 0},
                                           DurationCase{"changed_while_playing", true, 2.0}),
                         [](const ::testing::TestParamInfo<DurationCase>& param) {
                             return std::string(param.param.name);
                         });

struct ToneCase {
    const char* name;
    const char* codec;  // pcm_s16le decodes to packed s16, aac to planar float
    int channels;
    double rate;
};

class PlayerRateTone : public ::testing::TestWithParam<ToneCase> {};

// Stretched, not resampled: a 1 kHz tone is still 1 kHz, and lasts its length over the rate.
TEST_P(PlayerRateTone, TheStretchedSoundKeepsItsPitch) {
    const ToneCase& c = GetParam();
    TempDir dir("player-rate-tone");
    const std::string path =
        MakeClip(dir.path(), "tone.mkv",
                 {"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=4", "-ac",
                  std::to_string(c.channels), "-c:a", c.codec});
    ASSERT_FALSE(path.empty());
    EventLog events;
    EventSink sink = events.Sink();
    auto sound = std::make_shared<CaptureAudioOutput::Shared>();
    PlayerSettings settings = TestSettings();
    settings.unpaced = true;
    settings.audio_output = CaptureAudioOutput::FactoryInto(sound, CaptureAudioOutput::Pace::kFast);
    PlayerCore* core = player_open(path.c_str(), 0, nullptr, nullptr, &sink, nullptr, settings);
    ASSERT_NE(core, nullptr);
    player_set_rate(core, c.rate);
    player_play(core);
    ASSERT_TRUE(events.WaitFor(EVENT_END_OF_MEDIA, 30s));
    player_close(core);
    std::lock_guard<std::mutex> hold(sound->lock);
    const Tone tone = MeasureTone(sound->pcm, sound->format);
    EXPECT_NEAR(tone.frequency, 1000, 20);
    EXPECT_NEAR(tone.seconds, 4 / c.rate, 4 / c.rate * 0.03);
}

INSTANTIATE_TEST_SUITE_P(Rates, PlayerRateTone,
                         ::testing::Values(ToneCase{"s16_mono_at_1_5", "pcm_s16le", 1, 1.5},
                                           ToneCase{"float_stereo_at_0_5", "aac", 2, 0.5},
                                           ToneCase{"float_stereo_at_2", "aac", 2, 2.0}),
                         [](const ::testing::TestParamInfo<ToneCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(PlayerRate, RatesOutsideTheRangeAreClampedAndNonNumbersRefused) {
    TempDir dir("player-rate-range");
    const std::string path = MakeClip(dir.path(), "short.mkv", Clip(1, true));
    ASSERT_FALSE(path.empty());
    PlayerCore* core = player_open(path.c_str(), 0, nullptr, nullptr, nullptr, nullptr, RealTime());
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(player_rate(core), 1.0);
    const struct {
        double asked;
        double played;
    } cases[] = {{5.0, 2.0}, {1.25, 1.25}, {NAN, 1.25}, {INFINITY, 1.25}, {0.1, 0.5}, {-1, 0.5}};
    for (const auto& c : cases) {
        player_set_rate(core, c.asked);
        EXPECT_EQ(player_rate(core), c.played) << c.asked;
    }
    player_close(core);
}

// Back at rate 1 the stretcher is out of the way: the sound played after the switch is the
// decoder's, byte for byte, as it was before rates existed.
TEST(PlayerRate, BackAtOneTheSoundIsTheDecodersOwnAgain) {
    TempDir dir("player-rate-back");
    const std::string path = MakeClip(dir.path(), "back.mkv", Clip(4, true, "pcm_s16le"));
    ASSERT_FALSE(path.empty());
    EventLog events;
    EventSink sink = events.Sink();
    RecordingTarget target(&events);
    auto sound = std::make_shared<CaptureAudioOutput::Shared>();
    PlayerSettings settings = RealTime(sound);
    settings.video_waits = target.VideoWaitHook();
    PlayerCore* core = player_open(path.c_str(), 0, nullptr, &target, &sink, nullptr, settings);
    ASSERT_NE(core, nullptr);
    player_set_rate(core, 2.0);
    player_play(core);
    ASSERT_TRUE(target.WaitUntil([&] { return player_position(core) >= 1.0; }, 20s));
    player_set_rate(core, 1.0);
    ASSERT_TRUE(events.WaitFor(EVENT_END_OF_MEDIA, 30s));
    player_close(core);
    const std::string reference = FfmpegPcm(path, "s16le");
    constexpr size_t kTailBytes = 2 * 44100 * 2 * 2;  // the last two seconds
    std::lock_guard<std::mutex> hold(sound->lock);
    ASSERT_GT(sound->pcm.size(), kTailBytes);
    ASSERT_GT(reference.size(), kTailBytes);
    // Stretched sound is shorter than the media it covers.
    EXPECT_LT(sound->pcm.size(), reference.size());
    EXPECT_EQ(std::memcmp(sound->pcm.data() + sound->pcm.size() - kTailBytes,
                          reference.data() + reference.size() - kTailBytes, kTailBytes),
              0)
        << "the sound after the switch back differs from the decoder's";
}

// At 1.5 a seek shows the picture at its target, and every picture after it, as ffmpeg
// decodes them.
TEST(PlayerRate, SeeksLandWhereAsked) {
    TempDir dir("player-rate-seek");
    const std::string path = MakeClip(dir.path(), "seek.mkv", Clip(4, true));
    ASSERT_FALSE(path.empty());
    const std::vector<std::string> reference = FfmpegFrameMd5s(path);
    ASSERT_EQ(reference.size(), 100u);
    EventLog events;
    EventSink sink = events.Sink();
    RecordingTarget target(&events);
    PlayerCore* core = player_open(path.c_str(), 0, nullptr, &target, &sink, nullptr, RealTime());
    ASSERT_NE(core, nullptr);
    player_set_rate(core, 1.5);
    player_play(core);
    ASSERT_TRUE(target.WaitForFrames(3, 10s));
    player_seek(core, 2.0);
    ASSERT_TRUE(events.WaitFor(EVENT_SEEK_DONE, 5s));
    ASSERT_TRUE(events.WaitFor(EVENT_END_OF_MEDIA, 20s));
    EXPECT_NEAR(player_position(core), 4.0, 0.2);
    player_close(core);
    const std::vector<std::string> shown = target.Md5s();
    const std::vector<std::string> after_target(reference.begin() + 50, reference.end());
    ASSERT_GE(shown.size(), after_target.size());
    EXPECT_EQ(
        std::vector<std::string>(shown.end() - static_cast<long>(after_target.size()), shown.end()),
        after_target);
}

// Subtitle texts with the time since the start of playback and how long each is to show.
class TimedTexts : public SubtitleTarget {
public:
    explicit TimedTexts(Clock::time_point start) : start_(start) {}
    void showSubtitle(const std::string& text, int duration_ms) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (text != " ") {
            shown_.push_back({text, duration_ms, SecondsSince(start_)});
        }
    }
    struct Shown {
        std::string text;
        int duration_ms;
        double at;
    };
    std::vector<Shown> shown() const {
        std::lock_guard<std::mutex> hold(lock_);
        return shown_;
    }

private:
    const Clock::time_point start_;
    mutable std::mutex lock_;
    std::vector<Shown> shown_;  // guarded by lock_
};

class PlayerRateSubtitles : public ::testing::TestWithParam<bool /* embedded */> {};

// An entry from 4 s to 5 s of media shows two seconds into playback at 2, for half a second.
TEST_P(PlayerRateSubtitles, EntriesComeAtTheirMediaTimes) {
    const bool embedded = GetParam();
    TempDir dir("player-rate-subtitles");
    const std::string srt =
        dir.WriteFile("subs.srt", "1\n00:00:04,000 --> 00:00:05,000\nfour seconds in\n\n");
    std::vector<std::string> args = Clip(6, true);
    if (embedded) {
        args.insert(args.begin() + 8, {"-i", srt, "-map", "0", "-map", "1", "-map", "2"});
        args.insert(args.end(), {"-c:s", "srt"});
    }
    const std::string path = MakeClip(dir.path(), "subtitled.mkv", args);
    ASSERT_FALSE(path.empty());
    EventLog events;
    EventSink sink = events.Sink();
    PlayerSettings settings = RealTime();
    const auto opened = Clock::now();
    TimedTexts texts(opened);
    settings.subtitle_target = &texts;
    PlayerCore* core = player_open(path.c_str(), 0, embedded ? nullptr : srt.c_str(), nullptr,
                                   &sink, nullptr, settings);
    ASSERT_NE(core, nullptr);
    player_set_rate(core, 2.0);
    const double play_at = SecondsSince(opened);
    player_play(core);
    ASSERT_TRUE(events.WaitFor(EVENT_END_OF_MEDIA, 20s));
    player_close(core);
    const std::vector<TimedTexts::Shown> shown = texts.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.substr(0, 15), "four seconds in");
    EXPECT_EQ(shown[0].duration_ms, 500);
    // About two seconds into playback (four at rate 1).
    EXPECT_GT(shown[0].at - play_at, 1.8);
    EXPECT_LT(shown[0].at - play_at, 2.6);
}

INSTANTIATE_TEST_SUITE_P(Sources, PlayerRateSubtitles, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "embedded_stream" : "file");
                         });

}  // namespace
}  // namespace vexa::test
