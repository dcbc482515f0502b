// Replacing a file so that a reader, a crash or a full disk sees either the old contents
// or the new ones, never a mix: write a temporary file beside it, flush it to the disk,
// rename it over the old one, then flush the folder entry.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace vexa {

// Creates the parent folder (mode 0700) when missing. On failure the old file is untouched,
// no temporary file is left behind, and `error` says what went wrong.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents, mode_t mode,
                         std::string& error);

}  // namespace vexa
