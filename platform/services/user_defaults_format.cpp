#include "platform/services/user_defaults_format.h"

namespace vexa {

std::optional<UserDefaultsValues> parseUserDefaults(std::string_view text, std::string& error) {
    if (text.size() > kUserDefaultsMaxBytes) {
        error = "the file is larger than " + std::to_string(kUserDefaultsMaxBytes) + " bytes";
        return std::nullopt;
    }
    bool tooDeep = false;
    // Writing a value back recurses once per level, so a hostile nesting depth would
    // overflow the stack at the next save; refuse it while reading.
    auto limitDepth = [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth > kUserDefaultsMaxDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), limitDepth, false);
    if (tooDeep) {
        error =
            "values are nested deeper than " + std::to_string(kUserDefaultsMaxDepth) + " levels";
        return std::nullopt;
    }
    if (document.is_discarded()) {
        error = "the file is not valid JSON";
        return std::nullopt;
    }
    if (!document.is_object()) {
        error = "the file does not hold a JSON object";
        return std::nullopt;
    }
    UserDefaultsValues values;
    for (auto& [key, value] : document.items()) {
        values.emplace(key, std::move(value));
    }
    return values;
}

std::string serializeUserDefaults(const UserDefaultsValues& values) {
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        document[key] = value;
    }
    // Invalid UTF-8 in a stored text is written replaced rather than failing the whole save.
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<nlohmann::json> lookUpUserDefault(const UserDefaultsValues& values,
                                                const std::string& key) {
    auto it = values.find(key);
    if (it == values.end()) {
        return std::nullopt;
    }
    return it->second;
}

}  // namespace vexa
