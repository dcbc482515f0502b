/*
 * Reads and writes the desc file. Integers are assembled byte by byte, so the file is
 * little-endian whatever the host's byte order. Strings carry a 32-bit length, and a negative
 * length or one above kMaxDescStringLength is refused before any buffer is sized. Reading a table
 * needs the stored count to match the caller's expected count. Saving writes a ".tmp" sibling and
 * renames it over the target.
 */
#include "engine/cache/catch_description.h"

#include <unistd.h>

#include "engine/base/os_file.h"
#include "engine/playlist/playlist_parser.h"

namespace {

bool ReadInt32(FILE* file, int32_t* value) {
    uint8_t bytes[4];
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) {
        return false;
    }
    *value = static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
                                  uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24);
    return true;
}

bool WriteInt32(FILE* file, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
}

}  // namespace

bool ReadDescString(FILE* file, std::string* text) {
    int32_t length = 0;
    if (!ReadInt32(file, &length) || length < 0 ||
        static_cast<uint32_t>(length) > kMaxDescStringLength) {
        return false;
    }
    // The length is checked first, so a damaged length cannot size a huge buffer. A zero length
    // skips the fread.
    text->assign(static_cast<size_t>(length), '\0');
    return length == 0 || std::fread(text->data(), 1, text->size(), file) == text->size();
}

bool WriteDescString(FILE* file, const std::string& text) {
    return text.size() <= kMaxDescStringLength &&
           WriteInt32(file, static_cast<int32_t>(text.size())) &&
           std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

bool ReadCatchDescription(FILE* file, int32_t expected_count, CatchDescription* out) {
    *out = CatchDescription{};
    int32_t count = 0;
    if (!ReadDescString(file, &out->base_url) || !ReadInt32(file, &count)) {
        return false;
    }
    // A mismatched or out-of-range count still succeeds, but with no entries.
    if (count != expected_count || count < 0 || static_cast<size_t>(count) > kMaxPlaylistEntries) {
        return true;  // another playlist's table: only the base URL is of use
    }
    out->entries.resize(static_cast<size_t>(count));
    for (CatchDescriptionEntry& entry : out->entries) {
        if (!ReadInt32(file, &entry.index) || !ReadDescString(file, &entry.url) ||
            !ReadDescString(file, &entry.path)) {
            // Cleared so that a partly read table is never used.
            out->entries.clear();
            return false;
        }
    }
    return true;
}

bool SaveCatchDescription(const std::string& path, const CatchDescription& description) {
    const std::string temporary = path + ".tmp";
    FILE* file = os_fopen(temporary.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    bool ok = WriteDescString(file, description.base_url) &&
              WriteInt32(file, static_cast<int32_t>(description.entries.size()));
    for (const CatchDescriptionEntry& entry : description.entries) {
        // Once ok is false, the && skips every later write.
        ok = ok && WriteInt32(file, entry.index) && WriteDescString(file, entry.url) &&
             WriteDescString(file, entry.path);
    }
    // The file is closed even after a write failed, and a failing close also counts, since
    // buffered data may only fail to reach the file there.
    ok = std::fclose(file) == 0 && ok;
    // Only a completely written file replaces the old one. On any failure the temporary is removed
    // and the existing file stays as it was.
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}
