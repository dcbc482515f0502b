// Writes RGBA pixels as a PNG file.
#pragma once

#include <cstdint>
#include <string>

// `stride` bytes per row. False when the file cannot be written.
bool write_png(const std::string& path, const uint8_t* rgba, int width, int height, int stride);
