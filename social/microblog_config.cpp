/*
 * Reads the microblog settings from a JSON configuration file into a MicroblogConfig that starts
 * from its built-in defaults. With no path given it falls back to the data configuration's default
 * path and returns the defaults untouched when there is none or it does not exist. An explicit
 * path is read even if missing, so a wrong --config path fails loudly instead of silently using
 * defaults.
 */
#include "social/microblog_config.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "data/config.h"

namespace vexa {
namespace {

// Copies a string member into `value` only when the key is present; an absent key leaves the
// default, while a present non-string value, such as a number, throws naming the file and key.
void ReadText(const nlohmann::json& file, const char* key, const std::filesystem::path& path,
              std::string& value) {
    const auto found = file.find(key);
    if (found == file.end()) {
        return;
    }
    if (!found->is_string()) {
        throw ConfigError(path.string() + ": " + key + " must be a text");
    }
    value = found->get<std::string>();
}

}  // namespace

MicroblogConfig loadMicroblogConfig(const std::optional<std::filesystem::path>& path) {
    MicroblogConfig config;
    std::optional<std::filesystem::path> file_path = path;
    if (!file_path) {
        file_path = DataConfig::defaultPath();
        std::error_code error;
        // The error_code overload keeps exists() from throwing on an unreadable directory; such a
        // path is treated as absent.
        if (!file_path || !std::filesystem::exists(*file_path, error)) {
            return config;
        }
    }
    std::ifstream in(*file_path);
    // Parsing without exceptions yields a discarded value on bad or unopened input, which fails
    // is_object() below, so one message covers both cases.
    const nlohmann::json file = nlohmann::json::parse(in, nullptr, false);
    if (!in.is_open() || !file.is_object()) {
        throw ConfigError(file_path->string() + ": not a readable JSON object");
    }
    ReadText(file, "microblogServiceBase", *file_path, config.serviceBase);
    ReadText(file, "microblogAppKey", *file_path, config.appKey);
    ReadText(file, "microblogAppSecret", *file_path, config.appSecret);
    ReadText(file, "microblogRedirectUri", *file_path, config.redirectUri);
    ReadText(file, "microblogCaFile", *file_path, config.caFile);
    return config;
}

}  // namespace vexa
