// User defaults kept in a small JSON file in the app's data folder, readable by the owner
// only and replaced atomically on every change, so a crash or a full disk never leaves a
// half-written file.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include "platform/services/user_defaults.h"
#include "platform/services/user_defaults_format.h"

namespace vexa {

class FileUserDefaults final : public UserDefaults {
public:
    static constexpr const char* kFileName = "user-defaults.json";

    // Reads the file now. A missing file is an empty store; an unreadable or broken one is
    // an empty store too, with loadError() saying why. The broken file is kept beside the
    // new one as "<name>.corrupt" at the first save, never silently overwritten.
    explicit FileUserDefaults(std::filesystem::path path);

    std::optional<nlohmann::json> objectForKey(const std::string& key) const override;
    bool setObject(const nlohmann::json& value, const std::string& key) override;
    bool removeObjectForKey(const std::string& key) override;

    std::string loadError() const;
    std::string lastError() const;

private:
    bool saveLocked(UserDefaultsValues values);

    const std::filesystem::path path_;  // fixed at construction
    mutable std::mutex lock_;
    UserDefaultsValues values_;    // guarded by lock_
    bool keepBrokenFile_ = false;  // guarded by lock_
    std::string loadError_;        // guarded by lock_
    std::string lastError_;        // guarded by lock_
};

}  // namespace vexa
