// The per-application key-value store ("user defaults"): small records such as the
// microblog log-in data, each a JSON value under a text key.
#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/services/user_defaults_format.h"

namespace vexa {

class UserDefaults {
public:
    virtual ~UserDefaults() = default;
    virtual std::optional<nlohmann::json> objectForKey(const std::string& key) const = 0;
    // False when the value could not be stored; what was stored before stays.
    virtual bool setObject(const nlohmann::json& value, const std::string& key) = 0;
    virtual bool removeObjectForKey(const std::string& key) = 0;
};

// Keeps the values in memory only: the fake for tests of the code that uses user defaults.
class MemoryUserDefaults final : public UserDefaults {
public:
    std::optional<nlohmann::json> objectForKey(const std::string& key) const override;
    bool setObject(const nlohmann::json& value, const std::string& key) override;
    bool removeObjectForKey(const std::string& key) override;

private:
    mutable std::mutex lock_;
    UserDefaultsValues values_;  // guarded by lock_
};

}  // namespace vexa
