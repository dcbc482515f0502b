// The MD5 of a decoded picture's visible bytes, plane after plane without line padding:
// the same digest ffmpeg's framemd5 output gives for the frame.
#pragma once

#include <cstdint>
#include <string>

// Lower-case hex digest, or "" for a pixel format the surface does not show.
std::string frame_md5(int pixel_format, const uint8_t* const planes[3], int width, int height,
                      const int line_sizes[3]);
