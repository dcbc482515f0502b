// The only way into the client's SQLite database (Config, Video and Downloading tables).
//
// Every statement takes one process-wide lock, opens the file, runs, and closes it again, so
// helpers on different threads never share a connection and a file that is replaced or
// broken between two statements is noticed at the next one. Values always travel as bound
// parameters; what lands in the table is what the old text-built statements stored ("(null)"
// for an absent text), so files written either way read the same.
//
// A helper object is used by one thread at a time; create one per piece of work.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "store/stored_video.h"

struct sqlite3;

namespace vexa {

using SqlValue = std::variant<std::int64_t, std::string>;
// Column name to text value. Cells that are SQL NULL are left out; "(null)" reads as "".
using SqlRow = std::map<std::string, std::string>;

inline constexpr const char* kAbsentText = "(null)";

class DatabaseHelper {
public:
    // The file of Setting::getDatabasePath().
    DatabaseHelper();
    // When the file does not exist yet it is created with an empty Config table (the
    // database that the schema upgrade starts from). An existing file is never replaced.
    explicit DatabaseHelper(std::filesystem::path databasePath);
    ~DatabaseHelper();
    DatabaseHelper(const DatabaseHelper&) = delete;
    DatabaseHelper& operator=(const DatabaseHelper&) = delete;

    const std::filesystem::path& databasePath() const { return databasePath_; }
    // The message of the latest failure ("" after a success): the database's own text and
    // the file it concerns. It is also printed to the console as it happens.
    const std::string& lastError() const { return lastError_; }

    // The general operations: one statement each, its values bound to the "?" markers in
    // order. query() gives none when the statement fails or yields no rows.
    std::optional<std::vector<SqlRow>> query(const std::string& sql,
                                             const std::vector<SqlValue>& values = {});
    bool executeNonQuery(const std::string& sql, const std::vector<SqlValue>& values = {});
    // The first column of the first row; none without a row or when that cell is NULL.
    std::optional<std::string> executeScalar(const std::string& sql,
                                             const std::vector<SqlValue>& values = {});

    bool openDatabase();
    void closeDatabase();

    std::optional<std::string> getConfig(const std::string& name);
    bool setConfig(const std::string& name, const std::string& value);

    // Runs `work` as one transaction: what it does through this helper either all takes
    // effect or, when it answers false, throws or the commit fails, none of it does. Other
    // helpers, of this process or another, wait for it to end, so keep it to the database's
    // work. Not for the schema upgrade, which runs transactions of its own.
    bool transaction(const std::function<bool()>& work);

    int getVideosNumber(int videoType);
    // Newest first; none when the list is empty.
    std::optional<std::vector<StoredVideo>> getVideos(int videoType);
    bool insertVideo(const StoredVideo& video, int videoType);
    // Every row of that video, in all lists; their time of saving becomes now.
    bool updateVideo(int videoId, int playPosition);
    // By video id when it is above 0, else by detail address.
    bool deleteVideo(int videoId, const std::optional<std::string>& videoInfoUrl, int videoType);
    bool checkVideo(int videoId, const std::optional<std::string>& videoInfoUrl, int videoType);

    // Runs the schema step of one version (2: the Video table, 3: the Downloading table, 4:
    // the Video rows' time of saving). What is already there counts as made, though the
    // statements without "if not exists" report that they failed. False when the step did
    // not happen.
    bool upgradeDatabase(int version);
    // Every step after `from` up to `to`, each in one transaction with raising the version
    // stored under `versionName` to its own: a step and its version happen together or not
    // at all. Stops at the first step that fails (reported, with lastError() set) and
    // answers the version reached.
    int upgradeDatabase(int from, int to, const std::string& versionName);

private:
    // Where a statement's results go: every row, or only the first row's first cell.
    struct Collect {
        std::vector<SqlRow>* rows = nullptr;
        std::optional<std::string>* firstCell = nullptr;
    };
    // The helpers named "Locked" need the process-wide lock held and the database open.
    bool createIfMissingLocked();
    // Runs `work` with the lock held and the database open: on the connection of the
    // transaction() running on this helper, else for this one call. `failed` is the answer
    // when the database cannot be opened.
    template <typename Result, typename Work>
    Result withDatabase(Result failed, Work work);
    // Ends the open transaction without its changes, keeping the failure that led there.
    void rollbackLocked();
    bool runLocked(const std::string& sql, const std::vector<SqlValue>& values, Collect collect);
    std::optional<std::string> configLocked(const std::string& name);
    bool setConfigLocked(const std::string& name, const std::string& value);
    bool upgradeStepLocked(int version);
    bool run(const std::string& sql, const std::vector<SqlValue>& values,
             std::vector<SqlRow>* rows);
    bool fail(const std::string& message);

    // Owned by the one thread that uses this helper at a time.
    sqlite3* database_ = nullptr;  // open only while a statement or a transaction runs
    bool inTransaction_ = false;   // true while transaction() runs its work, lock held
    std::filesystem::path databasePath_;
    std::string lastError_;
};

}  // namespace vexa
