// The surface as a player screen uses it: LoadVideo opens single media or a playlist
// through the control functions, frames reach the off-screen view, each drawn when the surface
// says it is ready and none late, and CloseVideo frees a decoder that waits on a full ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/surface/gl_view_controller.h"
#include "platform/egl/egl_surfaceless_provider.h"
#include "platform/headless/capture_audio_output.h"
#include "tests/engine/player/player_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_media.h"
#include "tests/support/web_server_fixture.h"

namespace vexa::test {
namespace {

using namespace std::chrono_literals;

class Events : public SurfaceDelegate {
public:
    void notify(int32_t code, int64_t arg) override { log.Add(code, arg); }
    EventLog log;
};

struct Load {
    const char* name;
    int media_type;
    double duration;
    int width;
    int height;
};

// Opens through the surface, draws for half a second, then stops drawing so the decoder
// fills the ring, and closes: CloseVideo must free a video thread that waits on the ring.
void PlayThenCloseWithAFullRing(const Load& load, const std::string& url,
                                const std::string& cache_dir) {
    SCOPED_TRACE(load.name);
    std::string error;
    auto provider = EglSurfacelessProvider::Create(64, 48, &error);
    ASSERT_NE(provider, nullptr) << error;
    PlayerSettings settings = TestSettings();
    settings.audio_output = [] {
        return std::make_unique<CaptureAudioOutput>(CaptureAudioOutput::Pace::kRealTime, false);
    };
    GLViewController surface(provider.get(), settings, nullptr, cache_dir);
    Events events;
    surface.setNotifyDelegate(&events);
    ASSERT_TRUE(surface.loadView());

    EXPECT_FALSE(surface.LoadVideo((cache_dir + "/none").c_str(), nullptr, load.media_type, 0));
    EXPECT_EQ(surface.getDuration(), 0);

    ASSERT_TRUE(surface.LoadVideo(url.c_str(), nullptr, load.media_type, 0));
    EXPECT_NEAR(surface.getDuration(), load.duration, 0.1);
    ASSERT_TRUE(events.log.WaitFor(EVENT_PLAYING, 10s));
    int width = 0;
    int height = 0;
    surface.videoSize(&width, &height);
    EXPECT_EQ(width, load.width);
    EXPECT_EQ(height, load.height);
    EXPECT_EQ(surface.sampleAspect(), 1.0);

    int drawn = 0;
    for (int i = 0; i < 30; ++i) {
        drawn += surface.drawFrame() ? 1 : 0;
        std::this_thread::sleep_for(16ms);
    }
    EXPECT_GT(drawn, 5);
    EXPECT_GT(surface.getCurrentPos(), 0.2);
    for (int i = 0; i < 100 && surface.queued_frames() < 1; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(surface.queued_frames(), 1);
    const auto closing = std::chrono::steady_clock::now();
    surface.CloseVideo();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 5s);
    EXPECT_EQ(surface.getDuration(), 0);
    EXPECT_EQ(surface.getCurrentPos(), 0);
}

// One case per test: Mesa's software rasteriser keeps threads across contexts whose
// locking ThreadSanitizer cannot see, so a second context in one process reads as a race.
TEST(SurfaceMedia, SingleMediaDrawsAndClosesWithAFullRing) {
    TempDir dir("surface-media");
    const std::string clip =
        MakeClip(dir.path(), "clip.mp4",
                 {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi",
                  "-i", "sine=duration=2", "-c:v", "libx264", "-c:a", "aac"});
    ASSERT_FALSE(clip.empty());
    PlayThenCloseWithAFullRing({"single media", 0, 2.0, 160, 120}, clip, dir.path());
}

TEST(SurfaceMedia, PlaylistDrawsAndClosesWithAFullRing) {
    TempDir dir("surface-media");
    WebServerOptions options;
    options.document_root = MediaFolder();
    WebServerFixture server(options);
    PlayThenCloseWithAFullRing({"playlist", 1, 10.0, 320, 240}, server.Url("/hls/vod/index.m3u8"),
                               dir.path());
}

// Tells the drawing thread of each uploaded frame, as a window's loop is woken.
class Wakes : public SurfaceDelegate {
public:
    void notify(int32_t code, int64_t arg) override { log.Add(code, arg); }
    void frameReady() override {
        std::lock_guard<std::mutex> hold(lock);
        ++ready;
        readyAt.push_back(std::chrono::steady_clock::now());
        changed.notify_all();
    }
    EventLog log;
    std::mutex lock;
    std::condition_variable changed;
    int ready = 0;  // guarded by lock
    // When the engine said each picture was due, on its own thread; guarded by lock.
    std::vector<std::chrono::steady_clock::time_point> readyAt;
};

// Drawn as soon as the surface says so, every picture of a 10 fps clip is shown, none later
// than one frame's time after the clock said it was due: the time on the wall at which the
// engine announced each, less its time stamp, never exceeds that of the earliest by 100 ms.
// The announcement is timed where the engine makes it, so a test thread that a busy machine
// wakes late does not count as a late picture.
TEST(SurfaceMedia, EachPictureIsDrawnWhenReadyAndNoneLate) {
    TempDir dir("surface-pacing");
    const std::string clip = MakeClip(
        dir.path(), "clip.mp4",
        {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-c:v", "libx264"});
    ASSERT_FALSE(clip.empty());
    std::string error;
    auto provider = EglSurfacelessProvider::Create(160, 120, &error);
    ASSERT_NE(provider, nullptr) << error;
    GLViewController surface(provider.get(), TestSettings(), nullptr, dir.path());
    Wakes wakes;
    surface.setNotifyDelegate(&wakes);
    ASSERT_TRUE(surface.loadView());
    ASSERT_TRUE(surface.LoadVideo(clip.c_str(), nullptr, 0, 0));
    surface.playVideo();
    std::vector<double> offsets;  // wall seconds less the picture's time stamp
    const auto start = std::chrono::steady_clock::now();
    int seen = 0;
    while (offsets.size() < 20) {
        {
            std::unique_lock<std::mutex> hold(wakes.lock);
            if (!wakes.changed.wait_for(hold, 5s, [&] { return wakes.ready > seen; })) {
                break;
            }
            seen = wakes.ready;
        }
        while (surface.drawFrame()) {
            std::chrono::steady_clock::time_point announced;
            {
                std::lock_guard<std::mutex> hold(wakes.lock);
                ASSERT_LT(offsets.size(), wakes.readyAt.size()) << "a picture drawn unannounced";
                announced = wakes.readyAt[offsets.size()];
            }
            const std::chrono::duration<double> wall = announced - start;
            offsets.push_back(wall.count() - surface.shownFrameTime());
        }
    }
    surface.CloseVideo();
    surface.setNotifyDelegate(nullptr);
    ASSERT_EQ(offsets.size(), 20u);
    const double earliest = *std::min_element(offsets.begin(), offsets.end());
    int late = 0;
    for (double offset : offsets) {
        late += offset - earliest > 0.1 ? 1 : 0;
    }
    EXPECT_EQ(late, 0);
}

// The media opens while its view is still being made (a window set up for OpenGL): a media
// closed before the view came lets go at once, and the next one's first picture waits for the
// view and is then drawn in its colours.
TEST(SurfaceMedia, MediaOpenedBeforeItsViewShowsItsFirstPictureOnceTheViewIsMade) {
    TempDir dir("surface-early");
    const std::string clip = MakeClip(
        dir.path(), "red.mp4",
        {"-f", "lavfi", "-i", "color=c=red:size=64x48:rate=25:duration=2", "-c:v", "libx264"});
    ASSERT_FALSE(clip.empty());
    std::string error;
    auto provider = EglSurfacelessProvider::Create(64, 48, &error);
    ASSERT_NE(provider, nullptr) << error;
    GLViewController surface(provider.get(), TestSettings(), nullptr, dir.path());
    Wakes wakes;
    surface.setNotifyDelegate(&wakes);
    ASSERT_TRUE(surface.LoadVideo(clip.c_str(), nullptr, 0, 0));
    surface.CloseVideo();

    ASSERT_TRUE(surface.LoadVideo(clip.c_str(), nullptr, 0, 0));
    surface.playVideo();
    ASSERT_TRUE(surface.loadView());
    {
        std::unique_lock<std::mutex> hold(wakes.lock);
        ASSERT_TRUE(wakes.changed.wait_for(hold, 10s, [&] { return wakes.ready > 0; }));
    }
    ASSERT_TRUE(surface.drawFrame());
    const std::vector<uint8_t> pixels = provider->ReadPixels();
    const uint8_t* centre = pixels.data() + (24 * 64 + 32) * 4;
    EXPECT_NEAR(centre[0], 255, 12);
    EXPECT_NEAR(centre[1], 0, 12);
    EXPECT_NEAR(centre[2], 0, 12);
    surface.CloseVideo();
    surface.setNotifyDelegate(nullptr);
}

}  // namespace
}  // namespace vexa::test
