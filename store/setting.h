// The client's settings: named configuration values in the database's Config table, the
// schema-version check run at launch, the layout of the client's folders and a few fixed
// values. Class operations only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vexa {

class Setting {
public:
    Setting() = delete;

    static std::string getConfig(const std::string& name, const std::string& defaultValue);
    static bool setConfig(const std::string& name, const std::string& configValue);
    // 后台播放: a playing video keeps its sound when the app goes to the background, with no
    // pictures decoded meanwhile. Off by default: the video then pauses. Reads the database.
    static bool backgroundPlay();
    static bool setBackgroundPlay(bool on);
    // Stores "/" + each tag, in list order, under "config_tabsequence".
    static bool setTabSequence(const std::vector<std::string>& tags);
    // Brings the database schema to the current version; once at launch, before any screen.
    // False when a step failed: the stored version is then the last one that succeeded, and
    // the next launch tries again from there.
    static bool checkDatabaseVersion();

    static bool isLiveVideoUrl(const std::string& url);

    static int getVideoListPageCount() { return 20; }
    static std::string getPlayerStyle() { return "iphone"; }
    static int getDownloadCount() { return 1; }

    // Folders inside the app's data folder, created with their parents when asked for. When
    // that fails the reason is printed and the path still returned; whatever uses it then
    // fails with its own clear error.
    static std::filesystem::path getLocalFolder();
    static std::filesystem::path getDownloadingFolder();
    static std::filesystem::path getVideoCachePath();
    static std::filesystem::path getDatabasePath();

    static constexpr int kBaseDatabaseVersion = 1;
    static constexpr int kCurrentDatabaseVersion = 4;
};

}  // namespace vexa
