// The pixel formats the surface can show, with the divisors passed along with each frame:
// chroma subsampling for YUV, bytes per pixel (and 1) for packed RGB.
#pragma once

struct PlaneDivisors {
    int horizontal = 0;
    int vertical = 0;
};

// False for a format the surface cannot show.
bool pixel_format_divisors(int pixel_format, PlaneDivisors* divisors);
bool pixel_format_is_yuv(int pixel_format);
