/*
 * Exports the history, favourites and watch-later lists to one JSON library file and imports them
 * back. Export reads all three lists in one database transaction, turns each row into an entry
 * with entryJson and writes the text atomically. Import reads the file under a size cap and parses
 * it under depth and value limits. It converts each entry with entryFrom, merges each list with
 * the stored rows and rewrites only the changed lists, all inside one transaction. Reading errors
 * are thrown as Refused and become a message at the public entry points. kLists fixes both the
 * order of the lists in the file and the stored list each key maps to.
 */
#include "app/library_file.h"

#include <climits>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <utility>

#include "data/video_fields.h"
#include "platform/services/atomic_file.h"
#include "store/database_helper.h"

namespace vexa {
namespace {

using nlohmann::json;

// The format nests three levels (file, list, entry); what lies deeper is refused, and a
// file of many tiny values cannot make the parsed document many times its own size.
constexpr int kMaxDepth = 16;
constexpr std::size_t kMaxValues = std::size_t{1} << 20;
// timeText writes this UTC form and parseTime reads it back; the trailing Z is literal text.
constexpr const char* kTimeFormat = "%Y-%m-%dT%H:%M:%SZ";

// Ties a list's key in the file to its stored video type and to the LibraryLists member holding
// it, so export and import can walk the three lists with one loop.
struct ListField {
    const char* name;
    int videoType;
    std::vector<StoredVideo> LibraryLists::*videos;
};
// In the order the file lists them.
constexpr ListField kLists[] = {
    {"history", kPlayHistory, &LibraryLists::history},
    {"favourites", kFavourites, &LibraryLists::favourites},
    {"watchLater", kWatchLater, &LibraryLists::watchLater},
};

// An entry's fields are the record's kept ones (the Video table's columns), under the record's
// own names; visits each but the video id, which leads every entry, with the member keeping it.
template <typename Visit>
void forEachEntryField(Visit visit) {
    for (const VideoField& field : kVideoFields) {
        // Fields without a column are not stored and so are neither written nor read. videoId is
        // skipped because entryJson and entryFrom handle it first.
        if (field.column != nullptr && std::string_view(field.name) != "videoId") {
            visit(field.name, *storedMemberOf(field.column));
        }
    }
}

// None for a time whose year has more than four digits, which would not read back.
std::optional<std::string> timeText(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    // tm_year counts from 1900. Years outside 0 to 9999 are refused so that %Y gives at most four
    // digits, which parseTime can read back.
    if (gmtime_r(&time, &utc) == nullptr || utc.tm_year + 1900 < 0 || utc.tm_year + 1900 > 9999) {
        return std::nullopt;
    }
    char text[64];
    if (std::strftime(text, sizeof text, kTimeFormat, &utc) == 0) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::int64_t> parseTime(const std::string& text) {
    std::tm utc{};
    const char* end = strptime(text.c_str(), kTimeFormat, &utc);
    // Any text left after the format, such as a fraction of a second or an offset, refuses the
    // time.
    if (end == nullptr || *end != '\0') {
        return std::nullopt;
    }
    // timegm reads the fields as UTC, which matches the Z that timeText writes.
    return static_cast<std::int64_t>(timegm(&utc));
}

// The video and when it was saved first, then the rest of the row.
nlohmann::ordered_json entryJson(const StoredVideo& video) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["videoId"] = video.videoId;
    // Not known: left out.
    if (const auto saved =
            video.savedAt.value_or(0) != 0 ? timeText(*video.savedAt) : std::nullopt) {
        entry["saved"] = *saved;
    }
    forEachEntryField([&](const char* name, const StoredMember& member) {
        if (const auto* text = std::get_if<std::optional<std::string> StoredVideo::*>(&member)) {
            // A missing text is written as an empty string, so every text field appears in every
            // entry.
            entry[name] = (video.**text).value_or("");
        } else if (const auto* number = std::get_if<int StoredVideo::*>(&member)) {
            entry[name] = video.**number;
        } else {
            // A time not known, or one that would not read back, is left out.
            const auto& when = video.*std::get<std::optional<std::time_t> StoredVideo::*>(member);
            if (const auto written = when ? timeText(*when) : std::nullopt) {
                entry[name] = *written;
            }
        }
    });
    return entry;
}

// Thrown while reading a file that is not one this client takes; the text is the reason.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

int wholeNumber(const json& value, const std::string& where) {
    // is_number_integer holds for signed and unsigned JSON integers but not for 1.0, which is
    // refused.
    if (!value.is_number_integer()) {
        throw Refused(where + " is not a whole number");
    }
    const auto number = value.get<std::int64_t>();
    // Unsigned values are compared as unsigned, because a value above the int64 range would read
    // back negative. For example, 3000000000 is above INT_MAX and is refused as out of range.
    if (value.is_number_unsigned() ? value.get<std::uint64_t>() > INT_MAX
                                   : number < INT_MIN || number > INT_MAX) {
        throw Refused(where + " is out of range");
    }
    return static_cast<int>(number);
}

std::int64_t time(const json& value, const std::string& where) {
    const std::optional<std::int64_t> seconds =
        value.is_string() ? parseTime(value.get<std::string>()) : std::nullopt;
    if (!seconds) {
        throw Refused(where + " is not a time such as 2024-05-01T20:07:00Z");
    }
    return *seconds;
}

StoredVideo entryFrom(const json& entry, const std::string& where) {
    if (!entry.is_object()) {
        throw Refused(where + " is not an object");
    }
    StoredVideo video;
    const auto id = entry.find("videoId");
    if (id == entry.end()) {
        throw Refused(where + ".videoId is missing");
    }
    video.videoId = wholeNumber(*id, where + ".videoId");
    forEachEntryField([&](const char* name, const StoredMember& member) {
        const auto found = entry.find(name);
        const std::string at = where + "." + name;
        if (const auto* text = std::get_if<std::optional<std::string> StoredVideo::*>(&member)) {
            // A text that is present must be a string. A missing one becomes an empty text,
            // matching how entryJson writes missing texts.
            if (found != entry.end() && !found->is_string()) {
                throw Refused(at + " is not a text");
            }
            video.** text = found == entry.end() ? "" : found->get<std::string>();
        } else if (found == entry.end()) {
            return;
        } else if (const auto* number = std::get_if<int StoredVideo::*>(&member)) {
            video.** number = wholeNumber(*found, at);
        } else {
            video.*std::get<std::optional<std::time_t> StoredVideo::*>(member) =
                static_cast<std::time_t>(time(*found, at));
        }
    });
    const auto saved = entry.find("saved");
    // An entry without "saved" gets 0. mergeHistory then replaces a stored video with it only when
    // the stored time is negative.
    video.savedAt = saved == entry.end() ? 0 : time(*saved, where + ".saved");
    return video;
}

json parseDocument(std::string_view text) {
    bool tooDeep = false;
    std::size_t values = 0;
    // nlohmann::json::parse calls this for each parse event, and a false return discards that
    // value while parsing continues. That is why the limits are recorded in tooDeep and values and
    // checked after parsing. Keys and closing brackets are not counted, so values counts each
    // opened object or array and each scalar.
    auto bounded = [&](int depth, json::parse_event_t event, json&) {
        if (event == json::parse_event_t::key || event == json::parse_event_t::object_end ||
            event == json::parse_event_t::array_end) {
            return true;
        }
        if (depth > kMaxDepth) {
            tooDeep = true;
            return false;
        }
        // Past the cap every further value is discarded; the count going over the cap is reported
        // after the parse.
        return ++values <= kMaxValues;
    };
    json document;
    try {
        document = json::parse(text.begin(), text.end(), bounded);
    } catch (const json::parse_error& error) {
        // parse_error carries the byte offset where reading stopped.
        throw Refused("the file is not valid JSON: it is damaged or cut short near byte " +
                      std::to_string(error.byte));
    } catch (const json::exception& error) {
        throw Refused(std::string("the file is not valid JSON: ") + error.what());
    }
    if (tooDeep) {
        throw Refused("the file nests values deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    if (values > kMaxValues) {
        throw Refused("the file holds more than " + std::to_string(kMaxValues) + " values");
    }
    return document;
}

LibraryLists listsFrom(const json& document) {
    if (!document.is_object()) {
        throw Refused("the file does not hold a JSON object");
    }
    const auto format = document.find("format");
    // The comparison is between JSON values, so a "format" that is not a string never matches.
    if (format == document.end() || *format != kLibraryFormat) {
        throw Refused(std::string("not a library file: its \"format\" is not \"") + kLibraryFormat +
                      "\"");
    }
    const auto version = document.find("version");
    if (version == document.end() || !version->is_number_integer()) {
        throw Refused("the library file has no version number");
    }
    // dump() shows the file's version as JSON, so a version 2 file is reported as "of version 2".
    if (*version != kLibraryVersion) {
        throw Refused("the library file is of version " + version->dump() +
                      "; this client reads version " + std::to_string(kLibraryVersion));
    }
    LibraryLists lists;
    for (const ListField& field : kLists) {
        const auto list = document.find(field.name);
        // A list the file leaves out stays empty and adds nothing in the merge.
        if (list == document.end()) {
            continue;
        }
        if (!list->is_array()) {
            throw Refused(std::string("\"") + field.name + "\" is not a list");
        }
        std::vector<StoredVideo>& videos = lists.*field.videos;
        videos.reserve(list->size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            // The entry's path names it in any reason, e.g. "favourites[3].videoId is missing".
            videos.push_back(
                entryFrom((*list)[i], std::string(field.name) + "[" + std::to_string(i) + "]"));
        }
    }
    return lists;
}

std::string keyOf(const StoredVideo& video) {
    // Videos are told apart by id when it is positive, and otherwise by detail address.
    return video.videoId > 0 ? "id " + std::to_string(video.videoId)
                             : "address " + video.videoInfoUrl.value_or("");
}

std::int64_t savedAt(const StoredVideo& video) {
    return video.savedAt.value_or(0);
}

// The imported list without the later entries of a video it already listed.
std::vector<StoredVideo> firstOfEach(const std::vector<StoredVideo>& imported) {
    std::set<std::string> seen;
    std::vector<StoredVideo> firsts;
    for (const StoredVideo& video : imported) {
        // insert reports whether the key is new, so only the first entry of each video is kept.
        if (seen.insert(keyOf(video)).second) {
            firsts.push_back(video);
        }
    }
    return firsts;
}

std::optional<std::string> readBounded(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = ec ? file.string() + ": " + ec.message() : file.string() + " is not a file";
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = file.string() + ": " + ec.message();
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::string text;
    // A file already known to be over the cap is not read at all.
    if (size <= kLibraryFileMaxBytes) {
        // One byte more than the cap, so that a file that grew meanwhile is still noticed.
        text.resize(kLibraryFileMaxBytes + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        // gcount gives the bytes actually read, so a shorter file leaves text at its true length.
        text.resize(static_cast<std::size_t>(in.gcount()));
        if (in.bad()) {
            error = "cannot read " + file.string();
            return std::nullopt;
        }
    }
    // The cap is checked on both the size seen before reading and the bytes read. A file that grew
    // past the cap in between yields cap + 1 bytes and is refused.
    if (size > kLibraryFileMaxBytes || text.size() > kLibraryFileMaxBytes) {
        error = file.string() + " is larger than the " +
                std::to_string(kLibraryFileMaxBytes >> 20) + " MiB a library file may hold";
        return std::nullopt;
    }
    return text;
}

// Every row of the list; false, with the database's reason, when it cannot be read.
bool readList(DatabaseHelper& database, int videoType, std::vector<StoredVideo>& videos) {
    std::optional<std::vector<StoredVideo>> rows = database.getVideos(videoType);
    videos = rows ? std::move(*rows) : std::vector<StoredVideo>{};
    // No rows and a failed read both answer none; only the failure leaves a reason.
    return rows || database.lastError().empty();
}

// Replaces the list's rows with `videos` (newest first), keeping each one's time of saving.
bool rewriteList(DatabaseHelper& database, int videoType, const std::vector<StoredVideo>& videos) {
    // Clears every row of the list, then inserts the given videos; importLibrary calls this inside
    // its transaction.
    if (!database.executeNonQuery("delete from Video where VideoType=?",
                                  {std::int64_t{videoType}})) {
        return false;
    }
    // Walks from the last (oldest) video to the first, so the newest is inserted last.
    for (auto video = videos.rbegin(); video != videos.rend(); ++video) {
        StoredVideo row = *video;
        // savedAt turns an unknown time into 0, so every inserted row carries an explicit time.
        row.savedAt = savedAt(*video);
        if (!database.insertVideo(row, videoType)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string libraryJson(const LibraryLists& lists, std::time_t exported) {
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["format"] = kLibraryFormat;
    document["version"] = kLibraryVersion;
    // An export time that timeText cannot write becomes an empty string.
    document["exported"] = timeText(exported).value_or("");
    for (const ListField& field : kLists) {
        nlohmann::ordered_json entries = nlohmann::ordered_json::array();
        for (const StoredVideo& video : lists.*field.videos) {
            entries.push_back(entryJson(video));
        }
        document[field.name] = std::move(entries);
    }
    // A stored text that is not UTF-8 is written with replacement characters rather than
    // failing the whole export.
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::optional<LibraryLists> parseLibrary(std::string_view text, std::string& error) {
    // Checked before parsing, so text given here directly meets the same cap that readBounded
    // applies to files.
    if (text.size() > kLibraryFileMaxBytes) {
        error = "the file is larger than the " + std::to_string(kLibraryFileMaxBytes >> 20) +
                " MiB a library file may hold";
        return std::nullopt;
    }
    try {
        return listsFrom(parseDocument(text));
    } catch (const Refused& refused) {
        error = refused.what();
    }
    return std::nullopt;
}

// Merges two histories, taken as newest first. An imported video not stored is added, and a stored
// one is replaced only when the imported time is later. The kept stored rows and the winners are
// then merged by time, and a stored row goes first on a tie. Example: stored A at 100 and B at 50,
// imported B at 80 and C at 60. B replaces the stored B and C is added, giving A 100, B 80, C 60
// with updated 1 and added 1.
MergedList mergeHistory(const std::vector<StoredVideo>& stored,
                        const std::vector<StoredVideo>& imported) {
    MergedList merged;
    // Each stored video's time of saving (its first entry's, should it have two).
    std::map<std::string, std::int64_t> inStore;
    for (const StoredVideo& video : stored) {
        inStore.emplace(keyOf(video), savedAt(video));
    }
    // The imported entries that win, and the stored videos they replace.
    std::vector<StoredVideo> winners;
    std::set<std::string> replaced;
    for (const StoredVideo& video : firstOfEach(imported)) {
        const std::string key = keyOf(video);
        const auto old = inStore.find(key);
        if (old == inStore.end()) {
            winners.push_back(video);
            ++merged.added;
        } else if (savedAt(video) > old->second) {
            winners.push_back(video);
            replaced.insert(key);
            ++merged.updated;
        }
    }
    std::vector<StoredVideo> kept;
    for (const StoredVideo& video : stored) {
        // Every stored entry of a replaced video is dropped, duplicates included.
        if (replaced.count(keyOf(video)) == 0) {
            kept.push_back(video);
        }
    }
    auto keptAt = kept.begin();
    auto winnerAt = winners.begin();
    while (keptAt != kept.end() || winnerAt != winners.end()) {
        // Using >= lets stored rows go first among equal times.
        const bool takeKept = winnerAt == winners.end() ||
                              (keptAt != kept.end() && savedAt(*keptAt) >= savedAt(*winnerAt));
        merged.videos.push_back(takeKept ? *keptAt++ : *winnerAt++);
    }
    return merged;
}

// Stored rows stay as they are and where they are. Imported videos not yet listed are appended in
// file order, and later duplicates within the import are skipped because listed grows as they are
// added. updated stays 0.
MergedList mergeSavedList(const std::vector<StoredVideo>& stored,
                          const std::vector<StoredVideo>& imported) {
    MergedList merged;
    merged.videos = stored;
    std::set<std::string> listed;
    for (const StoredVideo& video : stored) {
        listed.insert(keyOf(video));
    }
    for (const StoredVideo& video : imported) {
        if (listed.insert(keyOf(video)).second) {
            merged.videos.push_back(video);
            ++merged.added;
        }
    }
    return merged;
}

LibraryOutcome exportLibrary(const std::filesystem::path& file) {
    LibraryOutcome outcome;
    LibraryLists lists;
    DatabaseHelper database;
    // Read together, so that a video moving between lists meanwhile is not caught twice.
    const bool read = database.transaction([&] {
        for (const ListField& field : kLists) {
            if (!readList(database, field.videoType, lists.*field.videos)) {
                return false;
            }
        }
        return true;
    });
    if (!read) {
        outcome.error = "cannot read the lists: " + database.lastError();
        return outcome;
    }
    const std::string text = libraryJson(lists, std::time(nullptr));
    // The cap applies on export too, so no file is written that import would refuse.
    if (text.size() > kLibraryFileMaxBytes) {
        outcome.error = "the lists are larger than the " +
                        std::to_string(kLibraryFileMaxBytes >> 20) + " MiB a library file may hold";
        return outcome;
    }
    // Mode 0600 leaves the file readable and writable by its owner only. A failure's reason is
    // written into outcome.error.
    if (!writeFileAtomically(file, text, 0600, outcome.error)) {
        return outcome;
    }
    // The counts are set only once the file has been written.
    outcome.history = static_cast<int>(lists.history.size());
    outcome.favourites = static_cast<int>(lists.favourites.size());
    outcome.watchLater = static_cast<int>(lists.watchLater.size());
    return outcome;
}

LibraryOutcome importLibrary(const std::filesystem::path& file) {
    LibraryOutcome outcome;
    const std::optional<std::string> text = readBounded(file, outcome.error);
    if (!text) {
        return outcome;
    }
    std::string error;
    const std::optional<LibraryLists> lists = parseLibrary(*text, error);
    if (!lists) {
        outcome.error = file.string() + ": " + error;
        return outcome;
    }
    DatabaseHelper database;
    int added = 0;
    int updated = 0;
    const bool done = database.transaction([&] {
        // The counts are reset on entry, so they come only from this run of the body.
        added = updated = 0;
        for (const ListField& field : kLists) {
            std::vector<StoredVideo> stored;
            if (!readList(database, field.videoType, stored)) {
                return false;
            }
            const std::vector<StoredVideo>& imported = *lists.*field.videos;
            // History is merged by saved time; favourites and watch later only gain the videos
            // they do not yet list.
            const MergedList merged = field.videoType == kPlayHistory
                                          ? mergeHistory(stored, imported)
                                          : mergeSavedList(stored, imported);
            // A list is deleted and rewritten only when changed() reports a change.
            if (merged.changed() && !rewriteList(database, field.videoType, merged.videos)) {
                return false;
            }
            added += merged.added;
            updated += merged.updated;
        }
        return true;
    });
    if (!done) {
        // On failure, added and updated stay 0 in the outcome, and the reason is the database's
        // last error.
        outcome.error = "nothing was imported: " + database.lastError();
        return outcome;
    }
    outcome.added = added;
    outcome.updated = updated;
    return outcome;
}

}  // namespace vexa
