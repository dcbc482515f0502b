/*
 * Hashes a picture's visible bytes with libavutil's MD5, row by row and plane after plane, so line
 * padding is left out. The digest is returned as 32 lower-case hex characters, or "" when the
 * format is unknown or the hasher cannot be allocated.
 */
#include "engine/player/frame_md5.h"

#include <cstdio>

extern "C" {
#include <libavutil/md5.h>
#include <libavutil/mem.h>
}

#include "engine/player/pixel_formats.h"

namespace {

int DivideUp(int value, int divisor) {
    return (value + divisor - 1) / divisor;
}

void HashPlane(AVMD5* md5, const uint8_t* plane, int line_size, int row_bytes, int rows) {
    for (int row = 0; row < rows; ++row) {
        av_md5_update(md5, plane + static_cast<ptrdiff_t>(row) * line_size,
                      static_cast<size_t>(row_bytes));
    }
}

}  // namespace

std::string frame_md5(int pixel_format, const uint8_t* const planes[3], int width, int height,
                      const int line_sizes[3]) {
    PlaneDivisors divisors;
    if (!pixel_format_divisors(pixel_format, &divisors)) {
        return "";
    }
    AVMD5* md5 = av_md5_alloc();
    if (md5 == nullptr) {
        return "";
    }
    av_md5_init(md5);
    if (pixel_format_is_yuv(pixel_format)) {
        HashPlane(md5, planes[0], line_sizes[0], width, height);
        // Chroma sizes round up: a 5 × 3 picture in 4:2:0 has 3 × 2 chroma planes.
        const int chroma_width = DivideUp(width, divisors.horizontal);
        const int chroma_height = DivideUp(height, divisors.vertical);
        HashPlane(md5, planes[1], line_sizes[1], chroma_width, chroma_height);
        HashPlane(md5, planes[2], line_sizes[2], chroma_width, chroma_height);
    } else {
        // For packed RGB the horizontal divisor is bytes per pixel, so a row of width 10 in RGB24
        // hashes 30 bytes.
        HashPlane(md5, planes[0], line_sizes[0], width * divisors.horizontal, height);
    }
    uint8_t digest[16];
    av_md5_final(md5, digest);
    av_free(md5);
    // One byte more than the hex text, for the terminator that each snprintf writes.
    char hex[33];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    }
    return std::string(hex, 32);
}
