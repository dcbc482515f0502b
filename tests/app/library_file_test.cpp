/*
 * Tests the library file. Export writes the play history, favourites and watch-later lists to one
 * JSON document. Import merges such a document into what is stored, and the pure merge rules
 * behind it are tested on their own. Helpers build fully filled rows and minimal merge entries,
 * store lists in the order the database returns them, and read all three back. Cases cover a full
 * round trip, the history and saved-list merge rules, refusals of wrong files that must leave the
 * lists unchanged, and a disk that fills part way.
 */
#include "app/library_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/services/app_data_folder.h"
#include "store/database_helper.h"
#include "store/setting.h"
#include "tests/platform/services/scratch_filesystem.h"
#include "tests/store/store_test_folder.h"

namespace vexa {
namespace {

// A row as the app stores it, with every field filled.
StoredVideo full(int id, std::int64_t saved) {
    StoredVideo video;
    video.videoId = id;
    // Each field differs per id, so a round trip that mixed rows or dropped a field would show; id
    // 11 gets position 61011.
    video.playPosition = 61000 + id;
    video.m3u8File = "/home/u/.local/share/vexavideo/__ignore/temp/" + std::to_string(id);
    // The title carries double quotes and the artist an apostrophe, so the JSON round trip must
    // keep both intact.
    video.title = "第" + std::to_string(id) + "集 \"引号\"";
    video.description = "简介";
    video.playUrl = "http://portal.test/play/" + std::to_string(id);
    video.thumbnailUrl = "http://portal.test/t/" + std::to_string(id) + ".jpg";
    video.videoInfoUrl = "http://portal.test/detail/" + std::to_string(id);
    video.channelType = 2;
    video.duration = "01:05";
    video.shareUrl = "http://portal.test/s/" + std::to_string(id);
    video.artist = "O'Brien";
    video.type = "电影";
    video.pubTime = 1336000020;  // a whole minute
    video.videoCount = "12";
    video.score = 87;
    video.savedAt = saved;
    return video;
}

// An entry as the merge sees it: the id (0: by address), its position and time of saving.
StoredVideo entry(int id, int position, std::int64_t saved, const std::string& address = "") {
    StoredVideo video;
    video.videoId = id;
    video.videoInfoUrl =
        address.empty() ? "http://portal.test/detail/" + std::to_string(id) : address;
    video.playPosition = position;
    video.savedAt = saved;
    return video;
}

// Renders each video as "id@position ", or "address@position " when the id is 0, for failure
// messages; entry(2, 900, 400) gives "2@900 ". A row with id 0 must have videoInfoUrl set, since
// it is dereferenced.
std::string describe(const std::vector<StoredVideo>& videos) {
    std::string text;
    for (const StoredVideo& video : videos) {
        text += (video.videoId > 0 ? std::to_string(video.videoId) : *video.videoInfoUrl) + "@" +
                std::to_string(video.playPosition) + " ";
    }
    return text;
}

class LibraryFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Setting::checkDatabaseVersion()); }

    // Stores the list as the database lists it, newest first.
    static void Store(int videoType, const std::vector<StoredVideo>& newestFirst) {
        DatabaseHelper database;
        // Inserting from the back makes the first element the last one inserted, so the list reads
        // back newest first in the given order.
        for (auto video = newestFirst.rbegin(); video != newestFirst.rend(); ++video) {
            ASSERT_TRUE(database.insertVideo(*video, videoType)) << database.lastError();
        }
    }
    static LibraryLists Stored() {
        DatabaseHelper database;
        auto list = [&database](int videoType) {
            // A list that cannot be read counts as empty here, so a read failure shows up as
            // mismatched lists.
            return database.getVideos(videoType).value_or(std::vector<StoredVideo>{});
        };
        return {list(kPlayHistory), list(kFavourites), list(kWatchLater)};
    }
    static void ExpectSameLists(const LibraryLists& actual, const LibraryLists& expected) {
        EXPECT_EQ(actual.history, expected.history) << describe(actual.history);
        EXPECT_EQ(actual.favourites, expected.favourites) << describe(actual.favourites);
        EXPECT_EQ(actual.watchLater, expected.watchLater) << describe(actual.watchLater);
    }
    std::filesystem::path Write(const std::string& name, const std::string& text) const {
        std::filesystem::path path = folder_.path() / name;
        // Binary mode writes the text byte for byte, so the cut-short and oversized cases reach
        // the importer exactly as built.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    test::StoreTestFolder folder_;
};

TEST_F(LibraryFileTest, ExportWipeImportGivesTheSameListsAndImportingTwiceAddsNothing) {
    // These rows exercise the format's edge cases: one known only by address (id 0), one watched
    // to the end (position -1), and one with no saved time (savedAt 0) and no publish time.
    StoredVideo byAddress = full(0, 1700000200);
    byAddress.videoInfoUrl = "http://portal.test/detail?name=只有地址";
    StoredVideo watchedToTheEnd = full(12, 1700000100);
    watchedToTheEnd.playPosition = -1;
    StoredVideo fromAnOldFile = full(13, 0);  // saved before times were kept
    fromAnOldFile.pubTime.reset();
    Store(kPlayHistory, {full(11, 1700000300), byAddress, watchedToTheEnd, fromAnOldFile});
    Store(kFavourites, {full(12, 1700000400), full(21, 1700000050)});
    Store(kWatchLater, {full(31, 1700000500)});
    const LibraryLists before = Stored();
    ASSERT_EQ(before.history.size(), 4u);

    const std::filesystem::path file = folder_.path() / "out" / "library.json";
    LibraryOutcome exported = exportLibrary(file);
    ASSERT_TRUE(exported.ok()) << exported.error;
    EXPECT_EQ(exported.history, 4);
    EXPECT_EQ(exported.favourites, 2);
    EXPECT_EQ(exported.watchLater, 1);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the history is the user's alone";
    // The out folder is created by the export and afterwards holds only the finished file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1)
        << "no temporary file is left beside it";
    // The documented shape.
    std::ifstream in(file);
    const nlohmann::json document = nlohmann::json::parse(in);
    EXPECT_EQ(document["format"], "vexavideo-library");
    EXPECT_EQ(document["version"], 1);
    // byAddress is the second newest history row, so it sits at index 1 with videoId 0 and its
    // address.
    EXPECT_EQ(document["history"][1]["videoId"], 0);
    EXPECT_EQ(document["history"][1]["videoInfoUrl"], "http://portal.test/detail?name=只有地址");
    EXPECT_EQ(document["history"][2]["playPosition"], -1);
    // savedAt 1700000300 is written as UTC in ISO 8601 form: 1700000000 is 2023-11-14T22:13:20Z,
    // and 300 seconds later is 22:18:20.
    EXPECT_EQ(document["history"][0]["saved"], "2023-11-14T22:18:20Z");
    EXPECT_FALSE(document["history"][3].contains("saved")) << "a time not known is left out";

    // Deleting the database file and checking the version again gives an empty database to import
    // into.
    std::filesystem::remove(Setting::getDatabasePath());
    ASSERT_TRUE(Setting::checkDatabaseVersion());
    ASSERT_TRUE(Stored().history.empty());

    LibraryOutcome imported = importLibrary(file);
    ASSERT_TRUE(imported.ok()) << imported.error;
    // The 7 added rows are every row of the file: 4 history, 2 favourites and 1 watch later; id 12
    // counts twice because it is in two lists.
    EXPECT_EQ(imported.added, 7);
    EXPECT_EQ(imported.updated, 0);
    ExpectSameLists(Stored(), before);

    // A second import finds every entry already there with the same time, so nothing is added or
    // updated.
    imported = importLibrary(file);
    ASSERT_TRUE(imported.ok()) << imported.error;
    EXPECT_EQ(imported.added, 0);
    EXPECT_EQ(imported.updated, 0);
    ExpectSameLists(Stored(), before);
}

// Worked case: the stored list holds 1 at time 300 and 2 at 200, and the file holds 2 at 400. The
// newer entry replaces the stored 2 and, being the newest, moves above 1, giving added 0 and
// updated 1. Ties keep the stored entry, a savedAt of 0 loses to any known time, and an id matches
// whatever its address. Rows with id 0 match by address, and a repeated file entry counts only as
// its first occurrence, even when a later one is newer.
TEST(LibraryMergeTest, HistoryKeepsTheNewerPositionOfEachVideoOnce) {
    struct Case {
        const char* what;
        std::vector<StoredVideo> stored;
        std::vector<StoredVideo> imported;
        std::vector<StoredVideo> expected;
        int added;
        int updated;
    } cases[] = {
        {"a newer position wins and takes its place by time",
         {entry(1, 100, 300), entry(2, 200, 200)},
         {entry(2, 900, 400)},
         {entry(2, 900, 400), entry(1, 100, 300)},
         0,
         1},
        {"an older one loses",
         {entry(1, 100, 300)},
         {entry(1, 900, 200)},
         {entry(1, 100, 300)},
         0,
         0},
        {"on equal times the stored one stays",
         {entry(1, 100, 300)},
         {entry(1, 900, 300)},
         {entry(1, 100, 300)},
         0,
         0},
        {"a time not known never wins over one known",
         {entry(1, 100, 300)},
         {entry(1, 900, 0)},
         {entry(1, 100, 300)},
         0,
         0},
        {"a known time wins over one not known",
         {entry(1, 100, 0)},
         {entry(1, 900, 5)},
         {entry(1, 900, 5)},
         0,
         1},
        {"the same id with another address is the same video",
         {entry(1, 100, 300, "http://a.test/1")},
         {entry(1, 900, 400, "http://b.test/1")},
         {entry(1, 900, 400, "http://b.test/1")},
         0,
         1},
        {"records without an id merge by their address",
         {entry(0, 100, 300, "http://a.test/x"), entry(0, 200, 200, "http://a.test/y")},
         {entry(0, 900, 400, "http://a.test/y"), entry(0, 50, 100, "http://a.test/z")},
         {entry(0, 900, 400, "http://a.test/y"), entry(0, 100, 300, "http://a.test/x"),
          entry(0, 50, 100, "http://a.test/z")},
         1,
         1},
        {"new entries interleave by time, each side in its own order",
         {entry(1, 1, 500), entry(2, 2, 300), entry(3, 3, 100)},
         {entry(4, 4, 400), entry(5, 5, 300), entry(6, 6, 0)},
         {entry(1, 1, 500), entry(4, 4, 400), entry(2, 2, 300), entry(5, 5, 300), entry(3, 3, 100),
          entry(6, 6, 0)},
         3,
         0},
        {"a video listed twice in the file counts once, as its first entry",
         {},
         {entry(7, 700, 100), entry(7, 800, 900), entry(8, 8, 50)},
         {entry(7, 700, 100), entry(8, 8, 50)},
         2,
         0},
    };
    // New entries are placed by saved time, with stored ones ahead on equal times: in the
    // interleave case, 2 and 5 both at 300 come out 2 then 5. SCOPED_TRACE names the case in any
    // failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MergedList merged = mergeHistory(c.stored, c.imported);
        EXPECT_EQ(merged.videos, c.expected) << describe(merged.videos);
        EXPECT_EQ(merged.added, c.added);
        EXPECT_EQ(merged.updated, c.updated);
    }
}

// Saved lists never change an entry already there: id 1 keeps position 0 though the file has 500
// at a later time, and the address-only x is matched and left alone. New entries go below in file
// order, with the second 3 dropped as a repeat, so added is 2 (ids 3 and 2) and updated is 0.
TEST(LibraryMergeTest, SavedListsKeepTheirEntriesAndAddNewOnesBelow) {
    const MergedList merged =
        mergeSavedList({entry(1, 0, 100), entry(0, 0, 100, "http://a.test/x")},
                       {entry(3, 0, 900), entry(1, 500, 900), entry(0, 0, 900, "http://a.test/x"),
                        entry(2, 0, 50), entry(3, 7, 50)});
    EXPECT_EQ(merged.videos,
              (std::vector<StoredVideo>{entry(1, 0, 100), entry(0, 0, 100, "http://a.test/x"),
                                        entry(3, 0, 900), entry(2, 0, 50)}))
        << describe(merged.videos);
    EXPECT_EQ(merged.added, 2);
    EXPECT_EQ(merged.updated, 0);
}

// The merge reaches the database as the rules say, in all three lists at once.
TEST_F(LibraryFileTest, ImportMergesIntoFilledLists) {
    Store(kPlayHistory, {entry(1, 100, 300), entry(2, 200, 100)});
    Store(kFavourites, {entry(5, 0, 100)});
    // The unknown fields "comment" and "x" are ignored, and the missing watchLater list leaves
    // that stored list alone.
    const std::string file =
        nlohmann::json{
            {"format", "vexavideo-library"},
            {"version", 1},
            {"comment", "fields of a later version are left alone"},
            {"history",
             {{{"videoId", 2}, {"playPosition", 4000}, {"saved", "2030-01-01T00:00:00Z"}},
              {{"videoId", 3}, {"title", "新的"}, {"saved", "1970-01-01T00:03:20Z"}, {"x", {1}}}}},
            {"favourites", {{{"videoId", 6}}, {{"videoId", 5}, {"title", "不变"}}}},
        }
            .dump();
    const LibraryOutcome imported = importLibrary(Write("merge.json", file));
    ASSERT_TRUE(imported.ok()) << imported.error;
    // Added counts 3 in history and 6 in favourites; updated counts 2, whose 2030 time beats its
    // stored time of 100.
    EXPECT_EQ(imported.added, 2);
    EXPECT_EQ(imported.updated, 1);

    const LibraryLists lists = Stored();
    ASSERT_EQ(lists.history.size(), 3u) << describe(lists.history);
    EXPECT_EQ(lists.history[0].videoId, 2);
    EXPECT_EQ(lists.history[0].playPosition, 4000);
    EXPECT_EQ(lists.history[1].videoId, 1);
    // 1970-01-01T00:03:20Z is 200 seconds, so 3 sits below 1 (saved at 300) and its savedAt reads
    // back as 200.
    EXPECT_EQ(lists.history[2].videoId, 3);
    EXPECT_EQ(lists.history[2].title, "新的");
    EXPECT_EQ(lists.history[2].savedAt, 200);
    ASSERT_EQ(lists.favourites.size(), 2u);
    EXPECT_EQ(lists.favourites[0].videoId, 5);
    EXPECT_EQ(lists.favourites[0].title, "") << "a favourite already there stays as it was";
    EXPECT_EQ(lists.favourites[1].videoId, 6);
    EXPECT_TRUE(lists.watchLater.empty());
}

TEST_F(LibraryFileTest, FilesThatAreNotOursOrDamagedAreRefusedAndChangeNothing) {
    Store(kPlayHistory, {full(1, 300)});
    Store(kWatchLater, {full(2, 200)});
    const LibraryLists before = Stored();
    LibraryLists valid;
    valid.history = {full(3, 400)};
    valid.favourites = {full(4, 400)};
    // good is a valid export used to build the cut-short and too-large cases, and it is imported
    // at the end.
    const std::string good = libraryJson(valid, 1700000000);
    // A good first list does not carry a bad later one in.
    auto withWatchLater = [](const std::string& entries) {
        // Each file built here has a valid history entry before the watchLater list, so a refusal
        // shows the whole file is checked before anything is stored.
        return R"({"format":"vexavideo-library","version":1,"history":[{"videoId":3}],)"
               R"("watchLater":[)" +
               entries + "]}";
    };
    // Appending kLibraryFileMaxBytes spaces keeps the JSON valid but pushes the file past the size
    // limit.
    const std::string tooLarge = good + std::string(kLibraryFileMaxBytes, ' ');

    // Each case names a phrase the error must contain. For example, 4294967296 (2^32) is past the
    // position's range, and 40 nested brackets go past the 16-level depth limit.
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"not JSON", "history: 3 videos", "not valid JSON"},
        {"cut short", good.substr(0, good.size() / 2), "cut short near byte"},
        {"empty", "", "not valid JSON"},
        {"not an object", "[1, 2]", "does not hold a JSON object"},
        {"no marker", R"({"version":1,"history":[]})", "not a library file"},
        {"another marker", R"({"format":"playlist","version":1})", "not a library file"},
        {"no version", R"({"format":"vexavideo-library"})", "no version number"},
        {"version as text", R"({"format":"vexavideo-library","version":"1"})", "no version number"},
        {"a later version", R"({"format":"vexavideo-library","version":2})",
         "of version 2; this client reads version 1"},
        {"a list that is not one", R"({"format":"vexavideo-library","version":1,"history":{}})",
         "\"history\" is not a list"},
        {"an entry that is not an object", withWatchLater("3"), "watchLater[0] is not an object"},
        {"no video id", withWatchLater(R"({"videoId":4},{"title":"x"})"),
         "watchLater[1].videoId is missing"},
        {"id as text", withWatchLater(R"({"videoId":"4"})"),
         "watchLater[0].videoId is not a whole number"},
        {"title as number", withWatchLater(R"({"videoId":4,"title":5})"),
         "watchLater[0].title is not a text"},
        {"fractional position", withWatchLater(R"({"videoId":4,"playPosition":1.5})"),
         "watchLater[0].playPosition is not a whole number"},
        {"position out of range", withWatchLater(R"({"videoId":4,"playPosition":4294967296})"),
         "watchLater[0].playPosition is out of range"},
        {"time in another form", withWatchLater(R"({"videoId":4,"saved":"2024-05-01 20:07"})"),
         "watchLater[0].saved is not a time"},
        {"nested too deeply",
         withWatchLater(R"({"videoId":4,"x":)" + std::string(40, '[') + std::string(40, ']') + "}"),
         "deeper than 16 levels"},
        {"too large", tooLarge, "larger than the 16 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LibraryOutcome imported = importLibrary(Write("refused.json", c.text));
        EXPECT_FALSE(imported.ok());
        EXPECT_NE(imported.error.find(c.reason), std::string::npos) << imported.error;
        // Every refusal leaves all three lists exactly as they were before the first case.
        ExpectSameLists(Stored(), before);
    }
    EXPECT_TRUE(importLibrary(Write("good.json", good)).ok())
        << "the cases differ from a good file";

    // A folder path is refused as not a file; a missing path only has to fail.
    EXPECT_NE(importLibrary(folder_.path()).error.find("is not a file"), std::string::npos);
    EXPECT_FALSE(importLibrary(folder_.path() / "missing.json").ok());
}

// A disk that fills up half-way: the import takes back what it did, the export leaves the
// file that was there.
TEST(LibraryFileDiskTest, AFullDiskChangesNothing) {
    // The checks run inside a 4 MiB (4 << 20) private filesystem with the app data folder moved
    // into it. The lambda returns an empty string when every check passed and a description of the
    // failure otherwise, which the final EXPECT shows.
    const auto outcome = test::runOnSmallFilesystem(4 << 20, [](const auto& mount) {
        setAppDataFolder(mount / "app");
        if (!Setting::checkDatabaseVersion()) {
            return std::string("no database");
        }
        DatabaseHelper database;
        database.insertVideo(full(1, 100), kPlayHistory);
        database.insertVideo(full(2, 100), kFavourites);
        LibraryLists large;
        for (int id = 10; id < 1010; ++id) {
            StoredVideo video = full(id, 200);
            video.description = std::string(1500, 'x');
            large.history.push_back(video);
        }
        const std::filesystem::path file = mount / "library.json";
        // 1000 rows with 1500-character descriptions make the file about 1.5 MB, far more than the
        // room left free below.
        std::ofstream(file) << libraryJson(large, 1700000000);
        const std::filesystem::path kept = mount / "kept.json";
        std::ofstream(kept) << "the old export";
        // Room for the first few hundred rows, not for all of them.
        const std::filesystem::path room = mount / "room";
        // 256 << 10 is 256 KiB. It is written before the filler and removed after it, so about
        // that much space is free when the import starts.
        std::ofstream(room) << std::string(256 << 10, 'r');
        std::string filled = test::fillFilesystem(mount / "filler");
        if (!filled.empty()) {
            return filled;
        }
        std::filesystem::remove(room);

        // The import must fail part way and leave history holding only full(1, 100) and favourites
        // holding one row.
        if (importLibrary(file).ok()) {
            return std::string("the import fitted on a full disk");
        }
        const auto history = database.getVideos(kPlayHistory);
        const auto favourites = database.getVideos(kFavourites);
        if (!history || history->size() != 1 || history->front() != full(1, 100) || !favourites ||
            favourites->size() != 1) {
            return "the lists changed: " + std::to_string(history ? history->size() : 0) +
                   " history entries";
        }

        // The disk is filled again before the export, so writing the new file runs out of space.
        filled = test::fillFilesystem(mount / "more filler");
        if (!filled.empty()) {
            return filled;
        }
        const LibraryOutcome exported = exportLibrary(kept);
        std::ifstream in(kept);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        if (exported.ok() || text != "the old export") {
            return "the export replaced the file with: " + text.substr(0, 40);
        }
        // Any entry named kept.json. followed by more text counts as a temporary file left behind.
        for (const auto& item : std::filesystem::directory_iterator(mount)) {
            if (item.path().filename().string().starts_with("kept.json.")) {
                return "a temporary file was left: " + item.path().string();
            }
        }
        return std::string();
    });
    if (!outcome.ran) {
        GTEST_SKIP() << "no private tmpfs on this machine: " << outcome.detail;
    }
    EXPECT_EQ(outcome.detail, "");
}

}  // namespace
}  // namespace vexa
