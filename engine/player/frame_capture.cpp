/*
 * Converts a decoded frame to a tightly packed RGB 565 picture, and expands such a picture to
 * RGBA. frame_to_rgb565 checks the format through pixel_format_divisors. It sends the YUV formats
 * through a fixed-point BT.601 conversion that reads the chroma planes at the divisors' steps, and
 * repacks the three packed RGB formats pixel by pixel. rgb565_to_rgba then widens each channel for
 * the caller.
 */
#include "engine/player/frame_capture.h"

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "engine/player/pixel_formats.h"

namespace {

// Channels are clamped first because the YUV arithmetic can overshoot 0..255; white (255, 255,
// 255) packs to 0xFFFF.
uint16_t Pack565(int r, int g, int b) {
    r = std::clamp(r, 0, 255);
    g = std::clamp(g, 0, 255);
    b = std::clamp(b, 0, 255);
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

bool IsFullRange(int format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
           format == AV_PIX_FMT_YUVJ444P;
}

// BT.601 in 16.16 fixed point; limited range unless the format is a JPEG one.
void YuvTo565(const AVFrame* frame, const PlaneDivisors& d, uint16_t* out) {
    const bool full = IsFullRange(frame->format);
    for (int row = 0; row < frame->height; ++row) {
        // Input rows step by their linesize, while output rows are exactly width pixels with no
        // padding.
        const uint8_t* y_row = frame->data[0] + static_cast<ptrdiff_t>(row) * frame->linesize[0];
        // One chroma row serves d.vertical luma rows: with 4:2:0 (divisor 2), luma row 5 reads
        // chroma row 2.
        const uint8_t* u_row =
            frame->data[1] + static_cast<ptrdiff_t>(row / d.vertical) * frame->linesize[1];
        const uint8_t* v_row =
            frame->data[2] + static_cast<ptrdiff_t>(row / d.vertical) * frame->linesize[2];
        for (int col = 0; col < frame->width; ++col) {
            // Limited range stretches 16..235 to the full scale: y of 235 with zero chroma gives
            // (219 × 76309) >> 16 = 254.
            const int y = full ? y_row[col] * 65536 : (y_row[col] - 16) * 76309;
            const int u = u_row[col / d.horizontal] - 128;
            const int v = v_row[col / d.horizontal] - 128;
            int r = 0;
            int g = 0;
            int b = 0;
            if (full) {
                r = (y + 91881 * v) >> 16;
                g = (y - 22554 * u - 46802 * v) >> 16;
                b = (y + 116130 * u) >> 16;
            } else {
                r = (y + 104597 * v) >> 16;
                g = (y - 25675 * u - 53279 * v) >> 16;
                b = (y + 132201 * u) >> 16;
            }
            *out++ = Pack565(r, g, b);
        }
    }
}

}  // namespace

bool frame_to_rgb565(const AVFrame* frame, std::vector<uint16_t>* pixels) {
    PlaneDivisors divisors;
    if (frame == nullptr || frame->width <= 0 || frame->height <= 0 ||
        !pixel_format_divisors(frame->format, &divisors)) {
        return false;
    }
    // Sized for a tight width × height picture, whatever the frame's linesize.
    pixels->resize(static_cast<size_t>(frame->width) * frame->height);
    uint16_t* out = pixels->data();
    if (pixel_format_is_yuv(frame->format)) {
        YuvTo565(frame, divisors, out);
        return true;
    }
    for (int row = 0; row < frame->height; ++row) {
        const uint8_t* in = frame->data[0] + static_cast<ptrdiff_t>(row) * frame->linesize[0];
        for (int col = 0; col < frame->width; ++col) {
            switch (frame->format) {
                case AV_PIX_FMT_RGB24:
                    *out++ = Pack565(in[3 * col], in[3 * col + 1], in[3 * col + 2]);
                    break;
                case AV_PIX_FMT_RGB565LE:
                    *out++ = static_cast<uint16_t>(in[2 * col] | (in[2 * col + 1] << 8));
                    break;
                // Reached only by RGB555LE, because the divisors check admits no other packed
                // format. The top green bit is copied into the new low bit, so green 31 becomes
                // 63.
                default: {  // RGB 555: widen green to six bits
                    const int p = in[2 * col] | (in[2 * col + 1] << 8);
                    *out++ = static_cast<uint16_t>(((p & 0x7C00) << 1) | ((p & 0x03E0) << 1) |
                                                   ((p & 0x0200) >> 4) | (p & 0x001F));
                    break;
                }
            }
        }
    }
    return true;
}

void rgb565_to_rgba(const uint16_t* pixels, int count, uint8_t* rgba) {
    for (int i = 0; i < count; ++i) {
        // The shifts leave the low bits zero, so a 565 white comes out as 248, 252, 248 with alpha
        // 255.
        const uint16_t p = pixels[i];
        *rgba++ = static_cast<uint8_t>((p >> 11) << 3);
        *rgba++ = static_cast<uint8_t>(((p >> 5) & 0x3F) << 2);
        *rgba++ = static_cast<uint8_t>((p & 0x1F) << 3);
        *rgba++ = 255;
    }
}
