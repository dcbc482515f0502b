// What the player core draws into and reports to: the video surface controller in the
// app, a window or a recorder in tools and tests. The video thread calls the three frame
// operations; events arrive on any engine thread.
#pragma once

#include <cstdint>

class VideoTarget {
public:
    virtual ~VideoTarget() = default;

    virtual void notify(int32_t code, int64_t value) = 0;
    // Sets up drawing on the calling (video) thread for frames of `pixel_format` (an
    // AVPixelFormat number). Answers the thread's drawing context, or null.
    virtual void* initEGLOnThread(int pixel_format) = 0;
    // One decoded frame. For YUV, `planes` are Y, U, V; for packed RGB only the first is
    // used. `line_sizes` are FFmpeg's, padding included (negative: stored bottom-up).
    // `h_divisor`/`v_divisor` are the chroma divisors, or bytes per pixel and 1 for RGB.
    // `frame_time` is the frame's time stamp in seconds.
    virtual void drawVideoFrame(const uint8_t* const planes[3], int width, int height,
                                const int line_sizes[3], int h_divisor, int v_divisor,
                                double frame_time) = 0;
    virtual void ReleaseEGLOnThread(void* context) = 0;
};
