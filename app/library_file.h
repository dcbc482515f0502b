// The library to take along: the viewing history with its positions, the favourites and the
// watch-later list in one JSON file (its format is in README.md), written by one
// installation and merged into another's database.
//
// A file to import is outside input: it is bounded in size and nesting, every field it uses
// is checked for its type, and one that is not a library file of this version, or is
// damaged, is refused with the reason before the database is touched. The import makes all
// its changes in one transaction: a failure half-way leaves the lists as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/stored_video.h"

namespace vexa {

inline constexpr std::size_t kLibraryFileMaxBytes = std::size_t{16} << 20;
inline constexpr const char* kLibraryFormat = "vexavideo-library";
inline constexpr int kLibraryVersion = 1;

// Each list newest first, as the database lists them.
struct LibraryLists {
    std::vector<StoredVideo> history;
    std::vector<StoredVideo> favourites;
    std::vector<StoredVideo> watchLater;
};

// The file's text, stamped as exported at `exported`.
std::string libraryJson(const LibraryLists& lists, std::time_t exported);
// The lists of a library file's text; none, with `error` saying why, for text that is too
// large, not JSON, nested too deeply, not of this format and version, or has a field of the
// wrong type. Fields it does not know are left alone. An entry's texts that are missing
// read as empty; its save time, missing, as 0 (not known).
std::optional<LibraryLists> parseLibrary(std::string_view text, std::string& error);

// One list after an import: the entries, newest first, and what the import changed.
struct MergedList {
    std::vector<StoredVideo> videos;
    int added = 0;
    int updated = 0;
    bool changed() const { return added > 0 || updated > 0; }
};
// An entry is the same video as another by its id when that is above 0, else by its detail
// address. A video listed again later in the same imported list counts once, as its first
// entry. New videos are added, nothing is listed twice.
//
// The history: for a video in both, the entry saved later wins (its position and the rest);
// on equal or unknown times the stored one stays. The two are then interleaved by the time
// of saving, newest first, each keeping its own order; on equal times the stored entry
// comes first.
MergedList mergeHistory(const std::vector<StoredVideo>& stored,
                        const std::vector<StoredVideo>& imported);
// The favourites and the watch-later list: a video already there stays as it is, in its
// place; new ones follow those, in the imported order.
MergedList mergeSavedList(const std::vector<StoredVideo>& stored,
                          const std::vector<StoredVideo>& imported);

struct LibraryOutcome {
    std::string error;  // "" when it was done
    // What an export wrote.
    int history = 0;
    int favourites = 0;
    int watchLater = 0;
    // What an import changed, over the three lists.
    int added = 0;
    int updated = 0;
    bool ok() const { return error.empty(); }
};

// Writes the three lists of the database to `file` (owner-only), by way of a temporary file
// renamed into place: a failed export leaves no file, or the old one, under that name.
LibraryOutcome exportLibrary(const std::filesystem::path& file);
// Merges the library file at `file` into the database, all of it or, on any failure,
// nothing.
LibraryOutcome importLibrary(const std::filesystem::path& file);

}  // namespace vexa
