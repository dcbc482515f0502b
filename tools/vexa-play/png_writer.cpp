/*
 * Encodes RGBA pixels as a whole PNG in memory, then writes it with one call. Rows go behind a
 * zero filter byte and are deflated together by zlib's compress. The result is wrapped as the
 * signature plus IHDR, IDAT and IEND chunks, each framed by PutChunk.
 */
#include "tools/vexa-play/png_writer.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

namespace {

// Writes the most significant byte first, so 13 becomes 00 00 00 0D.
void PutBigEndian(std::vector<uint8_t>* out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out->push_back(static_cast<uint8_t>(value >> shift));
    }
}

void PutChunk(std::vector<uint8_t>* out, const char type[4], const std::vector<uint8_t>& data) {
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    const size_t type_at = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length, which is why it starts at type_at.
    const uLong crc = crc32(0, out->data() + type_at, static_cast<uInt>(data.size() + 4));
    PutBigEndian(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool write_png(const std::string& path, const uint8_t* rgba, int width, int height, int stride) {
    std::vector<uint8_t> raw;
    // Each row is one filter byte plus four bytes a pixel, so a 2 by 2 image takes 2 * (8 + 1) =
    // 18 bytes.
    raw.reserve(static_cast<size_t>(height) * (static_cast<size_t>(width) * 4 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        // Rows are found by stride, so stride may exceed width * 4; any padding past the pixels is
        // not copied.
        const uint8_t* row = rgba + static_cast<size_t>(y) * stride;
        raw.insert(raw.end(), row, row + static_cast<size_t>(width) * 4);
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) {
        return false;
    }
    packed.resize(packed_size);

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(&header, static_cast<uint32_t>(width));
    PutBigEndian(&header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    PutChunk(&file, "IHDR", header);
    PutChunk(&file, "IDAT", packed);
    PutChunk(&file, "IEND", {});

    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose is checked as well, since buffered bytes can fail only when flushed, and it still
    // runs after a short write.
    return std::fclose(out) == 0 && written;
}
