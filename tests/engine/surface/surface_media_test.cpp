// The surface as a player screen uses it: LoadVideo opens single media through the control
// functions, frames reach the off-screen view, and CloseVideo frees a decoder that waits on
// a full ring.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/surface/gl_view_controller.h"
#include "platform/egl/egl_surfaceless_provider.h"
#include "platform/headless/capture_audio_output.h"
#include "tests/engine/player/player_fixtures.h"
#include "tests/support/temp_dir.h"

namespace vexa::test {
namespace {

using namespace std::chrono_literals;

class Events : public SurfaceDelegate {
public:
    void notify(int32_t code, int64_t arg) override { log.Add(code, arg); }
    EventLog log;
};

TEST(SurfaceMedia, LoadVideoDrawsFramesAndCloseVideoReturnsWithAFullRing) {
    TempDir dir("surface-media");
    const std::string clip =
        MakeClip(dir.path(), "clip.mp4",
                 {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi",
                  "-i", "sine=duration=2", "-c:v", "libx264", "-c:a", "aac"});
    ASSERT_FALSE(clip.empty());
    std::string error;
    auto provider = EglSurfacelessProvider::Create(64, 48, &error);
    ASSERT_NE(provider, nullptr) << error;
    PlayerSettings settings = TestSettings();
    settings.audio_output = [] {
        return std::make_unique<CaptureAudioOutput>(CaptureAudioOutput::Pace::kRealTime, false);
    };
    GLViewController surface(provider.get(), settings);
    Events events;
    surface.setNotifyDelegate(&events);
    ASSERT_TRUE(surface.loadView());

    EXPECT_FALSE(surface.LoadVideo(clip.c_str(), nullptr, 1, 0)) << "playlists are not opened here";
    EXPECT_FALSE(surface.LoadVideo((dir.path() + "/none.mp4").c_str(), nullptr, 0, 0));
    EXPECT_EQ(surface.getDuration(), 0);

    ASSERT_TRUE(surface.LoadVideo(clip.c_str(), nullptr, 0, 0));
    EXPECT_NEAR(surface.getDuration(), 2.0, 0.1);
    int width = 0;
    int height = 0;
    surface.videoSize(&width, &height);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
    EXPECT_EQ(surface.sampleAspect(), 1.0);
    ASSERT_TRUE(events.log.WaitFor(EVENT_PLAYING, 5s));

    // Refresh for half a second; then stop refreshing so the decoder fills the ring.
    int drawn = 0;
    for (int i = 0; i < 30; ++i) {
        drawn += surface.drawFrame() ? 1 : 0;
        std::this_thread::sleep_for(16ms);
    }
    EXPECT_GT(drawn, 5);
    EXPECT_GT(surface.getCurrentPos(), 0.2);
    for (int i = 0; i < 100 && surface.queued_frames() < 2; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(surface.queued_frames(), 2);
    const auto closing = std::chrono::steady_clock::now();
    surface.CloseVideo();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 2s);
    EXPECT_EQ(surface.getDuration(), 0);
    EXPECT_EQ(surface.getCurrentPos(), 0);
}

}  // namespace
}  // namespace vexa::test
