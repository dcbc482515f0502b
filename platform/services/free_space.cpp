/*
 * Asks statvfs about the file system that holds the path.
 */
#include "platform/services/free_space.h"

#include <sys/statvfs.h>

namespace vexa {

std::optional<std::uint64_t> freeSpaceBytes(const std::filesystem::path& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // f_bavail leaves out blocks reserved for the superuser; times the fragment size it gives
    // bytes, so 1000 blocks of 4096 bytes give 4096000.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace vexa
