/*
 * Reads and writes the download records in the Downloading table and keeps the files beside each
 * download in a folder named by its id under the download root. Queries share one column list, and
 * every result set goes through parseRows and parseFromDatabase, so each reader fills records the
 * same way. Each statement opens its own DatabaseHelper. The folder helpers create the folder on
 * demand. Playlists are moved or copied in as "1.m3u8", and a short failure text sits in a file
 * called "failure" next to them. Finished downloads are listed in locale-aware, case-folded name
 * order.
 */
#include "downloads/downloading.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <fstream>

#include "platform/log/log.h"
#include "platform/services/atomic_file.h"
#include "store/setting.h"

namespace vexa {
namespace {

// The column order every select returns; parseFromDatabase finds cells by name, so the order only
// has to match the names it reads.
constexpr const char* kColumns =
    "Id,Name,Url,Referrer,Progress,Status,Size,Duration,MediaInfo,PlayPosition,Priority,PlayTime,"
    "Thumbnail,DownloadVideoId,DownloadVideoInfoUrl";
constexpr const char* kPlaylistName = "1.m3u8";

// For example selectFrom(" where Id=?") gives "select Id,Name,... from Downloading where Id=?";
// the tail must begin with a space.
std::string selectFrom(const std::string& tail) {
    return std::string("select ") + kColumns + " from Downloading" + tail;
}

// A failed query (no rows at all) gives an empty vector, the same as a query that matched nothing.
std::vector<Downloading> parseRows(const std::optional<std::vector<SqlRow>>& rows) {
    std::vector<Downloading> records;
    if (rows) {
        for (const SqlRow& row : *rows) {
            records.push_back(Downloading::parseFromDatabase(row));
        }
    }
    return records;
}

// Only the first row is kept, so callers should make their statement match at most one row or
// order it; none gives nullopt.
std::optional<Downloading> firstRecord(const std::string& sql,
                                       const std::vector<SqlValue>& values) {
    DatabaseHelper helper;
    std::vector<Downloading> records = parseRows(helper.query(sql, values));
    if (records.empty()) {
        return std::nullopt;
    }
    return records.front();
}

// Leading blanks, a sign and digits, as the cells were always read; a cell that is not a
// number leaves the default.
template <typename Number>
void readNumber(const SqlRow& row, const char* column, Number& field) {
    auto it = row.find(column);
    if (it == row.end()) {
        return;
    }
    // errno is cleared first so that ERANGE can only come from this strtoll call.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(it->second.c_str(), &end, 10);
    // Nothing parsed (an empty or non-numeric cell) or a value beyond long long leaves the field
    // as it was. A cell like "12abc" still reads as 12, because trailing text is not checked.
    if (end == it->second.c_str() || errno == ERANGE) {
        return;
    }
    field = static_cast<Number>(value);
}

void readText(const SqlRow& row, const char* column, std::string& field) {
    auto it = row.find(column);
    if (it != row.end()) {
        field = it->second;
    }
}

// Trailing slashes are dropped, but never the last character. "a/b/" gives "b", "abc" gives "abc"
// and "/" stays "/".
std::string lastPathComponent(const std::string& name) {
    std::string trimmed = name;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos || trimmed.size() == 1 ? trimmed : trimmed.substr(slash + 1);
}

// Case folded through the wide characters of the current locale, so that letters beyond
// ASCII compare without case too; text the locale cannot read stays as it is.
std::wstring foldedForSorting(const std::string& text) {
    // The first mbsrtowcs call has no destination and only counts the wide characters; the state
    // and source are reset before the second call converts them.
    std::mbstate_t state{};
    const char* source = text.c_str();
    // NOLINTNEXTLINE(concurrency-mt-unsafe): with a state of its own it shares nothing
    const size_t length = std::mbsrtowcs(nullptr, &source, 0, &state);
    // Text invalid in the current locale falls back to widening each byte unchanged, so sorting
    // still has something to compare.
    if (length == static_cast<size_t>(-1)) {
        return std::wstring(text.begin(), text.end());
    }
    std::wstring wide(length, L'\0');
    state = std::mbstate_t{};
    source = text.c_str();
    // NOLINTNEXTLINE(concurrency-mt-unsafe): with a state of its own it shares nothing
    if (std::mbsrtowcs(wide.data(), &source, length, &state) != length) {
        return std::wstring(text.begin(), text.end());
    }
    for (wchar_t& c : wide) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return wide;
}

}  // namespace

std::filesystem::path Downloading::getM3u8Folder(int id) {
    // The path is returned even when creating the folder failed; the failure is only logged.
    std::filesystem::path folder = Setting::getDownloadingFolder() / std::to_string(id);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        log::warning("downloads",
                     "cannot create the folder " + folder.string() + ": " + ec.message());
    }
    return folder;
}

std::filesystem::path Downloading::getM3u8FilePath(int id) {
    return getM3u8Folder(id) / kPlaylistName;
}

std::string Downloading::copyPathToPath(const std::string& source,
                                        const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path destination = folder / kPlaylistName;
    // A "1.m3u8" already there wins: it is returned without touching `source`, even when `source`
    // is empty.
    if (std::filesystem::exists(destination, ec)) {
        return destination.string();
    }
    if (source.empty()) {
        return {};
    }
    // A rename within one file system is a single step. Only a cross-device error falls back to
    // copying; other rename errors go straight to the warning below.
    std::filesystem::rename(source, destination, ec);
    if (ec == std::errc::cross_device_link) {
        // Another file system: copy, and drop the source only once the copy is whole.
        ec.clear();
        std::filesystem::copy_file(source, destination, ec);
        if (!ec) {
            std::filesystem::remove(source, ec);
            ec.clear();
        } else {
            // A failed copy removes whatever partial destination it left, so a later call does not
            // take it for a finished playlist.
            std::filesystem::remove(destination);
        }
    }
    if (ec) {
        log::warning("downloads", "cannot move the playlist " + source + " to " +
                                      destination.string() + ": " + ec.message());
        return {};
    }
    return destination.string();
}

bool Downloading::securePlaylist(int id, const std::string& source) {
    // A playlist of a few thousand segments is well under this; anything larger is no
    // playlist the client wrote.
    constexpr std::uintmax_t kMaxPlaylistBytes = 16u << 20;
    const std::filesystem::path destination = getM3u8FilePath(id);
    std::error_code ec;
    // An existing playlist counts as secured, so repeated calls for the same id are harmless.
    if (std::filesystem::exists(destination, ec)) {
        return true;
    }
    std::string problem;
    const std::uintmax_t size = std::filesystem::file_size(source, ec);
    if (ec) {
        problem = ec.message();
    } else if (size > kMaxPlaylistBytes) {
        problem = "larger than a playlist can be";
    } else {
        // The whole file is read into memory, bounded by the size check, and then written in one
        // atomic step with owner-only permissions, so the destination is either complete or
        // absent.
        std::ifstream in(source, std::ios::binary);
        std::string contents(size, '\0');
        if (!in.read(contents.data(), static_cast<std::streamsize>(size))) {
            problem = "cannot be read";
        } else if (writeFileAtomically(destination, contents, 0600, problem)) {
            return true;
        }
    }
    log::warning("downloads", "cannot keep the playlist " + source + " for download " +
                                  std::to_string(id) + ": " + problem);
    return false;
}

namespace {

constexpr const char* kFailureFileName = "failure";
// Caps both what setFailureReason stores and what failureReason reads back.
constexpr std::streamsize kMaxFailureBytes = 1024;

}  // namespace

void Downloading::setFailureReason(int id, const std::string& reason) {
    const std::filesystem::path path =
        Setting::getDownloadingFolder() / std::to_string(id) / kFailureFileName;
    std::error_code ec;
    // An empty reason removes the file; a missing file is not reported.
    if (reason.empty()) {
        std::filesystem::remove(path, ec);
        return;
    }
    std::string error;
    // Only the first 1024 bytes of a longer reason are kept.
    if (!writeFileAtomically(path, reason.substr(0, kMaxFailureBytes), 0600, error)) {
        log::warning("downloads",
                     "cannot keep why download " + std::to_string(id) + " failed: " + error);
    }
}

std::string Downloading::failureReason(int id) {
    // If the file does not exist the stream fails to open, read extracts nothing, and gcount() of
    // 0 shrinks the result to "".
    std::ifstream in(Setting::getDownloadingFolder() / std::to_string(id) / kFailureFileName,
                     std::ios::binary);
    std::string reason(kMaxFailureBytes, '\0');
    in.read(reason.data(), kMaxFailureBytes);
    reason.resize(static_cast<size_t>(in.gcount()));
    return reason;
}

bool Downloading::insert(Downloading& record) {
    DatabaseHelper helper;
    // MAX over unfinished rows. If the highest is 5, the new record gets 6; with no unfinished
    // rows the SQL MAX is null, and the record keeps the priority it came with.
    const std::optional<std::string> highest = helper.executeScalar(
        "select MAX(Priority) from Downloading where Status<>?", {std::int64_t{kDownloadDone}});
    if (highest && !highest->empty()) {
        record.priority = static_cast<int>(std::strtol(highest->c_str(), nullptr, 10)) + 1;
    }
    // Id is left out so the database assigns it. This call does not write the assigned id back
    // into `record`.
    return helper.executeNonQuery(
        "insert into Downloading (Name,Url,Referrer,Progress,Status,Size,Duration,MediaInfo,"
        "PlayPosition,Priority,PlayTime,Thumbnail,DownloadVideoId,DownloadVideoInfoUrl) values "
        "(?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {record.name, record.url, record.referrer, std::int64_t{record.progress},
         std::int64_t{record.status}, static_cast<std::int64_t>(record.size),
         std::int64_t{record.duration}, record.mediaInfo, std::int64_t{record.playPosition},
         std::int64_t{record.priority}, record.playTime, record.thumbnailUrl,
         std::int64_t{record.downloadVideoId}, record.downloadVideoInfoUrl});
}

bool Downloading::deleteById(int id) {
    const std::filesystem::path folder = Setting::getDownloadingFolder() / std::to_string(id);
    std::error_code ec;
    // The folder goes first, then the row; a folder that cannot be removed is logged and the row
    // is deleted anyway.
    std::filesystem::remove_all(folder, ec);
    if (ec) {
        log::warning("downloads", "cannot remove " + folder.string() + ": " + ec.message());
    }
    DatabaseHelper helper;
    return helper.executeNonQuery("delete from Downloading where Id=?", {std::int64_t{id}});
}

bool Downloading::updateStatus(int id, int status) {
    DatabaseHelper helper;
    return helper.executeNonQuery("update Downloading set Status=? where Id=?",
                                  {std::int64_t{status}, std::int64_t{id}});
}

bool Downloading::updateProgress(int id, int progress, std::uint64_t size, int duration) {
    DatabaseHelper helper;
    return helper.executeNonQuery("update Downloading set Progress=?,Size=?,Duration=? where Id=?",
                                  {std::int64_t{progress}, static_cast<std::int64_t>(size),
                                   std::int64_t{duration}, std::int64_t{id}});
}

bool Downloading::updatePlayPosition(int id, int playPosition) {
    DatabaseHelper helper;
    // The play time is the current wall-clock time in seconds since 1970, taken when the row is
    // written.
    return helper.executeNonQuery(
        "update Downloading set PlayPosition=?,PlayTime=? where Id=?",
        {std::int64_t{playPosition}, static_cast<std::int64_t>(std::time(nullptr)),
         std::int64_t{id}});
}

bool Downloading::stopAll() {
    DatabaseHelper helper;
    // Paused and failed rows are untouched, so failed downloads stay failed across starts.
    return helper.executeNonQuery("update Downloading set Status=? where Status=? or Status=?",
                                  {std::int64_t{kDownloadPaused}, std::int64_t{kDownloadWaiting},
                                   std::int64_t{kDownloadRunning}});
}

std::vector<Downloading> Downloading::getDownloading() {
    DatabaseHelper helper;
    return parseRows(helper.query(selectFrom(" order by Id desc")));
}

std::vector<Downloading> Downloading::getDownloading(int status) {
    DatabaseHelper helper;
    // Unfinished statuses keep the SQL queue order (priority, then id). Finished ones are
    // re-sorted by name below.
    const bool done = status == kDownloadDone;
    std::vector<Downloading> records = parseRows(helper.query(
        selectFrom(done ? " where Status=? order by Name" : " where Status=? order by Priority,Id"),
        {std::int64_t{status}}));
    if (done) {
        // stable_sort keeps the SQL order by full Name among entries whose last components collate
        // equal. Both names are folded again on every comparison.
        std::stable_sort(
            records.begin(), records.end(), [](const Downloading& a, const Downloading& b) {
                // wcscoll compares under the current locale's collation, after the case folding.
                return std::wcscoll(foldedForSorting(lastPathComponent(a.name)).c_str(),
                                    foldedForSorting(lastPathComponent(b.name)).c_str()) < 0;
            });
    }
    return records;
}

std::optional<Downloading> Downloading::getDownloadingById(int id) {
    return firstRecord(selectFrom(" where Id=?"), {std::int64_t{id}});
}

std::optional<Downloading> Downloading::getDownloadingByUrl(const std::string& url) {
    return firstRecord(selectFrom(" where Url=?"), {url});
}

std::optional<Downloading> Downloading::getNextDownloading() {
    // Lowest priority first, and among equal priorities the lowest id; limit 1 takes the head of
    // that queue.
    return firstRecord(selectFrom(" where Status=? order by Priority,Id limit 1"),
                       {std::int64_t{kDownloadWaiting}});
}

std::optional<std::set<int>> Downloading::getAllIds() {
    DatabaseHelper helper;
    const std::optional<std::vector<SqlRow>> rows = helper.query("select Id from Downloading");
    // A null result with an error message means the table could not be read; a null result without
    // one is treated as an empty table.
    if (!rows && !helper.lastError().empty()) {
        return std::nullopt;
    }
    std::set<int> ids;
    for (const Downloading& record : parseRows(rows)) {
        ids.insert(record.id);
    }
    return ids;
}

// Each field starts from its default in Downloading and is overwritten only by a present, readable
// cell.
Downloading Downloading::parseFromDatabase(const SqlRow& row) {
    Downloading record;
    readNumber(row, "Id", record.id);
    readText(row, "Name", record.name);
    readText(row, "Url", record.url);
    readText(row, "Referrer", record.referrer);
    readNumber(row, "Progress", record.progress);
    readNumber(row, "Status", record.status);
    readNumber(row, "Size", record.size);
    readNumber(row, "Duration", record.duration);
    readText(row, "MediaInfo", record.mediaInfo);
    readNumber(row, "PlayPosition", record.playPosition);
    readNumber(row, "Priority", record.priority);
    readNumber(row, "PlayTime", record.playTime);
    readText(row, "Thumbnail", record.thumbnailUrl);
    readNumber(row, "DownloadVideoId", record.downloadVideoId);
    readText(row, "DownloadVideoInfoUrl", record.downloadVideoInfoUrl);
    return record;
}

}  // namespace vexa
