// One offline download and its row in the Downloading table: the statements that read and
// write it, and the folder that holds its playlist and the segments the catcher fetches.
//
// Every operation opens the database for its statement and closes it again, so any thread
// may call them. Values travel as bound parameters; what lands in the table is what the
// client always stored (integers as integers, a missing text as the empty text).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store/database_helper.h"

namespace vexa {

enum DownloadStatus : int {
    kDownloadWaiting = 0,
    kDownloadRunning = 1,
    kDownloadPaused = 2,
    kDownloadDone = 3,
    kDownloadFailed = 4,
};

struct Downloading {
    int id = 0;  // assigned by the database; also the name of the download's folder
    std::string name;
    std::string url;  // the source playlist file at the time of queuing; unique
    std::string referrer;
    int progress = 0;  // percent
    int status = kDownloadWaiting;
    std::uint64_t size = 0;  // bytes
    int priority = 0;        // lower first, ties by id
    int duration = 0;        // milliseconds
    std::string mediaInfo;
    int playPosition = 0;
    std::int64_t playTime = 0;  // seconds since 1970; 0: never played
    std::string thumbnailUrl;
    int downloadVideoId = 0;
    std::string downloadVideoInfoUrl;

    // The download's folder inside the download root, created when missing.
    static std::filesystem::path getM3u8Folder(int id);
    // "1.m3u8" inside that folder.
    static std::filesystem::path getM3u8FilePath(int id);
    // Creates the folder when missing. When it already holds "1.m3u8", that path; otherwise
    // the source moved there, or "" when the move fails.
    static std::string copyPathToPath(const std::string& source,
                                      const std::filesystem::path& folder);

    // Copies the playlist `source` into the download's folder as "1.m3u8", whole or not at
    // all, so the download no longer depends on a file the player may delete. An existing
    // "1.m3u8" is kept. False, with the reason on standard error, when it cannot be copied.
    static bool securePlaylist(int id, const std::string& source);

    // Why the download failed, kept in its folder beside what it fetched, so every client of
    // the table can say it; "" clears it. failureReason() answers "" when none is kept.
    static void setFailureReason(int id, const std::string& reason);
    static std::string failureReason(int id);

    // Gives the record a priority above every unfinished download, then adds its row.
    static bool insert(Downloading& record);
    // The folder with everything in it, then the row.
    static bool deleteById(int id);
    static bool updateStatus(int id, int status);
    static bool updateProgress(int id, int progress, std::uint64_t size, int duration);
    // The resume position of a download without a portal video, and now as its play time.
    static bool updatePlayPosition(int id, int playPosition);
    // Every waiting or running row becomes paused.
    static bool stopAll();

    // Newest first.
    static std::vector<Downloading> getDownloading();
    // In queue order; finished ones by the last path component of their names, ignoring case.
    static std::vector<Downloading> getDownloading(int status);
    static std::optional<Downloading> getDownloadingById(int id);
    static std::optional<Downloading> getDownloadingByUrl(const std::string& url);
    // The next waiting download in queue order.
    static std::optional<Downloading> getNextDownloading();
    // The ids of every row; none when the table cannot be read (which differs from no rows).
    static std::optional<std::set<int>> getAllIds();

    // Absent numeric columns leave the defaults.
    static Downloading parseFromDatabase(const SqlRow& row);
};

}  // namespace vexa
