#include "platform/services/app_data_folder.h"

#include <cstdlib>
#include <mutex>

namespace vexa {
namespace {

std::mutex overrideLock;
std::filesystem::path overrideFolder;  // guarded by overrideLock

std::filesystem::path xdgDataHome() {
    // The XDG rules ignore relative values, so a stray "XDG_DATA_HOME=data" cannot scatter
    // files into whatever folder the process happens to run in.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && std::filesystem::path(xdg).is_absolute()) {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && std::filesystem::path(home).is_absolute()) {
        return std::filesystem::path(home) / ".local" / "share";
    }
    return std::filesystem::temp_directory_path();
}

}  // namespace

std::filesystem::path appDataFolder() {
    {
        std::lock_guard lock(overrideLock);
        if (!overrideFolder.empty()) {
            return overrideFolder;
        }
    }
    return xdgDataHome() / "vexavideo";
}

void setAppDataFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(overrideLock);
    overrideFolder = folder;
}

}  // namespace vexa
