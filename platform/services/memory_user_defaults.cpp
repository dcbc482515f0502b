/*
 * Backs the user defaults with a map in memory; each call holds lock_, setting a key replaces its
 * value, and removing a missing key does nothing, yet still reports success.
 */
#include "platform/services/user_defaults.h"

namespace vexa {

std::optional<nlohmann::json> MemoryUserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(lock_);
    return lookUpUserDefault(values_, key);
}

bool MemoryUserDefaults::setObject(const nlohmann::json& value, const std::string& key) {
    std::lock_guard lock(lock_);
    values_[key] = value;
    return true;
}

bool MemoryUserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard lock(lock_);
    values_.erase(key);
    return true;
}

}  // namespace vexa
