/*
 * Maps each format the surface shows to the divisors sent with its frames, and tells YUV formats
 * from packed RGB.
 */
#include "engine/player/pixel_formats.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

bool pixel_format_divisors(int pixel_format, PlaneDivisors* divisors) {
    switch (static_cast<AVPixelFormat>(pixel_format)) {
        // 4:2:0 halves chroma both ways, so a 1920 × 1080 picture has 960 × 540 chroma planes.
        case AV_PIX_FMT_YUV420P:
        case AV_PIX_FMT_YUVJ420P:
            *divisors = {2, 2};
            return true;
        case AV_PIX_FMT_YUV422P:
        case AV_PIX_FMT_YUVJ422P:
            *divisors = {2, 1};
            return true;
        case AV_PIX_FMT_YUV444P:
        case AV_PIX_FMT_YUVJ444P:
            *divisors = {1, 1};
            return true;
        case AV_PIX_FMT_YUV410P:
            *divisors = {4, 4};
            return true;
        case AV_PIX_FMT_YUV411P:
            *divisors = {4, 1};
            return true;
        // For packed RGB the horizontal divisor is bytes per pixel: 3 for RGB24, 2 for both 16-bit
        // formats.
        case AV_PIX_FMT_RGB24:
            *divisors = {3, 1};
            return true;
        case AV_PIX_FMT_RGB565LE:
        case AV_PIX_FMT_RGB555LE:
            *divisors = {2, 1};
            return true;
        default:
            return false;
    }
}

bool pixel_format_is_yuv(int pixel_format) {
    switch (static_cast<AVPixelFormat>(pixel_format)) {
        case AV_PIX_FMT_RGB24:
        case AV_PIX_FMT_RGB565LE:
        case AV_PIX_FMT_RGB555LE:
            return false;
        // Every other format, unsupported ones included, counts as YUV, so callers check
        // pixel_format_divisors first.
        default:
            return true;
    }
}
