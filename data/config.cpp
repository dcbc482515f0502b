/*
 * Finds and reads the client's JSON configuration file. load checks the file's size, then parses
 * it without exceptions. It copies each known text key through the kTextKeys table of member
 * pointers and checks the two non-text keys one by one. Every problem throws ConfigError through
 * Fail. loadFrom picks the file: an explicit path always, and the default path only when it
 * exists.
 */
#include "data/config.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace vexa {

namespace {

// A configuration file is a few hundred bytes; anything far larger is not one.
constexpr std::uintmax_t kMaxConfigBytes = 1 << 20;

// Ties a JSON key to the DataConfig text field it fills, so a single loop reads all of them. A
// text field added to DataConfig is read only once it has a row here.
struct TextKey {
    const char* name;
    std::string DataConfig::*field;
};

const TextKey kTextKeys[] = {
    {"listService", &DataConfig::listService},
    {"videoSite", &DataConfig::videoSite},
    {"musicService", &DataConfig::musicService},
    {"rankingServiceA", &DataConfig::rankingServiceA},
    {"rankingServiceB", &DataConfig::rankingServiceB},
    {"openPlatform", &DataConfig::openPlatform},
    {"playAddressService", &DataConfig::playAddressService},
    {"recommendationService", &DataConfig::recommendationService},
    {"commentService", &DataConfig::commentService},
    {"liveService", &DataConfig::liveService},
    {"hostedAdminService", &DataConfig::hostedAdminService},
    {"hostedStorage", &DataConfig::hostedStorage},
    {"searchService", &DataConfig::searchService},
    {"upgradeService", &DataConfig::upgradeService},
    {"uploadPartnerService", &DataConfig::uploadPartnerService},
    {"uploadAppStorePage", &DataConfig::uploadAppStorePage},
    {"playListAppKey", &DataConfig::playListAppKey},
    {"liveListAppKey", &DataConfig::liveListAppKey},
    {"liveSportsAppKey", &DataConfig::liveSportsAppKey},
    {"commentSourceKey", &DataConfig::commentSourceKey},
};

// Every failure message begins with the file's path, for example "configuration file config.json:
// is not valid JSON".
[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& what) {
    throw ConfigError("configuration file " + path.string() + ": " + what);
}

}  // namespace

std::optional<std::filesystem::path> DataConfig::defaultPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME counts only when it is an absolute path; an empty or relative value falls
    // back to HOME.
    if (xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg) / "vexavideo" / "config.json";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::filesystem::path(home) / ".config" / "vexavideo" / "config.json";
    }
    // When neither variable is usable there is no default file, and loadFrom returns the built-in
    // values.
    return std::nullopt;
}

DataConfig DataConfig::load(const std::filesystem::path& path) {
    std::error_code ec;
    // The size query also fails for a missing file, so a path that does not exist throws here with
    // the system's message.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        Fail(path, ec.message());
    }
    // The size is checked before reading, so an oversized file is never read into memory; 1 << 20
    // is 1048576 bytes.
    if (size > kMaxConfigBytes) {
        Fail(path, "larger than 1 MiB");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail(path, "cannot be opened");
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With exceptions turned off, malformed text gives a discarded value instead of throwing, so
    // the error is reported through Fail like the others.
    const auto root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        Fail(path, "is not valid JSON");
    }
    if (!root.is_object()) {
        Fail(path, "must hold a JSON object");
    }

    DataConfig config;
    // Keys that are missing keep DataConfig's defaults. A key that is present with any non-string
    // value, even null, is an error rather than being ignored.
    for (const auto& key : kTextKeys) {
        const auto it = root.find(key.name);
        if (it == root.end()) {
            continue;
        }
        if (!it->is_string()) {
            Fail(path, std::string("\"") + key.name + "\" must be a text");
        }
        config.*key.field = it->get<std::string>();
    }
    if (const auto it = root.find("uploadListPort"); it != root.end()) {
        // The range is checked as long long before get<int>, so a value of 70000 is refused rather
        // than narrowed. A floating value such as 8080.0 is refused too, because it is not an
        // integer.
        if (!it->is_number_integer() || it->get<long long>() < 1 || it->get<long long>() > 65535) {
            Fail(path, "\"uploadListPort\" must be a port number from 1 to 65535");
        }
        config.uploadListPort = it->get<int>();
    }
    if (const auto it = root.find("tabletDevice"); it != root.end()) {
        if (!it->is_boolean()) {
            Fail(path, "\"tabletDevice\" must be true or false");
        }
        config.tabletDevice = it->get<bool>();
    }
    return config;
}

DataConfig DataConfig::loadFrom(const std::optional<std::filesystem::path>& explicitPath) {
    // An explicit path is loaded even when it does not exist, so the error from load reaches the
    // caller.
    if (explicitPath) {
        return load(*explicitPath);
    }
    const auto path = defaultPath();
    std::error_code ec;
    // exists reports false when it hits an error, so a default location that cannot be checked
    // gives the built-in values. A default file that exists but is broken still throws from load.
    if (path && std::filesystem::exists(*path, ec)) {
        return load(*path);
    }
    return DataConfig{};
}

}  // namespace vexa
