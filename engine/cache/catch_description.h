// The "desc" file of a playlist's cache folder: the URL its segments were resolved against
// and the segment table. Integers are little-endian; a string is a 32-bit length and that
// many bytes, length 0 meaning absent.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct CatchDescriptionEntry {
    int32_t index = 0;
    std::string url;
    std::string path;
};

struct CatchDescription {
    std::string base_url;
    std::vector<CatchDescriptionEntry> entries;
};

// Strings longer than this are refused: a description is never that large.
constexpr uint32_t kMaxDescStringLength = 65536;

bool ReadDescString(FILE* file, std::string* text);
bool WriteDescString(FILE* file, const std::string& text);

// Reads the base URL and, when the stored count equals expected_count, the entries. False
// when the file is damaged (the base URL is then not to be trusted either).
bool ReadCatchDescription(FILE* file, int32_t expected_count, CatchDescription* out);
// Replaces the file at path through a temporary file, so a crash never leaves half of one.
bool SaveCatchDescription(const std::string& path, const CatchDescription& description);
