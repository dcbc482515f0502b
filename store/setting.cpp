/*
 * Reads and writes named settings in the Config table, each call through a fresh DatabaseHelper,
 * and works out the app's folders and its database path. That path feeds the default
 * DatabaseHelper constructor, so every helper built here first runs its creation check.
 * checkDatabaseVersion reads the stored version and, when an upgrade is due, runs the ranged
 * upgrade, answering true only when it reaches the current version.
 */
#include "store/setting.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/log/log.h"
#include "platform/services/app_data_folder.h"
#include "store/database_helper.h"

namespace vexa {
namespace {

constexpr const char* kDatabaseVersionName = "config_database_version";
constexpr const char* kTabSequenceName = "config_tabsequence";
constexpr const char* kBackgroundPlayName = "config_background_play";

std::filesystem::path ensureFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        log::warning("settings",
                     "cannot create the folder " + folder.string() + ": " + ec.message());
    }
    return folder;
}

}  // namespace

// A failed read and a missing name both give defaultValue.
std::string Setting::getConfig(const std::string& name, const std::string& defaultValue) {
    DatabaseHelper helper;
    return helper.getConfig(name).value_or(defaultValue);
}

bool Setting::setConfig(const std::string& name, const std::string& configValue) {
    DatabaseHelper helper;
    return helper.setConfig(name, configValue);
}

bool Setting::backgroundPlay() {
    return getConfig(kBackgroundPlayName, "0") == "1";
}

bool Setting::setBackgroundPlay(bool on) {
    return setConfig(kBackgroundPlayName, on ? "1" : "0");
}

// Each tag is prefixed with "/": {"a", "b"} stores "/a/b", and an empty list stores the empty
// text.
bool Setting::setTabSequence(const std::vector<std::string>& tags) {
    std::string sequence;
    for (const std::string& tag : tags) {
        sequence += "/" + tag;
    }
    return setConfig(kTabSequenceName, sequence);
}

bool Setting::checkDatabaseVersion() {
    std::string stored = getConfig(kDatabaseVersionName, "");
    // strtol, not atoi: a stored number beyond int's range must not be undefined behaviour.
    const long version =
        stored.empty() ? kBaseDatabaseVersion : std::strtol(stored.c_str(), nullptr, 10);
    // A stored version below the base, or at or beyond the current one, needs no upgrade and
    // reports success.
    if (version < kBaseDatabaseVersion || version >= kCurrentDatabaseVersion) {
        return true;
    }
    DatabaseHelper helper;
    // The bounds above keep version between two int constants, so the cast keeps its value.
    return helper.upgradeDatabase(static_cast<int>(version), kCurrentDatabaseVersion,
                                  kDatabaseVersionName) == kCurrentDatabaseVersion;
}

bool Setting::isLiveVideoUrl(const std::string& url) {
    if (url.empty()) {
        return false;
    }
    std::string lower = url;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto endsWith = [&lower](const std::string& suffix) {
        return lower.size() >= suffix.size() &&
               lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    // The comparison runs on the lower-cased copy, so an upper-case scheme or suffix also matches;
    // an https address never does.
    return lower.rfind("http:", 0) == 0 &&
           (endsWith(".m3u8") || lower.find("live_proxy_dll") != std::string::npos);
}

std::filesystem::path Setting::getLocalFolder() {
    // Created if missing on every call; a creation failure is only logged, and the path is still
    // answered.
    return ensureFolder(appDataFolder() / "__ignore");
}

std::filesystem::path Setting::getDownloadingFolder() {
    return ensureFolder(appDataFolder() / "__ignore" / "Download");
}

std::filesystem::path Setting::getVideoCachePath() {
    return ensureFolder(appDataFolder() / "temp");
}

std::filesystem::path Setting::getDatabasePath() {
    char name[32];
    // The name carries the base version, not the current one, so the upgrades keep working on the
    // same file.
    std::snprintf(name, sizeof name, "vexavideo_%d.db", kBaseDatabaseVersion);
    return getLocalFolder() / name;
}

}  // namespace vexa
