// Reads a subtitle file as lines of UTF-8 text.
//
// The encoding comes from a byte-order mark (UTF-8, UTF-16 little- or big-endian). Without
// one the text is taken as UTF-8 when it is valid UTF-8, else in the first of the legacy
// character sets that converts it without error (GB18030, then Latin-1, which always does).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class SubtitleReadStatus {
    kOk,
    kUnreadable,  // missing, not a regular file, or a read error
    kNoText,      // 2 bytes or fewer
    kTooLarge,    // more than kMaxSubtitleFileBytes
};

constexpr size_t kMaxSubtitleFileBytes = size_t{32} << 20;
// Longer lines are cut here; the rest up to the line end is dropped.
constexpr size_t kMaxSubtitleLineBytes = 204800;

SubtitleReadStatus ReadSubtitleLines(const std::string& path, std::vector<std::string>* lines);

// The same for a file's bytes already in memory.
std::vector<std::string> SubtitleLinesFromBytes(std::string_view bytes);
