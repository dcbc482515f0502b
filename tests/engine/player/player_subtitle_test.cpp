// Subtitles reach the subtitle target in step with playback, from a separate file or from a
// text stream inside the media.
#include <gtest/gtest.h>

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

class Texts : public SubtitleTarget {
public:
    void showSubtitle(const std::string& text, int) override {
        std::lock_guard<std::mutex> hold(lock_);
        texts_.push_back(text);
    }
    std::vector<std::string> texts() const {
        std::lock_guard<std::mutex> hold(lock_);
        return texts_;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> texts_;  // guarded by lock_
};

const char kSubRip[] =
    "1\n00:00:00,300 --> 00:00:01,000\nhello vexa\n\n"
    "2\n00:00:01,200 --> 00:00:01,800\nsecond line\n\n";

class PlayerSubtitles : public ::testing::TestWithParam<bool /* embedded */> {};

TEST_P(PlayerSubtitles, TextsArriveDuringPlayback) {
    const bool embedded = GetParam();
    TempDir dir("player-subtitles");
    const std::string srt = dir.WriteFile("subs.srt", kSubRip);
    std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2",
                                     "-f", "lavfi", "-i", "sine=duration=2"};
    if (embedded) {
        args.insert(args.end(), {"-i", srt, "-map", "0", "-map", "1", "-map", "2", "-c:s", "srt"});
    }
    args.insert(args.end(), {"-c:v", "libx264", "-c:a", "aac"});
    const std::string clip = MakeClip(dir.path(), "clip.mkv", args);
    ASSERT_FALSE(clip.empty());

    Texts texts;
    EventLog events;
    EventSink sink = events.Sink();
    PlayerSettings settings = TestSettings();
    settings.subtitle_target = &texts;
    settings.audio_output = CaptureAudioOutput::FactoryInto(
        std::make_shared<CaptureAudioOutput::Shared>(), CaptureAudioOutput::Pace::kRealTime);
    PlayerCore* core = player_open(clip.c_str(), 0, embedded ? nullptr : srt.c_str(), nullptr,
                                   &sink, nullptr, settings);
    ASSERT_NE(core, nullptr);
    player_play(core);
    ASSERT_TRUE(events.WaitFor(EVENT_END_OF_MEDIA, 20s));
    player_close(core);
    const std::vector<std::string> shown = texts.texts();
    std::vector<std::string> lines;
    for (std::string text : shown) {
        // The file reader keeps an entry's line break; the stream reader does not.
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        if (text != " ") {
            lines.push_back(text);
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"hello vexa", "second line"}));
}

INSTANTIATE_TEST_SUITE_P(Sources, PlayerSubtitles, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "embedded_stream" : "file");
                         });

}  // namespace
}  // namespace vexa::test
