/*
 * Prints, edits and moves the personal lists kept in the database: play history, watch later and
 * favourites as JSON lines, plus library export and import. Each command checks the database
 * version through Setting before it touches the database, then works through its own
 * DatabaseHelper. PersonalListCommand turns its VIDEO word into a Video with RecordFor, asking the
 * portal only for detail addresses. Usage errors are thrown before anything is read or written.
 */
#include "tools/vexa-cli/list_commands.h"

#include <stdexcept>
#include <variant>

#include "app/library_file.h"
#include "data/endpoints.h"
#include "data/portal_configuration.h"
#include "resolve/video_history.h"
#include "store/database_helper.h"
#include "store/setting.h"
#include "tools/vexa-cli/portal_query.h"
#include "tools/vexa-cli/record_lines.h"

namespace vexa::cli {
namespace {

// A failed read yields an empty list, so the command prints nothing and still returns 0; each
// stored entry is turned back into a Video and printed as one JSON line.
int PrintList(int type, std::ostream& out) {
    DatabaseHelper database;
    for (const StoredVideo& stored :
         database.getVideos(type).value_or(std::vector<StoredVideo>{})) {
        out << VideoJson(videoFrom(stored)).dump() << "\n";
    }
    return 0;
}

// An id is stored as it is; a detail address is asked of the portal, so the entry carries the
// title and picture the list shows.
Video RecordFor(const std::string& video) {
    if (!video.starts_with("http://") && !video.starts_with("https://")) {
        Video record;
        record.videoId = ParseNumber(video, "VIDEO (a video id or a detail address)", 1, 999999999);
        return record;
    }
    // Any portal answer other than a VideoDetail ends in the QueryFailure below.
    const RequestResult result =
        AskPortal(endpoint::getVideoInfo(data_type::kSimpleVideoInfo, video), *portalAddresses());
    if (const auto* detail = std::get_if<VideoDetail>(&result)) {
        // The detail's own fields are not the record's.
        Video record = static_cast<const Video&>(*detail);
        // The address is kept so the list entry can be checked and deleted by it as well as by id.
        record.videoInfoUrl = video;
        return record;
    }
    throw QueryFailure("the detail " + video + " names no video");
}

}  // namespace

int HistoryCommand(const Words&, std::ostream& out) {
    Setting::checkDatabaseVersion();
    return PrintList(kPlayHistory, out);
}

int PersonalListCommand(const std::vector<std::string>& args, size_t at, std::ostream& out) {
    const std::string& list = args[at - 1];
    // Every list name but "later" selects favourites.
    const int type = list == "later" ? kWatchLater : kFavourites;
    // Checked before args[at] is read, since "later" or "fav" may be the last word.
    if (at >= args.size()) {
        throw UsageError(list + " needs add, list or remove");
    }
    Setting::checkDatabaseVersion();
    const std::string& action = args[at];
    if (action == "list") {
        NoMoreWords(args, at + 1);
        return PrintList(type, out);
    }
    if (action != "add" && action != "remove") {
        throw UsageError("unknown " + list + " action '" + action + "'");
    }
    const Words words(args, at + 1, {}, 1);
    const Video record = RecordFor(words.positional[0]);
    DatabaseHelper database;
    // One entry per video: adding again moves it to the top.
    const std::optional<std::string> address =
        record.videoInfoUrl.empty() ? std::nullopt : std::optional(record.videoInfoUrl);
    // Looked up once; remove needs the entry, and add deletes it first so the insert puts it on
    // top.
    const bool listed = database.checkVideo(record.videoId, address, type);
    if (action == "remove") {
        if (!listed) {
            throw std::runtime_error(words.positional[0] + " is not in the list");
        }
        if (!database.deleteVideo(record.videoId, address, type)) {
            throw std::runtime_error("cannot remove it: " + database.lastError());
        }
        return 0;
    }
    // When the entry is listed and its delete fails, the insert is skipped; either failure reports
    // the database's last error.
    if ((listed && !database.deleteVideo(record.videoId, address, type)) ||
        !database.insertVideo(storedVideoFrom(record), type)) {
        throw std::runtime_error("cannot store it: " + database.lastError());
    }
    // The record printed is the one just built, not read back from the database.
    out << VideoJson(record).dump() << "\n";
    return 0;
}

int LibraryCommand(const std::vector<std::string>& args, size_t at, std::ostream& out) {
    if (at >= args.size()) {
        throw UsageError("library needs export or import");
    }
    const std::string& action = args[at];
    if (action != "export" && action != "import") {
        throw UsageError("unknown library action '" + action + "'");
    }
    // The file word is taken before the version check, so a missing file name fails without
    // touching the database.
    const std::string file = Words(args, at + 1, {}, 1).positional[0];
    Setting::checkDatabaseVersion();
    const LibraryOutcome outcome = action == "export" ? exportLibrary(file) : importLibrary(file);
    if (!outcome.ok()) {
        throw std::runtime_error(outcome.error);
    }
    // Export reports per-list counts, import reports new and updated entries; both come from the
    // same LibraryOutcome.
    if (action == "export") {
        out << "exported " << outcome.history << " history entries, " << outcome.favourites
            << " favourites, " << outcome.watchLater << " watch later to " << file << "\n";
    } else {
        out << "imported " << file << ": " << outcome.added << " new, " << outcome.updated
            << " updated\n";
    }
    return 0;
}

}  // namespace vexa::cli
