/*
 * Exercises DatabaseHelper against a real SQLite file in a folder made for each test. It covers
 * StoredVideo round trips through the three lists, the "(null)" text mark and quoted text, the
 * order of play history, config rows that are inserted once and then updated, transactions, bound
 * parameters and helpers on many threads. It also covers failures of the file itself: permissions,
 * missing folders, corrupt bytes, and read-only or full disks. DatabaseTest owns a StoreTestFolder
 * that points the data folder at its own path. SetUp then runs Setting::checkDatabaseVersion, so
 * the schema exists before a helper with no path opens Setting::getDatabasePath. The disk tests
 * run inside test::runOnSmallFilesystem and are skipped where no such filesystem can be made.
 */
#include "store/database_helper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <latch>
#include <set>
#include <stdexcept>
#include <thread>

#include "store/setting.h"
#include "tests/store/store_test_folder.h"

namespace vexa {
namespace {

using test::StoreTestFolder;

// Reads the whole file as raw bytes so the corrupt-file test can compare contents exactly. A file
// that cannot be opened gives an empty range and so an empty string.
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the time_t of a local wall-clock minute. tm_isdst of -1 lets mktime decide daylight
// saving, so the value matches a stored local "YYYY-MM-DD HH:MM" text in any season. For example,
// (2012, 5, 1, 20, 7) sets tm_year 112 and tm_mon 4 and reads back from the file as "2012-05-01
// 20:07".
std::time_t localMinute(int year, int month, int day, int hour, int minute) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// Fills every field. Apostrophes in the title, artist and play address test quoting. An absent
// description and an empty share address are set apart, and the type is non-ASCII. The id is
// folded into the m3u8 path and the detail address, so rows can be told apart. The check, delete
// and history tests rely on the detail address ending in "/detail/<id>".
StoredVideo fullVideo(int videoId) {
    StoredVideo video;
    video.videoId = videoId;
    video.playPosition = 61000;
    video.m3u8File = "/data/temp/" + std::to_string(videoId) + "/play.m3u8";
    video.title = "It's a 'quoted' title";
    video.description = std::nullopt;
    video.playUrl = "http://example.test/play?id=1&x='y'";
    video.thumbnailUrl = "http://example.test/t.jpg";
    video.videoInfoUrl = "http://example.test/detail/" + std::to_string(videoId);
    video.channelType = 12;
    video.duration = "01:05";
    video.shareUrl = "";
    video.artist = "O'Brien";
    video.type = "电影";
    video.pubTime = localMinute(2012, 5, 1, 20, 7);
    video.videoCount = "12";
    video.score = 87;
    return video;
}

class DatabaseTest : public ::testing::Test {
protected:
    // The folder_ member is built with the fixture, before SetUp, so the schema steps run against
    // that test's own database file.
    void SetUp() override { Setting::checkDatabaseVersion(); }
    StoreTestFolder folder_;
};

TEST_F(DatabaseTest, TheDatabaseFileIsTheOwnersAlone) {
    // Building the helper creates the file at the setting path. Only the owner's read and write
    // bits may be set afterwards.
    DatabaseHelper database;
    struct stat info {};
    ASSERT_EQ(::stat(Setting::getDatabasePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // One made before the database was owner-only (an empty file is an empty database) is made
    // so when it is first used.
    const std::filesystem::path older = Setting::getDatabasePath().parent_path() / "older.db";
    // The ofstream creates an empty file with the process umask, and chmod then widens it to 0644.
    // Opening it through the explicit-path constructor must bring it back to 0600.
    std::ofstream(older).close();
    ASSERT_EQ(::chmod(older.c_str(), 0644), 0);
    const DatabaseHelper firstUse{older};
    ASSERT_EQ(::stat(older.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(DatabaseTest, VideoRoundTripKeepsQuotesAndStoresAbsentTextsAsNullMark) {
    DatabaseHelper db;
    // lastError is streamed so a failed insert prints the SQLite message.
    ASSERT_TRUE(db.insertVideo(fullVideo(7), kFavourites)) << db.lastError();

    auto videos = db.getVideos(kFavourites);
    ASSERT_TRUE(videos.has_value());
    ASSERT_EQ(videos->size(), 1u);
    const StoredVideo& read = videos->front();
    StoredVideo expected = fullVideo(7);
    EXPECT_EQ(read.videoId, 7);
    EXPECT_EQ(read.playPosition, 61000);
    EXPECT_EQ(read.title, expected.title);
    EXPECT_EQ(read.description, "");  // absent comes back empty
    EXPECT_EQ(read.playUrl, expected.playUrl);
    EXPECT_EQ(read.videoInfoUrl, expected.videoInfoUrl);
    EXPECT_EQ(read.channelType, 12);
    // An absent and an empty text both read back as "". For that reason the raw query below looks
    // at the stored cells themselves.
    EXPECT_EQ(read.shareUrl, "");
    EXPECT_EQ(read.artist, "O'Brien");
    EXPECT_EQ(read.type, "电影");
    EXPECT_EQ(read.pubTime, expected.pubTime);
    EXPECT_EQ(read.videoCount, "12");
    EXPECT_EQ(read.score, 87);

    // What lands in the file is what text-built statements stored: the "(null)" mark for the
    // absent description, an empty text for the empty one, the score as a number.
    auto raw = db.query(
        "select Description='(null)' as absentMark, ShareUrl='' as emptyText, typeof(Score) as "
        "scoreType, PubTime as pubTime, M3u8File as m3u8 from Video");
    // query returns each row as a map from column name to text, so a comparison result reads as
    // "1" and typeof gives SQLite's type name.
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->front().at("absentMark"), "1");
    EXPECT_EQ(raw->front().at("emptyText"), "1");
    EXPECT_EQ(raw->front().at("scoreType"), "integer");
    // PubTime is stored as local text to the minute. The localMinute value therefore comes back
    // equal, with no seconds lost.
    EXPECT_EQ(raw->front().at("pubTime"), "2012-05-01 20:07");
}

TEST_F(DatabaseTest, AbsentTitleAndPubTimeAreStoredAsNullMarkAndReadBackEmpty) {
    DatabaseHelper db;
    // Only the id is set: title, pubTime and m3u8File are left absent, and those NOT NULL text
    // columns receive the "(null)" mark.
    StoredVideo video;
    video.videoId = 3;
    ASSERT_TRUE(db.insertVideo(video, kWatchLater)) << db.lastError();
    // executeScalar gives the first column of the first row as optional text.
    EXPECT_EQ(db.executeScalar("select count(*) from Video where Title='(null)' and "
                               "PubTime='(null)' and M3u8File='(null)'"),
              "1");
    auto videos = db.getVideos(kWatchLater);
    ASSERT_TRUE(videos.has_value());
    EXPECT_EQ(videos->front().title, "");
    EXPECT_FALSE(videos->front().pubTime.has_value());
    // The scalar reading of a "(null)" cell is the empty text too; a NULL cell is no value
    // and is left out of a row.
    EXPECT_EQ(db.executeScalar("select Title from Video"), "");
    // A query with no row gives no value, and so does a SQL NULL. Both differ from the "" of a
    // "(null)" cell.
    EXPECT_FALSE(db.executeScalar("select Description from Video where 0=1").has_value());
    EXPECT_FALSE(db.executeScalar("select NULL").has_value());
    auto row = db.query("select NULL as gone, Title as title from Video");
    ASSERT_TRUE(row.has_value());
    // The NULL column is missing from the SqlRow map entirely, while the "(null)" title shows as
    // an empty string.
    EXPECT_EQ(row->front(), (SqlRow{{"title", ""}}));
}

// A file written before the rows were built from the column table: the version-3 schema (no
// time of saving yet), and rows inserted the way the client's text-built statements wrote
// them, with quoted numbers and the "(null)" mark. It must upgrade and read field by field.
TEST(DatabaseFileTest, AFileWrittenByTheOldStatementsUpgradesAndReadsEveryColumn) {
    // The database file lives in a folder of its own here, because this test is not a DatabaseTest
    // and gets no schema from SetUp.
    StoreTestFolder folder;
    const std::filesystem::path path = folder.path() / "old.sqlite";
    {
        DatabaseHelper old(path);
        // upgradeDatabase(from, to, name) runs the steps up to 3 and returns the version reached.
        // This gives the schema without the SavedAt column. The inner block ends the first helper
        // before a second one opens the same path.
        ASSERT_EQ(old.upgradeDatabase(1, 3, "DatabaseVersion"), 3);
        // Every value is a quoted string. SQLite's INTEGER column affinity turns '4711', '-1',
        // '3', '87' and '1' into numbers. The TEXT column Duration keeps '5400' as text.
        ASSERT_TRUE(old.executeNonQuery(
            "insert into Video(VideoId, PlayPosition ,M3u8File ,Title, Description, PlayUrl, "
            "ThumbnailUrl, VideoInfoUrl, ChannelType, Duration, ShareUrl, Artist, Type, PubTime, "
            "VideoCount, Score, VideoType) values ('4711', '-1', '(null)', 'It''s old', "
            "'(null)', 'http://p.test/m.m3u8', 'http://p.test/t.jpg', 'http://p.test/d/4711', "
            "'3', '5400', '', 'O''Brien', '电影', '2012-05-01 20:07', '12', '87', '1')"));
    }
    DatabaseHelper db(path);
    // Step 4 adds SavedAt with a default of '0', so the old row reads savedAt 0.
    ASSERT_EQ(db.upgradeDatabase(3, 4, "DatabaseVersion"), 4);
    const auto videos = db.getVideos(kFavourites);
    ASSERT_TRUE(videos);
    ASSERT_EQ(videos->size(), 1u);
    StoredVideo expected;
    expected.videoId = 4711;
    expected.playPosition = -1;
    expected.m3u8File = "";
    expected.title = "It's old";
    expected.description = "";
    expected.playUrl = "http://p.test/m.m3u8";
    expected.thumbnailUrl = "http://p.test/t.jpg";
    expected.videoInfoUrl = "http://p.test/d/4711";
    expected.channelType = 3;
    expected.duration = "5400";
    expected.shareUrl = "";
    expected.artist = "O'Brien";
    expected.type = "电影";
    expected.pubTime = localMinute(2012, 5, 1, 20, 7);
    expected.videoCount = "12";
    expected.score = 87;
    expected.savedAt = 0;  // not known for rows from before the time was kept
    // Whole-struct equality, so each field must match. This includes the "(null)" cells of
    // M3u8File and Description, which read back as "".
    EXPECT_EQ(videos->front(), expected);
}

TEST_F(DatabaseTest, EmptyListIsNoneAndCountsZero) {
    DatabaseHelper db;
    ASSERT_TRUE(db.insertVideo(fullVideo(1), kFavourites));
    // An empty list gives no value rather than an empty vector. Failures also give no value, so
    // only lastError tells them apart.
    EXPECT_FALSE(db.getVideos(kPlayHistory).has_value());
    EXPECT_EQ(db.getVideosNumber(kPlayHistory), 0);
    EXPECT_EQ(db.getVideosNumber(kFavourites), 1);
    // The placeholder is bound to the number 2, the VideoType under which play-history rows are
    // stored.
    EXPECT_FALSE(db.query("select * from Video where VideoType=?", {std::int64_t{2}}).has_value());
    EXPECT_EQ(db.lastError(), "");  // no rows is not a failure
}

// The history rule of the player: an existing row of the video goes, the video comes back
// as the newest row. By id, or by detail address when the id is 0.
TEST_F(DatabaseTest, HistoryReinsertionLeavesOneRowWithTheHighestId) {
    DatabaseHelper db;
    StoredVideo byId = fullVideo(5);
    StoredVideo byAddress = fullVideo(0);
    byAddress.videoInfoUrl = "http://example.test/detail?name='x'";
    StoredVideo other = fullVideo(9);
    // Mirrors the player: delete any existing row of the video, then insert. The video gets a new,
    // higher autoincrement Id each time.
    auto startPlaying = [&db](const StoredVideo& video) {
        if (db.checkVideo(video.videoId, video.videoInfoUrl, kPlayHistory)) {
            ASSERT_TRUE(db.deleteVideo(video.videoId, video.videoInfoUrl, kPlayHistory));
        }
        ASSERT_TRUE(db.insertVideo(video, kPlayHistory)) << db.lastError();
    };
    startPlaying(byId);
    startPlaying(byAddress);
    startPlaying(other);
    startPlaying(byId);
    startPlaying(byAddress);

    auto history = db.getVideos(kPlayHistory);
    ASSERT_TRUE(history.has_value());
    ASSERT_EQ(history->size(), 3u);
    // getVideos lists the newest Id first. Trace: byId is Id 1, byAddress 2, other 3. Then byId is
    // re-inserted as 4 and byAddress as 5. The order is therefore byAddress, video 5, video 9.
    EXPECT_EQ((*history)[0].videoInfoUrl, byAddress.videoInfoUrl);
    EXPECT_EQ((*history)[1].videoId, 5);
    EXPECT_EQ((*history)[2].videoId, 9);
    // The address-matched video's row now has Id 5, the fifth insert. Its older Id 2 was deleted,
    // not kept alongside.
    EXPECT_EQ(db.executeScalar("select max(Id) from Video where VideoType=2 and VideoId=0"), "5");
}

TEST_F(DatabaseTest, DeleteAndCheckChooseIdOrAddressAndStayInTheirList) {
    DatabaseHelper db;
    StoredVideo noAddress = fullVideo(0);
    noAddress.videoInfoUrl = std::nullopt;
    ASSERT_TRUE(db.insertVideo(fullVideo(4), kFavourites));
    ASSERT_TRUE(db.insertVideo(fullVideo(4), kWatchLater));
    ASSERT_TRUE(db.insertVideo(noAddress, kFavourites));

    // A positive id matches by id and ignores the address. An id of 0 or below matches by address.
    // A match only counts inside the given list. The address full of quotes is bound as one
    // literal value, so it matches no row.
    struct Case {
        int videoId;
        std::optional<std::string> address;
        int type;
        bool found;
    } cases[] = {
        {4, "ignored when the id is above 0", kFavourites, true},
        {4, std::nullopt, kPlayHistory, false},
        {0, "http://example.test/detail/4", kWatchLater, true},
        {-1, "http://example.test/detail/4", kFavourites, true},
        {0, "http://example.test/detail/4' or '1'='1", kFavourites, false},
        {0, std::nullopt, kFavourites, true},  // an absent address matches the "(null)" mark
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db.checkVideo(c.videoId, c.address, c.type), c.found)
            << c.videoId << " " << c.address.value_or("<absent>") << " " << c.type;
    }

    // Deleting by id removes only the favourites row of video 4. Its watch-later row stays.
    ASSERT_TRUE(db.deleteVideo(4, std::nullopt, kFavourites));
    EXPECT_FALSE(db.checkVideo(4, std::nullopt, kFavourites));
    EXPECT_TRUE(db.checkVideo(4, std::nullopt, kWatchLater));
    // An absent address matches the "(null)" mark of noAddress, which empties favourites.
    ASSERT_TRUE(db.deleteVideo(0, std::nullopt, kFavourites));
    EXPECT_EQ(db.getVideosNumber(kFavourites), 0);
}

TEST_F(DatabaseTest, UpdatePositionReachesEveryListOfThatVideoOnly) {
    // updateVideo(id, position) must change every list holding that id and stamp a new time of
    // saving. Other ids keep both their values.
    DatabaseHelper db;
    StoredVideo savedLongAgo = fullVideo(4);
    savedLongAgo.savedAt = 1000;
    ASSERT_TRUE(db.insertVideo(savedLongAgo, kFavourites));
    ASSERT_TRUE(db.insertVideo(savedLongAgo, kPlayHistory));
    savedLongAgo.videoId = 8;
    ASSERT_TRUE(db.insertVideo(savedLongAgo, kPlayHistory));
    const std::int64_t before = std::time(nullptr);
    ASSERT_TRUE(db.updateVideo(4, -1));
    EXPECT_EQ(db.getVideos(kFavourites)->front().playPosition, -1);
    auto history = db.getVideos(kPlayHistory);
    // Video 8 was inserted last, so it comes first in the newest-first history.
    EXPECT_EQ((*history)[0].playPosition, 61000);  // video 8
    EXPECT_EQ((*history)[0].savedAt, 1000);
    EXPECT_EQ((*history)[1].playPosition, -1);
    EXPECT_GE((*history)[1].savedAt, before) << "the new position carries its time";
}

// A row carries the time it was saved: its own when given (0 for not known), else the
// time of the insert.
TEST_F(DatabaseTest, InsertKeepsAGivenTimeOfSavingOrStampsItsOwn) {
    DatabaseHelper db;
    // fullVideo leaves savedAt at its default, which makes the insert stamp the current time. An
    // explicit 0 or 1700000000 is stored as given.
    StoredVideo video = fullVideo(3);
    ASSERT_TRUE(db.insertVideo(video, kWatchLater));
    video.savedAt = 0;
    ASSERT_TRUE(db.insertVideo(video, kFavourites));
    video.savedAt = 1700000000;
    ASSERT_TRUE(db.insertVideo(video, kPlayHistory));
    // A minute of slack lets the stamp pass a slow run.
    EXPECT_GE(db.getVideos(kWatchLater)->front().savedAt, std::time(nullptr) - 60);
    EXPECT_EQ(db.getVideos(kFavourites)->front().savedAt, 0);
    EXPECT_EQ(db.getVideos(kPlayHistory)->front().savedAt, 1700000000);
}

// What the work does through the helper counts only when all of it is done; a work that
// gives up or throws leaves nothing behind, and the helper goes on working afterwards.
TEST_F(DatabaseTest, TransactionTakesAllOfItsWorkOrNone) {
    DatabaseHelper db;
    ASSERT_TRUE(db.insertVideo(fullVideo(1), kFavourites));
    // Inserts a new favourite, deletes row 1 and sets a config value. It then checks that the
    // count inside the transaction already sees its own insert and delete.
    auto work = [&db](int firstId) {
        return db.insertVideo(fullVideo(firstId), kFavourites) &&
               db.deleteVideo(1, std::nullopt, kFavourites) &&
               db.setConfig("imported", std::to_string(firstId)) &&
               // The work reads what it wrote so far.
               db.getVideosNumber(kFavourites) == 1;
    };
    // The callback returns false, so everything it did is rolled back.
    EXPECT_FALSE(db.transaction([&] { return work(10) && false; }));
    // The exception leaves transaction after the rollback and reaches the test unchanged. The next
    // three checks show that neither attempt left anything behind.
    EXPECT_THROW(db.transaction([&]() -> bool {
        work(20);
        throw std::runtime_error("gave up");
    }),
                 std::runtime_error);
    EXPECT_EQ(db.getVideos(kFavourites)->front().videoId, 1);
    EXPECT_EQ(db.getVideosNumber(kFavourites), 1);
    EXPECT_FALSE(db.getConfig("imported").has_value());

    // A nested call is refused. The inner false makes the outer callback false, so the outer work
    // rolls back too, and lastError names the reason.
    EXPECT_FALSE(db.transaction([&] { return db.transaction([] { return true; }); }));
    EXPECT_NE(db.lastError().find("already running"), std::string::npos) << db.lastError();

    // The same work commits when it returns true, replacing video 1 with 30.
    EXPECT_TRUE(db.transaction([&] { return work(30); })) << db.lastError();
    EXPECT_EQ(db.getVideos(kFavourites)->front().videoId, 30);
    EXPECT_EQ(db.getVideosNumber(kFavourites), 1);
    EXPECT_EQ(db.getConfig("imported"), "30");
}

TEST_F(DatabaseTest, ConfigInsertsThenUpdatesOneRow) {
    DatabaseHelper db;
    EXPECT_FALSE(db.getConfig("config_upgradetime").has_value());
    // The first setConfig inserts the name and the second updates that row. The count confirms
    // that only one row holds the name.
    ASSERT_TRUE(db.setConfig("config_upgradetime", "1336000000"));
    ASSERT_TRUE(db.setConfig("config_upgradetime", "it's 1336000001"));
    EXPECT_EQ(db.getConfig("config_upgradetime"), "it's 1336000001");
    EXPECT_EQ(db.executeScalar("select count(*) from Config where Name=?",
                               {std::string("config_upgradetime")}),
              "1");
    // "(null)" is a real name (the first-launch cleaning record), not an absent one.
    ASSERT_TRUE(db.setConfig("(null)", "1336000002"));
    EXPECT_EQ(db.getConfig("(null)"), "1336000002");
}

TEST_F(DatabaseTest, StatementsAreBoundNeverSpliced) {
    DatabaseHelper db;
    // Two statements in one text are refused whole. Neither delete runs.
    EXPECT_FALSE(db.executeNonQuery("delete from Config; delete from Video"));
    EXPECT_NE(db.lastError().find("more than one statement"), std::string::npos);
    // The placeholder count is checked against the values given before anything runs. A trailing
    // semicolon and whitespace still count as one statement.
    EXPECT_FALSE(db.executeNonQuery("update Config set Value=? where Name=?", {std::string("x")}));
    EXPECT_NE(db.lastError().find("takes 2 values, given 1"), std::string::npos);
    EXPECT_TRUE(db.executeNonQuery("delete from Config where Name=?;  \n", {std::string("x")}));
}

TEST_F(DatabaseTest, ManyThreadsWriteAndReadWithoutLosingRows) {
    constexpr int kThreads = 8;
    constexpr int kRowsEach = 25;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            DatabaseHelper db;  // one helper per thread, as the callers do
            for (int i = 0; i < kRowsEach; ++i) {
                // The video id t*1000+i+1 encodes thread and row. For example, t=3, i=4 gives
                // 3005, which decodes as 3005/1000 = 3 and 3005%1000-1 = 4.
                StoredVideo video = fullVideo(t * 1000 + i + 1);
                video.title = "thread " + std::to_string(t) + "'s row " + std::to_string(i);
                if (!db.insertVideo(video, kPlayHistory) ||
                    !db.setConfig("thread" + std::to_string(t), std::to_string(i)) ||
                    !db.setConfig("shared", std::to_string(i)) ||
                    db.getVideosNumber(kPlayHistory) < i + 1 || !db.getVideos(kPlayHistory)) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);

    DatabaseHelper db;
    auto rows = db.getVideos(kPlayHistory);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), size_t{kThreads * kRowsEach});
    std::set<std::string> titles;
    for (const StoredVideo& video : *rows) {
        int t = video.videoId / 1000;
        int i = video.videoId % 1000 - 1;
        EXPECT_EQ(video.title, "thread " + std::to_string(t) + "'s row " + std::to_string(i));
        titles.insert(*video.title);
    }
    // Distinct titles, one per row, show that no row was written twice or mixed up with another.
    EXPECT_EQ(titles.size(), rows->size());
    // The look-up and the insert of a new name are one step: never two rows of one name.
    EXPECT_EQ(db.executeScalar("select count(*) from Config where Name='shared'"), "1");
    EXPECT_EQ(db.executeScalar("select count(*) from Config where Name like 'thread%'"),
              std::to_string(kThreads));
}

TEST_F(DatabaseTest, NewNamesSetByManyThreadsAtOnceAreOneRowEach) {
    constexpr int kThreads = 4;
    constexpr int kNames = 30;
    // The latch releases all four threads together, so they insert the same new names at the same
    // moment. The result must be 30 rows, not up to 120.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&start, t] {
            DatabaseHelper db;
            start.arrive_and_wait();
            for (int n = 0; n < kNames; ++n) {
                EXPECT_TRUE(db.setConfig("name " + std::to_string(n), std::to_string(t)));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    DatabaseHelper db;
    EXPECT_EQ(db.executeScalar("select count(*) from Config where Name like 'name %'"),
              std::to_string(kNames));
}

TEST_F(DatabaseTest, FileThatVanishedIsAnErrorNotANewDatabase) {
    DatabaseHelper db;
    // The file is removed after the helper was built. The next write must fail with "cannot open"
    // and must not create an empty database in its place.
    ASSERT_TRUE(std::filesystem::remove(db.databasePath()));
    EXPECT_FALSE(db.setConfig("a", "b"));
    EXPECT_NE(db.lastError().find("cannot open"), std::string::npos) << db.lastError();
    EXPECT_FALSE(std::filesystem::exists(db.databasePath()));
}

TEST(DatabaseFileTest, MissingFoldersAreCreatedAndAnImpossibleOneIsAClearError) {
    StoreTestFolder folder;
    // The folders "a/b" do not exist yet. The helper creates them on its way to the file.
    DatabaseHelper nested(folder.path() / "a" / "b" / "store.db");
    EXPECT_TRUE(nested.setConfig("k", "v")) << nested.lastError();

    std::ofstream(folder.path() / "plain-file") << "not a folder";
    // A folder under a plain file cannot exist. The constructor sets lastError, and every later
    // call fails.
    DatabaseHelper blocked(folder.path() / "plain-file" / "store.db");
    EXPECT_NE(blocked.lastError().find("cannot create the folder"), std::string::npos)
        << blocked.lastError();
    EXPECT_FALSE(blocked.query("select * from Config").has_value());
    EXPECT_FALSE(blocked.setConfig("k", "v"));
}

// A broken file gives clear errors from every operation and is never rewritten: whatever
// can still be rescued from it stays for the user (or a repair tool) to find.
TEST(DatabaseFileTest, CorruptFileIsAClearErrorAndStaysUntouched) {
    // The 16-byte SQLite magic header including its NUL, used to make files that pass the first
    // check and fail later.
    std::string header = "SQLite format 3";
    header.push_back('\0');
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"text", std::string(4096, 'x'), "file is not a database"},
        {"header with garbage pages", header + std::string(8192, '\xff'), "not a database"},
        {"header only", header, "not a database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreTestFolder folder;
        std::filesystem::path path = Setting::getDatabasePath();
        std::ofstream(path, std::ios::binary) << c.bytes;

        // stderr is captured because Setting prints the failing database path, which is checked
        // below.
        testing::internal::CaptureStderr();
        Setting::checkDatabaseVersion();
        DatabaseHelper db;
        EXPECT_FALSE(db.query("select * from Config").has_value());
        EXPECT_NE(db.lastError().find(c.error), std::string::npos) << db.lastError();
        EXPECT_FALSE(db.insertVideo(fullVideo(1), kFavourites));
        EXPECT_FALSE(db.getVideos(kFavourites).has_value());
        EXPECT_EQ(db.getVideosNumber(kFavourites), 0);
        // Setting::getConfig falls back to the given default when the database cannot be read.
        EXPECT_EQ(Setting::getConfig("NetworkConfig", "1"), "1");
        EXPECT_FALSE(Setting::setConfig("NetworkConfig", "0"));
        std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(path.string()), std::string::npos) << printed;

        // The file must still hold exactly the bytes written. No operation rewrites or replaces
        // it.
        EXPECT_EQ(fileBytes(path), c.bytes);
    }
}

TEST(DatabaseFileTest, DatabaseOnAReadOnlyDiskReadsAndRefusesWritesClearly) {
    // The lambda returns "" on success or a message. outcome.ran is false when no small filesystem
    // could be made.
    auto outcome = test::runOnSmallFilesystem(1 << 20, [](const std::filesystem::path& mount) {
        setAppDataFolder(mount);
        Setting::checkDatabaseVersion();
        DatabaseHelper db;
        if (!db.insertVideo(fullVideo(1), kFavourites) || !db.setConfig("kept", "yes")) {
            return "setting up: " + db.lastError();
        }
        // The rows are written first. The disk is then remounted read-only and a fresh helper
        // opens the file.
        if (std::string error = test::remountReadOnly(mount); !error.empty()) {
            return error;
        }
        DatabaseHelper readOnly;
        if (readOnly.setConfig("kept", "no") || readOnly.insertVideo(fullVideo(2), kFavourites) ||
            readOnly.updateVideo(1, 5)) {
            return std::string("a write on a read-only disk reported success");
        }
        // The error must carry SQLite's "readonly" wording for every refused write.
        if (readOnly.lastError().find("readonly") == std::string::npos) {
            return "unclear error: " + readOnly.lastError();
        }
        if (readOnly.getConfig("kept") != "yes" || readOnly.getVideosNumber(kFavourites) != 1 ||
            readOnly.getVideos(kFavourites)->front().playPosition != 61000) {
            return std::string("stored values did not read back");
        }
        return std::string();
    });
    if (!outcome.ran) {
        GTEST_SKIP() << "no private tmpfs on this machine: " << outcome.detail;
    }
    EXPECT_EQ(outcome.detail, "");
}

TEST(DatabaseFileTest, FullDiskFailsTheWriteAndLosesNothingStored) {
    // 512 KiB holds the 20 rows. After fillFilesystem, a 256 KiB description cannot fit.
    auto outcome = test::runOnSmallFilesystem(512 * 1024, [](const std::filesystem::path& mount) {
        setAppDataFolder(mount);
        Setting::checkDatabaseVersion();
        DatabaseHelper db;
        for (int i = 1; i <= 20; ++i) {
            if (!db.insertVideo(fullVideo(i), kPlayHistory)) {
                return "setting up: " + db.lastError();
            }
        }
        if (std::string error = test::fillFilesystem(mount / "filler"); !error.empty()) {
            return error;
        }
        StoredVideo big = fullVideo(99);
        big.description = std::string(256 * 1024, 'd');
        if (db.insertVideo(big, kPlayHistory)) {
            return std::string("an insert on a full disk reported success");
        }
        if (db.lastError().find("full") == std::string::npos) {
            return "unclear error: " + db.lastError();
        }
        std::filesystem::remove(mount / "filler");
        auto rows = db.getVideos(kPlayHistory);
        // Newest first, so the last row is video 1, the oldest. Its title shows the earlier rows
        // survived the failed write.
        if (!rows || rows->size() != 20 || rows->back().title != fullVideo(1).title) {
            return std::string("stored rows were lost");
        }
        // Once the filler is removed, the same helper must write again.
        if (!db.insertVideo(big, kPlayHistory)) {
            return "no write after space came back: " + db.lastError();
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
