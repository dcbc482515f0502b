// The surface draws known frames headless (EGL, Mesa's surfaceless platform) and the pixels
// read back have the expected colours, whatever the pixel format, line padding or row order;
// a picture at its own size keeps every pixel; the picture on screen can be drawn again while
// the next waits; its two-slot ring holds the decoder back and lets it go on close.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "engine/surface/gl_view_controller.h"
#include "platform/egl/egl_surfaceless_provider.h"

namespace {

using namespace std::chrono_literals;
using Rgb = std::array<int, 3>;

constexpr int kViewWidth = 64;
constexpr int kViewHeight = 48;
// Quadrants: top left, top right, bottom left, bottom right.
const Rgb kQuadrants[4] = {{230, 30, 30}, {30, 200, 40}, {40, 40, 220}, {235, 235, 235}};

Rgb ColourAt(int x, int y, int width, int height, const Rgb* quadrants) {
    return quadrants[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
}

// A frame in memory laid out as FFmpeg might hand it over.
struct Frame {
    int format = AV_PIX_FMT_YUV420P;
    int width = 0;
    int height = 0;
    int h_divisor = 2;
    int v_divisor = 2;
    std::vector<uint8_t> memory[3];
    size_t first_row[3] = {0, 0, 0};  // offset of the top row in memory
    int line_sizes[3] = {0, 0, 0};

    void Draw(GLViewController* surface) const {
        const uint8_t* planes[3] = {nullptr, nullptr, nullptr};
        for (int p = 0; p < 3; ++p) {
            planes[p] = memory[p].empty() ? nullptr : memory[p].data() + first_row[p];
        }
        surface->drawVideoFrame(planes, width, height, line_sizes, h_divisor, v_divisor, 0);
    }
};

uint8_t Clamp(double v) {
    return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 255));
}

// A YUV frame; each plane's line is `padding` bytes longer than needed and, when
// `bottom_up`, stored last row first with a negative line size.
Frame MakeYuv(int format, int width, int height, int h_div, int v_div, int padding, bool bottom_up,
              const Rgb* quadrants) {
    Frame frame;
    frame.format = format;
    frame.width = width;
    frame.height = height;
    frame.h_divisor = h_div;
    frame.v_divisor = v_div;
    for (int p = 0; p < 3; ++p) {
        const int w = p == 0 ? width : (width + h_div - 1) / h_div;
        const int h = p == 0 ? height : (height + v_div - 1) / v_div;
        const int line = w + padding * (p + 1);
        frame.memory[p].assign(static_cast<size_t>(line) * h, 0x55);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int sx = p == 0 ? x : x * h_div;
                const int sy = p == 0 ? y : y * v_div;
                const Rgb c = ColourAt(sx, sy, width, height, quadrants);
                const double luma = 16 + 0.257 * c[0] + 0.504 * c[1] + 0.098 * c[2];
                const double cb = 128 - 0.148 * c[0] - 0.291 * c[1] + 0.439 * c[2];
                const double cr = 128 + 0.439 * c[0] - 0.368 * c[1] - 0.071 * c[2];
                const int row = bottom_up ? h - 1 - y : y;
                frame.memory[p][static_cast<size_t>(row) * line + x] = Clamp(p == 0   ? luma
                                                                             : p == 1 ? cb
                                                                                      : cr);
            }
        }
        frame.line_sizes[p] = bottom_up ? -line : line;
        frame.first_row[p] = bottom_up ? static_cast<size_t>(line) * (h - 1) : 0;
    }
    return frame;
}

Frame MakeRgb(int format, int width, int height, int padding, const Rgb* quadrants) {
    Frame frame;
    frame.format = format;
    frame.width = width;
    frame.height = height;
    frame.h_divisor = format == AV_PIX_FMT_RGB24 ? 3 : 2;
    frame.v_divisor = 1;
    const int line = width * frame.h_divisor + padding;
    frame.memory[0].assign(static_cast<size_t>(line) * height, 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* out = frame.memory[0].data() + static_cast<size_t>(y) * line;
        for (int x = 0; x < width; ++x) {
            const Rgb c = ColourAt(x, y, width, height, quadrants);
            if (format == AV_PIX_FMT_RGB24) {
                out[3 * x] = static_cast<uint8_t>(c[0]);
                out[3 * x + 1] = static_cast<uint8_t>(c[1]);
                out[3 * x + 2] = static_cast<uint8_t>(c[2]);
                continue;
            }
            const int pixel = format == AV_PIX_FMT_RGB565LE
                                  ? ((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3)
                                  : ((c[0] >> 3) << 10) | ((c[1] >> 3) << 5) | (c[2] >> 3);
            out[2 * x] = static_cast<uint8_t>(pixel);
            out[2 * x + 1] = static_cast<uint8_t>(pixel >> 8);
        }
    }
    frame.line_sizes[0] = line;
    return frame;
}

// Counts the surface's frameReady calls, which come on the uploading thread.
class ReadyFrames : public SurfaceDelegate {
public:
    void notify(int32_t, int64_t) override {}
    void frameReady() override {
        std::lock_guard<std::mutex> hold(lock_);
        ++count_;
        changed_.notify_all();
    }
    bool WaitFor(int count) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, 10s, [&] { return count_ >= count; });
    }
    int count() {
        std::lock_guard<std::mutex> hold(lock_);
        return count_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int count_ = 0;  // guarded by lock_
};

class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeSurface();
        ASSERT_TRUE(surface_->loadView());
    }
    void MakeSurface() {
        std::string error;
        provider_ = EglSurfacelessProvider::Create(kViewWidth, kViewHeight, &error);
        ASSERT_NE(provider_, nullptr) << error;
        surface_ = std::make_unique<GLViewController>(provider_.get(), PlayerSettings{});
        surface_->setNotifyDelegate(&ready_);
    }
    void TearDown() override { surface_->setNotifyDelegate(nullptr); }

    // Draws the `count`-th frame once it has been uploaded, as a drawing thread told by
    // frameReady does.
    void DrawWhenReady(int count) {
        ASSERT_TRUE(ready_.WaitFor(count));
        ASSERT_TRUE(surface_->drawFrame());
    }

    // Plays the video thread's part for a list of frames, on a thread of its own.
    std::future<void> Upload(std::vector<Frame> frames) {
        return std::async(std::launch::async, [this, frames = std::move(frames)] {
            void* context = surface_->initEGLOnThread(frames.front().format);
            for (const Frame& frame : frames) {
                frame.Draw(surface_.get());
            }
            surface_->ReleaseEGLOnThread(context);
        });
    }

    void ExpectQuadrants(const Rgb* quadrants, const std::string& what) {
        const std::vector<uint8_t> pixels = provider_->ReadPixels();
        const int xs[2] = {kViewWidth / 4, kViewWidth * 3 / 4};
        const int ys[2] = {kViewHeight / 4, kViewHeight * 3 / 4};
        for (int q = 0; q < 4; ++q) {
            const int x = xs[q % 2];
            const int y = ys[q / 2];
            const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * kViewWidth + x) * 4;
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(p[c], quadrants[q][c], 12)
                    << what << ": quadrant " << q << " channel " << c;
            }
            EXPECT_EQ(p[3], 255);
        }
    }

    // Paints the view one colour, as a lost window would be.
    void Wipe() {
        glBindFramebuffer(GL_FRAMEBUFFER, provider_->DrawFramebuffer());
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    ReadyFrames ready_;
    std::unique_ptr<EglSurfacelessProvider> provider_;
    std::unique_ptr<GLViewController> surface_;
};

struct FrameCase {
    const char* name;
    Frame (*make)();
};

const FrameCase kFrames[] = {
    // Chroma lines not half the luma line, as FFmpeg pads each plane on its own.
    {"yuv420p_padded",
     [] { return MakeYuv(AV_PIX_FMT_YUV420P, 61, 47, 2, 2, 13, false, kQuadrants); }},
    {"yuv420p_bottom_up",
     [] { return MakeYuv(AV_PIX_FMT_YUV420P, 64, 48, 2, 2, 0, true, kQuadrants); }},
    {"yuv444p", [] { return MakeYuv(AV_PIX_FMT_YUV444P, 64, 48, 1, 1, 4, false, kQuadrants); }},
    {"yuv410p", [] { return MakeYuv(AV_PIX_FMT_YUV410P, 64, 48, 4, 4, 0, false, kQuadrants); }},
    {"rgb24_padded", [] { return MakeRgb(AV_PIX_FMT_RGB24, 63, 48, 5, kQuadrants); }},
    {"rgb565le", [] { return MakeRgb(AV_PIX_FMT_RGB565LE, 64, 48, 0, kQuadrants); }},
    {"rgb555le", [] { return MakeRgb(AV_PIX_FMT_RGB555LE, 64, 48, 8, kQuadrants); }},
};

class SurfaceFrames : public SurfaceTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(SurfaceFrames, DrawsTheFrameUprightInItsColours) {
    Upload({GetParam().make()}).get();
    ASSERT_EQ(surface_->queued_frames(), 1);
    ASSERT_TRUE(surface_->drawFrame());
    EXPECT_EQ(surface_->queued_frames(), 0);
    ExpectQuadrants(kQuadrants, GetParam().name);
    // Nothing new: the refresh leaves the picture alone.
    EXPECT_FALSE(surface_->drawFrame());
    EXPECT_EQ(provider_->presented_count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, SurfaceFrames, ::testing::ValuesIn(kFrames),
                         [](const ::testing::TestParamInfo<FrameCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(SurfaceTest, SmallerFrameAfterALargerOneFillsTheView) {
    const Rgb swapped[4] = {kQuadrants[3], kQuadrants[2], kQuadrants[1], kQuadrants[0]};
    auto uploaded = Upload({MakeYuv(AV_PIX_FMT_YUV420P, 100, 80, 2, 2, 28, false, kQuadrants),
                            MakeYuv(AV_PIX_FMT_YUV420P, 100, 80, 2, 2, 28, false, kQuadrants),
                            MakeYuv(AV_PIX_FMT_YUV420P, 40, 30, 2, 2, 24, false, swapped)});
    DrawWhenReady(1);
    ExpectQuadrants(kQuadrants, "large");
    DrawWhenReady(2);
    DrawWhenReady(3);
    uploaded.get();
    // The smaller frame reused the first slot's textures; only the coordinates changed.
    ExpectQuadrants(swapped, "small");
}

// Every luma value differs from its neighbours': drawn at the view's own size, no pixel may
// take anything of the next one's.
TEST_F(SurfaceTest, APictureAtItsOwnSizeKeepsEveryPixel) {
    Frame frame = MakeYuv(AV_PIX_FMT_YUV420P, kViewWidth, kViewHeight, 2, 2, 0, false, kQuadrants);
    for (int y = 0; y < kViewHeight; ++y) {
        for (int x = 0; x < kViewWidth; ++x) {
            frame.memory[0][static_cast<size_t>(y) * kViewWidth + x] =
                static_cast<uint8_t>((x + y) % 2 == 0 ? 16 + 3 * x : 235 - 2 * y);
        }
    }
    for (int p = 1; p < 3; ++p) {
        std::fill(frame.memory[p].begin(), frame.memory[p].end(), 128);
    }
    Upload({frame}).get();
    ASSERT_TRUE(surface_->drawFrame());
    const std::vector<uint8_t> pixels = provider_->ReadPixels();
    int wrong = 0;
    for (int y = 0; y < kViewHeight; ++y) {
        for (int x = 0; x < kViewWidth; ++x) {
            const int luma = frame.memory[0][static_cast<size_t>(y) * kViewWidth + x];
            const int grey = Clamp(1.16438 * (luma - 16));
            const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * kViewWidth + x) * 4;
            wrong += std::abs(p[1] - grey) > 2 ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << kViewWidth * kViewHeight << " pixels";
}

// The window lost its pixels (exposed, resized) while the next frame waits to be drawn: the
// picture on screen comes back, and the waiting one is drawn after it, each with its shader,
// also when the next media's frames have another pixel format.
TEST_F(SurfaceTest, ThePictureOnScreenIsDrawnAgainWhileTheNextWaits) {
    const Rgb swapped[4] = {kQuadrants[3], kQuadrants[2], kQuadrants[1], kQuadrants[0]};
    const Rgb turned[4] = {kQuadrants[1], kQuadrants[3], kQuadrants[0], kQuadrants[2]};
    EXPECT_FALSE(surface_->redrawFrame());
    auto yuv = Upload({MakeYuv(AV_PIX_FMT_YUV420P, 64, 48, 2, 2, 0, false, kQuadrants)});
    DrawWhenReady(1);
    yuv.get();
    auto rgb = Upload({MakeRgb(AV_PIX_FMT_RGB24, 64, 48, 5, swapped),
                       MakeRgb(AV_PIX_FMT_RGB24, 60, 48, 0, turned)});
    ASSERT_TRUE(ready_.WaitFor(2));
    Wipe();
    ASSERT_TRUE(surface_->redrawFrame());
    ExpectQuadrants(kQuadrants, "the YUV picture on screen, drawn again");
    ASSERT_TRUE(surface_->drawFrame());
    ExpectQuadrants(swapped, "the first RGB frame");
    // The second RGB frame goes into the slot the YUV frame had, whose textures are large
    // enough but of another format.
    DrawWhenReady(3);
    rgb.get();
    ExpectQuadrants(turned, "the second RGB frame");
    Wipe();
    ASSERT_TRUE(surface_->redrawFrame());
    ExpectQuadrants(turned, "the second RGB frame, drawn again");
}

// The view is made anew (its window changed) while a frame waits to be drawn: the frame is
// forgotten, and the decoder waiting behind it goes on.
TEST_F(SurfaceTest, AViewMadeAnewLetsAWaitingDecoderGoOn) {
    const Frame frame = MakeYuv(AV_PIX_FMT_YUV420P, 64, 48, 2, 2, 0, false, kQuadrants);
    auto uploaded = Upload({frame, frame});
    ASSERT_TRUE(ready_.WaitFor(1));
    ASSERT_TRUE(surface_->loadView());
    const bool went_on = ready_.WaitFor(2);
    if (!went_on) {
        surface_->CloseVideo();  // lets the decoder go, so the test ends
    }
    ASSERT_TRUE(went_on);
    EXPECT_EQ(uploaded.wait_for(2s), std::future_status::ready);
    ASSERT_TRUE(surface_->drawFrame());
    ExpectQuadrants(kQuadrants, "the frame after the new view");
}

TEST_F(SurfaceTest, FullRingHoldsTheDecoderUntilDrawnOrClosed) {
    const Frame frame = MakeYuv(AV_PIX_FMT_YUV420P, 64, 48, 2, 2, 0, false, kQuadrants);
    auto uploaded = Upload({frame, frame, frame});
    // One frame waits to be drawn; the next waits for it.
    ASSERT_TRUE(ready_.WaitFor(1));
    EXPECT_EQ(uploaded.wait_for(300ms), std::future_status::timeout);
    EXPECT_EQ(surface_->queued_frames(), 1);
    EXPECT_EQ(ready_.count(), 1);
    ASSERT_TRUE(surface_->drawFrame());
    // The second goes in beside the one on screen, the third waits again; closing lets it
    // return without uploading.
    ASSERT_TRUE(ready_.WaitFor(2));
    EXPECT_EQ(uploaded.wait_for(200ms), std::future_status::timeout);
    surface_->CloseVideo();
    EXPECT_EQ(uploaded.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(surface_->queued_frames(), 1);
    EXPECT_EQ(ready_.count(), 2);
}

// The media opens while its view is still being made.
class SurfaceBeforeView : public SurfaceTest {
protected:
    void SetUp() override { MakeSurface(); }
};

// Pictures were off while the view was made, so the video thread set up without waiting for
// it: once they are on again its next frame is drawn in its colours.
TEST_F(SurfaceBeforeView, PicturesTurnedOnOnceTheViewIsMadeAreDrawn) {
    const Frame frame = MakeYuv(AV_PIX_FMT_YUV420P, 64, 48, 2, 2, 0, false, kQuadrants);
    surface_->setVideoHidden(true);
    std::promise<void> set_up;
    std::promise<void> pictures_on;
    auto uploaded = std::async(std::launch::async, [&, frame] {
        void* context = surface_->initEGLOnThread(frame.format);
        set_up.set_value();
        pictures_on.get_future().wait();
        frame.Draw(surface_.get());
        surface_->ReleaseEGLOnThread(context);
    });
    set_up.get_future().wait();
    ASSERT_TRUE(surface_->loadView());
    surface_->setVideoHidden(false);
    pictures_on.set_value();
    DrawWhenReady(1);
    uploaded.get();
    ExpectQuadrants(kQuadrants, "the frame after pictures came back on");
}

// A frame decoded before the view exists waits for it, and is drawn in its colours once the
// view is made.
TEST_F(SurfaceBeforeView, AFrameDecodedBeforeTheViewIsDrawnOnceItIsMade) {
    auto uploaded = Upload({MakeYuv(AV_PIX_FMT_YUV420P, 64, 48, 2, 2, 0, false, kQuadrants)});
    ASSERT_TRUE(surface_->loadView());
    DrawWhenReady(1);
    uploaded.get();
    ExpectQuadrants(kQuadrants, "the frame decoded before the view");
}

// The media closes before its view was ever made (a window never shown): the decoder waiting
// for the view returns without uploading.
TEST_F(SurfaceBeforeView, ClosingBeforeTheViewLetsTheDecoderGo) {
    auto uploaded = Upload({MakeYuv(AV_PIX_FMT_YUV420P, 64, 48, 2, 2, 0, false, kQuadrants)});
    surface_->CloseVideo();
    EXPECT_EQ(uploaded.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(ready_.count(), 0);
}

}  // namespace
