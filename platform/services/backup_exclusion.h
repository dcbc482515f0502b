// Keeping a folder out of backups: a CACHEDIR.TAG file as the Cache Directory Tagging
// convention defines it, which backup tools (tar --exclude-caches, borg, restic and others)
// honour. It marks folders only; a plain file cannot carry the mark.
#pragma once

#include <filesystem>
#include <string>

namespace vexa {

inline constexpr const char* kCacheDirTagName = "CACHEDIR.TAG";
inline constexpr const char* kCacheDirTagSignature = "Signature: 8a477f597d28d172789f06886806bc55";

// True when the folder carries the mark afterwards (a valid tag already there is kept).
bool markExcludedFromBackup(const std::filesystem::path& folder, std::string& error);

// True when the folder holds a tag file that starts with the signature.
bool isExcludedFromBackup(const std::filesystem::path& folder);

}  // namespace vexa
