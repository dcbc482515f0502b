// Free space on the file system that holds a path, as an unprivileged process may use it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vexa {

// None when the path does not exist or the file system cannot be asked.
std::optional<std::uint64_t> freeSpaceBytes(const std::filesystem::path& path);

}  // namespace vexa
