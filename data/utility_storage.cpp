// The operations of Utility that touch the device's storage.
#include <ctime>
#include <string>
#include <system_error>

#include "data/utility.h"
#include "platform/services/backup_exclusion.h"
#include "store/setting.h"

namespace vexa {

namespace {

// The Config name is the literal text "(null)": an absent name as the database stores it.
constexpr const char* kFirstLaunchName = "(null)";

}  // namespace

std::thread Utility::clean() {
    std::thread cleaning;
    if (Setting::getConfig(kFirstLaunchName, "").empty()) {
        std::filesystem::path downloads = Setting::getDownloadingFolder();
        cleaning = std::thread([downloads = std::move(downloads)] {
            std::error_code ignored;  // nothing to clean is as good as cleaned
            std::filesystem::remove_all(downloads, ignored);
        });
    }
    Setting::setConfig(kFirstLaunchName,
                       std::to_string(static_cast<long long>(std::time(nullptr))));
    return cleaning;
}

bool Utility::addSkipBackupAttributeToItemAtURL(const std::filesystem::path& folder) {
    std::string error;
    return markExcludedFromBackup(folder, error);
}

}  // namespace vexa
