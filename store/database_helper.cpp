/*
 * Wraps SQLite access so that each public call takes the process-wide lock, opens the file
 * read-write, runs one prepared statement with bound values, gathers rows or a first cell, and
 * closes the connection again. withDatabase routes every call through that sequence, except while
 * transaction() runs on the same helper; then the work reuses the open connection and the lock
 * already held. The constructor creates a missing file once, building it under a temporary name
 * and linking it into place. The ranged upgradeDatabase then adds the Video and Downloading tables
 * and the SavedAt column, one step at a time, each committed together with the stored version
 * number. Video rows are converted through kStoredVideoColumns in both directions, so reading and
 * inserting follow the same column order.
 */
#include "store/database_helper.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <set>
#include <type_traits>

#include "platform/log/error_text.h"
#include "platform/log/log.h"
#include "platform/services/owner_only_file.h"
#include "store/setting.h"

namespace vexa {
namespace {

// The statements that create the tables keep the exact text of the client's schema, so the
// tables read back identically (sqlite_master keeps that text) on every install.
constexpr const char* kCreateVideoTable =
    "create table Video ([Id] INTEGER DEFAULT '0' NOT NULL PRIMARY KEY AUTOINCREMENT, [VideoId] "
    "INTEGER DEFAULT '0' NOT NULL, [PlayPosition] INTEGER DEFAULT '0' NOT NULL, [M3u8File] TEXT "
    "NOT "
    "NULL, [Title] TEXT NOT NULL, [Description] TEXT NULL, [PlayUrl] TEXT NULL, [ThumbnailUrl] "
    "TEXT "
    "NULL, [VideoInfoUrl] TEXT NULL, [ChannelType] INTEGER DEFAULT '0' NOT NULL, [Duration] TEXT "
    "NULL, [ShareUrl] TEXT NULL, [Artist] TEXT NULL, [Type] TEXT NULL, [PubTime] TEXT NULL, "
    "[VideoCount] TEXT NULL, [Score] INTEGER DEFAULT '0' NOT NULL, [VideoType] INTEGER DEFAULT '0' "
    "NOT NULL)";
// Unlike the Video statement, this one carries IF NOT EXISTS, so running step 3 again on a file
// that already has the table succeeds without needing its alreadyMade query.
constexpr const char* kCreateDownloadingTable =
    "CREATE TABLE IF NOT EXISTS Downloading ([Id] INTEGER DEFAULT '0' NOT NULL PRIMARY KEY "
    "AUTOINCREMENT, [Name] TEXT, [Url] TEXT, [Referrer] TEXT,[Progress] int,[Status] int,[Size] "
    "long,[Duration] int,[MediaInfo] TEXT,[PlayPosition] int,[Priority] int,[PlayTime] "
    "int,[Thumbnail] TEXT,[DownloadVideoId] INTEGER DEFAULT '0',[DownloadVideoInfoUrl] TEXT)";
// The database the schema upgrade starts from, when no file exists yet.
constexpr const char* kCreateConfigTable = "create table Config (Name TEXT, Value TEXT)";

// The schema steps after the base version, from version 2 on: the statement, and a query
// counting 1 when what it makes is there already.
struct SchemaStep {
    // Runs inside the upgrade's transaction; its failure is not final until alreadyMade has been
    // checked.
    const char* statement;
    // Must yield a single cell, which upgradeStepLocked compares with the text "1".
    const char* alreadyMade;
};
// Index i holds the step of version i + kFirstSchemaStep: version 2 is index 0, version 3 is index
// 1, version 4 is index 2.
constexpr SchemaStep kSchemaSteps[] = {
    {kCreateVideoTable, "select count(*) from sqlite_master where type='table' and name='Video'"},
    {kCreateDownloadingTable,
     "select count(*) from sqlite_master where type='table' and name='Downloading'"},
    // When each row was last written, so that two copies of a list can tell which position
    // is the newer. The rows of older files read 0: not known.
    {"alter table Video add column [SavedAt] INTEGER DEFAULT '0' NOT NULL",
     "select count(*) from pragma_table_info('Video') where name='SavedAt'"},
};
// Versions below 2, or at 2 + 3 = 5 and above, fall outside kSchemaSteps, and upgradeStepLocked
// treats them as nothing to do.
constexpr int kFirstSchemaStep = 2;

// Minute precision, shared by formatPubTime and parsePubTime, so a time written and read back
// loses its seconds: 12:34:56 comes back as 12:34:00.
constexpr const char* kPubTimeFormat = "%Y-%m-%d %H:%M";
// How long a connection keeps retrying while another connection holds the file locked, before a
// statement fails as busy.
constexpr int kBusyTimeoutMs = 5000;

// One lock for every statement of the process, as the schema upgrade and the
// read-then-write of a configuration value rely on nobody else writing in between.
std::mutex& databaseLock() {
    // A function-local static, constructed on the first call and shared by every helper of the
    // process.
    static std::mutex lock;
    return lock;
}

// An absent text is stored as the literal kAbsentText, which cellText turns back into the empty
// text on reading.
std::string textOrAbsent(const std::optional<std::string>& text) {
    return text ? *text : std::string(kAbsentText);
}

// The integer value of a cell's text as the client always read it: leading blanks, a sign
// and digits; anything else ends the number; out of range saturates.
int intFromText(const std::string& text) {
    // strtoll stops at the first character that is not part of a number: " 42abc" gives 42, "x"
    // gives 0, and "9999999999" is clamped to INT_MAX below.
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// A column missing from the row, which is how runLocked records an SQL NULL, reads as 0.
int intValue(const SqlRow& row, const char* column) {
    auto it = row.find(column);
    return it == row.end() ? 0 : intFromText(it->second);
}

// Same as intValue without narrowing to int; SavedAt reads 0 when the column is NULL or the table
// has no such column.
std::int64_t int64Value(const SqlRow& row, const char* column) {
    auto it = row.find(column);
    return it == row.end() ? 0 : std::strtoll(it->second.c_str(), nullptr, 10);
}

std::string textValue(const SqlRow& row, const char* column) {
    auto it = row.find(column);
    return it == row.end() ? std::string() : it->second;
}

// Formats in local time; nullopt, a time localtime_r cannot convert, or a result that does not fit
// all store kAbsentText, just as an absent text would.
std::string formatPubTime(const std::optional<std::time_t>& pubTime) {
    if (!pubTime) {
        return kAbsentText;
    }
    std::tm local{};
    if (localtime_r(&*pubTime, &local) == nullptr) {
        return kAbsentText;
    }
    char text[32];
    if (std::strftime(text, sizeof text, kPubTimeFormat, &local) == 0) {
        return kAbsentText;
    }
    return text;
}

// The whole text must match the format: a trailing seconds field leaves characters after end and
// gives none, and so does the empty text that a NULL or "(null)" cell arrives as.
std::optional<std::time_t> parsePubTime(const std::string& text) {
    std::tm local{};
    const char* end = strptime(text.c_str(), kPubTimeFormat, &local);
    if (end == nullptr || *end != '\0') {
        return std::nullopt;
    }
    // -1 lets mktime decide whether daylight saving applies at that local time, instead of
    // assuming it does not.
    local.tm_isdst = -1;
    std::time_t time = std::mktime(&local);
    if (time == -1) {
        return std::nullopt;
    }
    return time;
}

// Fills each member listed in kStoredVideoColumns by its type: int through intValue, optional text
// through textValue, and the remaining kind as a publication time through parsePubTime.
StoredVideo videoFromRow(const SqlRow& row) {
    StoredVideo video;
    for (const StoredColumn& column : kStoredVideoColumns) {
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(video.*member)>;
                if constexpr (std::is_same_v<Value, int>) {
                    video.*member = intValue(row, column.column);
                } else if constexpr (std::is_same_v<Value, std::optional<std::string>>) {
                    // textValue never yields nullopt, so a NULL or "(null)" cell becomes an
                    // engaged empty text here.
                    video.*member = textValue(row, column.column);
                } else {
                    video.*member = parsePubTime(textValue(row, column.column));
                }
            },
            column.member);
    }
    // SavedAt is read apart from the column list, since insertVideoStatement appends it after
    // VideoType; the optional is always engaged after reading, with 0 for rows that have no time
    // of saving.
    video.savedAt = int64Value(row, "SavedAt");
    return video;
}

// The mirror of videoFromRow: int members bind as integers, optional texts as their text or
// kAbsentText, and publication times as formatted local time.
SqlValue cellOf(const StoredVideo& video, const StoredMember& member) {
    return std::visit(
        [&](auto field) -> SqlValue {
            using Value = std::remove_cvref_t<decltype(video.*field)>;
            if constexpr (std::is_same_v<Value, int>) {
                return std::int64_t{video.*field};
            } else if constexpr (std::is_same_v<Value, std::optional<std::string>>) {
                return textOrAbsent(video.*field);
            } else {
                return formatPubTime(video.*field);
            }
        },
        member);
}

// "insert into Video(VideoId, ..., VideoType, SavedAt) values (?, ...)", a value a column.
std::string insertVideoStatement() {
    std::string columns;
    std::string markers;
    for (const StoredColumn& column : kStoredVideoColumns) {
        columns += std::string(column.column) + ", ";
        markers += "?, ";
    }
    // With three listed columns this reads "insert into Video(A, B, C, VideoType, SavedAt) values
    // (?, ?, ?, ?, ?)": one marker per listed column, plus the two values insertVideo appends
    // last.
    return "insert into Video(" + columns + "VideoType, SavedAt) values (" + markers + "?, ?)";
}

// A cell as text; "(null)", the mark of an absent text, reads as the empty text.
std::string cellText(sqlite3_stmt* statement, int column) {
    // The text is fetched before the byte count so the length describes the text form of the cell;
    // the empty fallback keeps the string constructor from reading through a null pointer when the
    // cell gives none.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    std::string value(text != nullptr ? text : "",
                      static_cast<size_t>(sqlite3_column_bytes(statement, column)));
    if (value == kAbsentText) {
        value.clear();
    }
    return value;
}

// True when the text that sqlite3_prepare_v2 left unparsed holds only whitespace and semicolons:
// "select 1; ;" passes and "select 1; select 2" does not. A null tail counts as empty.
bool onlyBlanksAndSemicolons(const char* tail) {
    for (; tail != nullptr && *tail != '\0'; ++tail) {
        if (*tail != ';' && std::isspace(static_cast<unsigned char>(*tail)) == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Delegates, so the default helper goes through the same creation check as one given an explicit
// path.
DatabaseHelper::DatabaseHelper() : DatabaseHelper(Setting::getDatabasePath()) {}

DatabaseHelper::DatabaseHelper(std::filesystem::path databasePath)
    : databasePath_(std::move(databasePath)) {
    // Creation holds the process lock, so two helpers of this process never build the file at
    // once; separate processes are kept apart by the link step below.
    std::lock_guard lock(databaseLock());
    createIfMissingLocked();
}

DatabaseHelper::~DatabaseHelper() {
    closeDatabase();
}

bool DatabaseHelper::fail(const std::string& message) {
    lastError_ = databasePath_.string() + ": " + message;
    log::warning("database", lastError_);
    return false;
}

bool DatabaseHelper::createIfMissingLocked() {
    std::error_code ec;
    // exists() answers false with ec set when the check itself failed, so ec is tested alongside
    // it; that case becomes a failure instead of an attempt to create.
    if (std::filesystem::exists(databasePath_, ec) || ec) {
        if (ec) {
            return fail(ec.message());
        }
        // A database made before it was owner-only is tightened once a run.
        static std::set<std::filesystem::path> tightened;  // guarded by databaseLock()
        // insert().second is true only the first time a path is seen, so permissions are tightened
        // once per path per process; a failure to tighten is logged but does not stop the helper.
        if (tightened.insert(databasePath_).second) {
            std::string error;
            if (!makeOwnerOnly(databasePath_, error)) {
                log::warning("database", error);
            }
        }
        return true;
    }
    std::filesystem::path folder = databasePath_.parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            return fail("cannot create the folder " + folder.string() + ": " + ec.message());
        }
    }
    // Built aside and moved into place, so no other process ever opens a half-made file.
    std::filesystem::path building = databasePath_.string() + ".new-" + std::to_string(::getpid());
    std::filesystem::remove(building, ec);
    sqlite3* database = nullptr;
    // The only place that passes SQLITE_OPEN_CREATE; openDatabase never does.
    int rc = sqlite3_open_v2(building.c_str(), &database,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(database, kCreateConfigTable, nullptr, nullptr, nullptr);
    }
    // The message is read before sqlite3_close frees the handle it belongs to; with no handle,
    // sqlite3_errstr describes rc instead.
    std::string message = database != nullptr ? sqlite3_errmsg(database) : sqlite3_errstr(rc);
    sqlite3_close(database);
    // Favourites, history and the account's settings are the user's alone.
    if (rc == SQLITE_OK && ::chmod(building.c_str(), 0600) != 0) {
        // A chmod failure is folded into rc, so the single failure path below also removes the
        // temporary file.
        rc = SQLITE_CANTOPEN;
        message = errorText(errno);
    }
    if (rc != SQLITE_OK) {
        std::filesystem::remove(building, ec);
        return fail("cannot create the database: " + message);
    }
    // link() refuses to replace a file that appeared meanwhile; that file then wins.
    if (::link(building.c_str(), databasePath_.c_str()) != 0 && errno != EEXIST) {
        int err = errno;
        std::filesystem::remove(building, ec);
        return fail(std::string("cannot create the database: ") + errorText(err));
    }
    // After a successful link both names point to the same file, so removing the temporary name
    // leaves the database in place; after EEXIST it discards the unused build.
    std::filesystem::remove(building, ec);
    return true;
}

bool DatabaseHelper::openDatabase() {
    // An open connection is reused as it is, for example the one transaction() holds while its
    // work runs.
    if (database_ != nullptr) {
        return true;
    }
    // Never creates the file: a database that vanished after this helper was made is an
    // error, not a new empty database.
    int rc = sqlite3_open_v2(databasePath_.c_str(), &database_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still hand back a handle that carries the message; it is closed and
        // reset, so the next call retries from scratch.
        std::string message = database_ != nullptr ? sqlite3_errmsg(database_) : sqlite3_errstr(rc);
        sqlite3_close(database_);
        database_ = nullptr;
        return fail("cannot open: " + message);
    }
    sqlite3_busy_timeout(database_, kBusyTimeoutMs);
    return true;
}

void DatabaseHelper::closeDatabase() {
    if (database_ != nullptr) {
        sqlite3_close(database_);
        database_ = nullptr;
    }
}

bool DatabaseHelper::runLocked(const std::string& sql, const std::vector<SqlValue>& values,
                               Collect collect) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // Passing the length lets SQLite read sql as it is; tail is left pointing just past the first
    // statement.
    if (sqlite3_prepare_v2(database_, sql.c_str(), static_cast<int>(sql.size()), &statement,
                           &tail) != SQLITE_OK) {
        return fail(sqlite3_errmsg(database_));
    }
    // Finalizes on every return below, including the early failures; an empty or comment-only sql
    // leaves the statement null, and finalizing null does nothing.
    struct Finalize {
        sqlite3_stmt* statement;
        ~Finalize() { sqlite3_finalize(statement); }
    } finalize{statement};
    if (statement == nullptr) {
        return fail("no statement in \"" + sql + "\"");
    }
    // Values are bound to one statement; text after it would run without them.
    if (!onlyBlanksAndSemicolons(tail)) {
        return fail("more than one statement in \"" + sql + "\"");
    }
    // A count mismatch fails before anything runs: "update Config set Value=? where Name=?" given
    // one value reports that it takes 2, given 1.
    if (sqlite3_bind_parameter_count(statement) != static_cast<int>(values.size())) {
        return fail("\"" + sql + "\" takes " +
                    std::to_string(sqlite3_bind_parameter_count(statement)) + " values, given " +
                    std::to_string(values.size()));
    }
    for (size_t i = 0; i < values.size(); ++i) {
        // SQLite numbers its parameters from 1, while values is indexed from 0.
        int index = static_cast<int>(i) + 1;
        int rc;
        if (const auto* number = std::get_if<std::int64_t>(&values[i])) {
            rc = sqlite3_bind_int64(statement, index, *number);
        } else {
            const std::string& text = std::get<std::string>(values[i]);
            rc = sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) {
            return fail(sqlite3_errmsg(database_));
        }
    }
    for (;;) {
        int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) {
            lastError_.clear();
            return true;
        }
        if (rc != SQLITE_ROW) {
            return fail(sqlite3_errmsg(database_));
        }
        // If the first row's first cell is NULL, *firstCell stays unset and executeScalar answers
        // none; the statement is not stepped further, and the finalizer ends it.
        if (collect.firstCell != nullptr) {
            if (sqlite3_column_count(statement) > 0 &&
                sqlite3_column_type(statement, 0) != SQLITE_NULL) {
                *collect.firstCell = cellText(statement, 0);
            }
            lastError_.clear();
            return true;
        }
        if (collect.rows == nullptr) {
            continue;
        }
        SqlRow row;
        int columns = sqlite3_column_count(statement);
        for (int column = 0; column < columns; ++column) {
            // NULL cells are left out of the row, so readers see them as missing keys; a non-NULL
            // "(null)" cell is kept, as an empty text, through cellText.
            if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
                continue;
            }
            // emplace does not overwrite, so when two result columns share a name, as in a join,
            // only the first is kept.
            row.emplace(sqlite3_column_name(statement, column), cellText(statement, column));
        }
        collect.rows->push_back(std::move(row));
    }
}

template <typename Result, typename Work>
Result DatabaseHelper::withDatabase(Result failed, Work work) {
    // Inside transaction() this thread already holds the lock and the connection is open; locking
    // the mutex again would block forever, and closing would end the transaction.
    if (inTransaction_) {
        return work();
    }
    std::lock_guard lock(databaseLock());
    if (!openDatabase()) {
        return failed;
    }
    Result result = work();
    closeDatabase();
    return result;
}

void DatabaseHelper::rollbackLocked() {
    // A failed statement or commit may have ended the transaction itself.
    if (sqlite3_get_autocommit(database_) == 0) {
        // runLocked clears or replaces lastError_, so the failure that led here is saved and
        // restored around the rollback.
        const std::string failure = lastError_;
        runLocked("rollback", {}, {});
        lastError_ = failure;
    }
}

bool DatabaseHelper::transaction(const std::function<bool()>& work) {
    // Refused before locking, because a nested call would wait on the lock this thread already
    // holds.
    if (inTransaction_) {
        return fail("a transaction is already running on this helper");
    }
    std::lock_guard lock(databaseLock());
    if (!openDatabase()) {
        return false;
    }
    // begin immediate takes the write lock at once, so other connections wait, up to the busy
    // timeout, instead of this transaction failing at its first write.
    if (!runLocked("begin immediate", {}, {})) {
        closeDatabase();
        return false;
    }
    inTransaction_ = true;
    bool ok = false;
    try {
        ok = work();
    } catch (...) {
        inTransaction_ = false;
        rollbackLocked();
        closeDatabase();
        throw;
    }
    inTransaction_ = false;
    // The commit is tried only when work answered true.
    ok = ok && runLocked("commit", {}, {});
    if (!ok) {
        rollbackLocked();
    }
    closeDatabase();
    return ok;
}

bool DatabaseHelper::run(const std::string& sql, const std::vector<SqlValue>& values,
                         std::vector<SqlRow>* rows) {
    // rows may be null: executeNonQuery passes null, and any rows are stepped through and dropped.
    return withDatabase(false, [&] { return runLocked(sql, values, Collect{rows, nullptr}); });
}

std::optional<std::vector<SqlRow>> DatabaseHelper::query(const std::string& sql,
                                                         const std::vector<SqlValue>& values) {
    std::vector<SqlRow> rows;
    // An empty result and a failure both give none; lastError() tells them apart, since it is
    // empty after a successful run.
    if (!run(sql, values, &rows) || rows.empty()) {
        return std::nullopt;
    }
    return rows;
}

bool DatabaseHelper::executeNonQuery(const std::string& sql, const std::vector<SqlValue>& values) {
    return run(sql, values, nullptr);
}

std::optional<std::string> DatabaseHelper::executeScalar(const std::string& sql,
                                                         const std::vector<SqlValue>& values) {
    return withDatabase(std::optional<std::string>(), [&] {
        std::optional<std::string> value;
        // The result of runLocked is not needed: a failed statement leaves value empty and
        // lastError() set.
        runLocked(sql, values, Collect{nullptr, &value});
        return value;
    });
}

std::optional<std::string> DatabaseHelper::getConfig(const std::string& name) {
    return withDatabase(std::optional<std::string>(), [&] { return configLocked(name); });
}

std::optional<std::string> DatabaseHelper::configLocked(const std::string& name) {
    std::vector<SqlRow> rows;
    // With several rows for one name, the first row returned is used.
    if (!runLocked("select Value from Config where Name=?", {name}, Collect{&rows, nullptr}) ||
        rows.empty()) {
        return std::nullopt;
    }
    // A NULL Value is left out of the row, so it reads as none, just like a name that has no row.
    auto it = rows.front().find("Value");
    if (it == rows.front().end()) {
        return std::nullopt;
    }
    return it->second;
}

bool DatabaseHelper::setConfig(const std::string& name, const std::string& value) {
    // The look-up and the write run under one holding of the lock: two threads setting a new
    // name at once must not both see it missing and insert it twice.
    return withDatabase(false, [&] { return setConfigLocked(name, value); });
}

bool DatabaseHelper::setConfigLocked(const std::string& name, const std::string& value) {
    // configLocked answering none, for a missing name or a NULL value, leads to an insert;
    // otherwise every row of that name is updated.
    return configLocked(name)
               ? runLocked("update Config set Value=? where Name=?", {value, name}, {})
               : runLocked("insert into Config (Name,Value) values(?,?)", {name, value}, {});
}

int DatabaseHelper::getVideosNumber(int videoType) {
    std::optional<std::string> count =
        executeScalar("select count(*) from Video where VideoType=?", {std::int64_t{videoType}});
    // A failed count reads as 0, the same as an empty list.
    return count ? intFromText(*count) : 0;
}

std::optional<std::vector<StoredVideo>> DatabaseHelper::getVideos(int videoType) {
    std::optional<std::vector<SqlRow>> rows =
        query("select * from Video where VideoType=? order by Id desc", {std::int64_t{videoType}});
    if (!rows) {
        return std::nullopt;
    }
    std::vector<StoredVideo> videos;
    videos.reserve(rows->size());
    for (const SqlRow& row : *rows) {
        videos.push_back(videoFromRow(row));
    }
    return videos;
}

bool DatabaseHelper::insertVideo(const StoredVideo& video, int videoType) {
    // Built on the first call and kept, since the column list is fixed.
    static const std::string statement = insertVideoStatement();
    std::vector<SqlValue> values;
    for (const StoredColumn& column : kStoredVideoColumns) {
        values.push_back(cellOf(video, column.member));
    }
    values.emplace_back(std::int64_t{videoType});
    // A video without a time of saving is stamped with the current time, in seconds since the
    // epoch.
    values.emplace_back(video.savedAt.value_or(static_cast<std::int64_t>(std::time(nullptr))));
    return executeNonQuery(statement, values);
}

bool DatabaseHelper::updateVideo(int videoId, int playPosition) {
    // Matching no row still succeeds, as an update of zero rows is not an error.
    return executeNonQuery("update Video set PlayPosition=?, SavedAt=? where VideoId=?",
                           {std::int64_t{playPosition},
                            static_cast<std::int64_t>(std::time(nullptr)), std::int64_t{videoId}});
}

bool DatabaseHelper::deleteVideo(int videoId, const std::optional<std::string>& videoInfoUrl,
                                 int videoType) {
    // Ids of 0 or below, such as the column's default 0, count as unknown, and the row is found by
    // its VideoInfoUrl instead.
    if (videoId > 0) {
        return executeNonQuery("delete from Video where VideoId=? and VideoType=?",
                               {std::int64_t{videoId}, std::int64_t{videoType}});
    }
    // An absent url matches rows whose VideoInfoUrl was stored as kAbsentText, the same text
    // insertVideo writes for it.
    return executeNonQuery("delete from Video where VideoInfoUrl=? and VideoType=?",
                           {textOrAbsent(videoInfoUrl), std::int64_t{videoType}});
}

bool DatabaseHelper::checkVideo(int videoId, const std::optional<std::string>& videoInfoUrl,
                                int videoType) {
    if (videoId > 0) {
        // query answers none both for zero rows and on failure, so a query that fails also reads
        // as not found.
        return query("select Id from Video where VideoId=? and VideoType=?",
                     {std::int64_t{videoId}, std::int64_t{videoType}})
            .has_value();
    }
    return query("select Id from Video where VideoInfoUrl=? and VideoType=?",
                 {textOrAbsent(videoInfoUrl), std::int64_t{videoType}})
        .has_value();
}

bool DatabaseHelper::upgradeStepLocked(int version) {
    // Version 4 gives step 2, the SavedAt column; a version outside the table answers true at
    // once, so it counts as done.
    const int step = version - kFirstSchemaStep;
    if (step < 0 || step >= static_cast<int>(std::size(kSchemaSteps)) ||
        runLocked(kSchemaSteps[step].statement, {}, {})) {
        return true;
    }
    const std::string failure = lastError_;
    std::optional<std::string> made;
    // Running the check overwrites lastError_, so the step's failure is kept aside and put back
    // when the step is really missing.
    runLocked(kSchemaSteps[step].alreadyMade, {}, Collect{nullptr, &made});
    // count(*) comes back as text, so only exactly "1" counts as made.
    if (made == "1") {
        return true;
    }
    lastError_ = failure;
    return false;
}

bool DatabaseHelper::upgradeDatabase(int version) {
    // Runs the step without a transaction and without recording the version; the ranged overload
    // below keeps the two together.
    std::lock_guard lock(databaseLock());
    if (!openDatabase()) {
        return false;
    }
    const bool ok = upgradeStepLocked(version);
    closeDatabase();
    return ok;
}

int DatabaseHelper::upgradeDatabase(int from, int to, const std::string& versionName) {
    std::lock_guard lock(databaseLock());
    if (!openDatabase()) {
        return from;
    }
    int reached = from;
    // For example, from 1 to 4 tries versions 2, 3 and 4; a failure at 3 answers 2, with 2 stored.
    // When from is not below to, nothing runs and from is the answer.
    for (int version = from + 1; version <= to; ++version) {
        // If begin fails, for example because the file stays busy past the timeout, the loop stops
        // at the last committed version.
        if (!runLocked("begin immediate", {}, {})) {
            break;
        }
        // Short-circuit order: a failed step never writes the version, and a failed version write
        // or commit is rolled back together with its step.
        const bool ok = upgradeStepLocked(version) &&
                        setConfigLocked(versionName, std::to_string(version)) &&
                        runLocked("commit", {}, {});
        if (!ok) {
            rollbackLocked();
            break;
        }
        reached = version;
    }
    closeDatabase();
    return reached;
}

}  // namespace vexa
