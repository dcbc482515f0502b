// The user-defaults file: one JSON object whose members are the stored keys. The file is
// outside input (anyone with the account's rights can edit it), so reading it is bounded.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vexa {

using UserDefaultsValues = std::map<std::string, nlohmann::json>;

inline constexpr size_t kUserDefaultsMaxBytes = 1 << 20;
inline constexpr int kUserDefaultsMaxDepth = 32;

// None, with `error` set, for text that is too large, not JSON, nested too deeply or not an
// object at the top.
std::optional<UserDefaultsValues> parseUserDefaults(std::string_view text, std::string& error);

std::string serializeUserDefaults(const UserDefaultsValues& values);

std::optional<nlohmann::json> lookUpUserDefault(const UserDefaultsValues& values,
                                                const std::string& key);

}  // namespace vexa
