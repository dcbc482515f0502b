// Still pictures of decoded frames: RGB 565 on the video thread (cheap to keep), expanded
// to RGBA for the caller.
#pragma once

#include <cstdint>
#include <vector>

struct AVFrame;

// Converts a frame in one of the surface's pixel formats to RGB 565 (rows of width × 2
// bytes). False for another format.
bool frame_to_rgb565(const AVFrame* frame, std::vector<uint16_t>* pixels);

// 5- and 6-bit channels shifted up, alpha 255; rows of width × 4 bytes.
void rgb565_to_rgba(const uint16_t* pixels, int count, uint8_t* rgba);
