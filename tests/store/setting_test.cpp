/*
 * Tests Setting on top of DatabaseHelper. The version check reads "config_database_version" and
 * runs only the missing schema steps. The step to 4 keeps older rows, a failing step is reported
 * but later steps still run, and a step that cannot write leaves the version as it was. Further
 * tests cover the exact CREATE TABLE texts, config defaults and the tab sequence, the folder
 * layout under the data folder, and live-address recognition. Each test makes a StoreTestFolder,
 * which points the data folder, and so the database path, at its own directory.
 */
#include "store/setting.h"

#include <gtest/gtest.h>

#include "platform/services/app_data_folder.h"
#include "store/database_helper.h"
#include "tests/platform/services/scratch_filesystem.h"
#include "tests/store/store_test_folder.h"

namespace vexa {
namespace {

using test::StoreTestFolder;

// The table name is bound, and a count of "1" means the table exists. No value, as on a failed
// query, counts as missing.
bool hasTable(DatabaseHelper& db, const std::string& table) {
    return db.executeScalar("select count(*) from sqlite_master where type='table' and name=?",
                            {table}) == "1";
}

TEST(SettingTest, SchemaVersionCheckRunsOnlyTheMissingSteps) {
    // madeBefore runs steps 2 up to that number one by one, making a partial schema that matches
    // the stored version. The check must then run only the steps after it.
    struct Case {
        std::optional<std::string> storedVersion;
        int madeBefore;  // the single steps run before the check, 2 up to this
        bool videoTable;
        bool downloadingTable;
        bool savedAtColumn;
        std::optional<std::string> versionAfter;
    } cases[] = {
        {std::nullopt, 0, true, true, true, "4"},  // a fresh installation
        {"", 0, true, true, true, "4"},
        {"1", 0, true, true, true, "4"},
        {"2", 2, true, true, true, "4"},
        {"3", 2, true, false, true, "4"},  // only the step to 4
        {"4", 0, false, false, false, "4"},
        {"0", 0, false, false, false, "0"},  // below the base version: left alone
        {"7", 0, false, false, false, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedVersion.value_or("<no row>"));
        StoreTestFolder folder;
        DatabaseHelper db;
        // With madeBefore 0 the loop does not run, and the file has only what the helper itself
        // creates.
        for (int step = 2; step <= c.madeBefore; ++step) {
            ASSERT_TRUE(db.upgradeDatabase(step));
        }
        if (c.storedVersion) {
            ASSERT_TRUE(db.setConfig("config_database_version", *c.storedVersion));
        }
        Setting::checkDatabaseVersion();
        EXPECT_EQ(hasTable(db, "Video"), c.videoTable);
        EXPECT_EQ(hasTable(db, "Downloading"), c.downloadingTable);
        EXPECT_EQ(db.executeScalar(
                      "select count(*) from pragma_table_info('Video') where name='SavedAt'"),
                  c.savedAtColumn ? "1" : "0");
        EXPECT_EQ(db.getConfig("config_database_version"), c.versionAfter);
    }
}

// A file of the previous version keeps its rows; they read as saved at a time not known,
// and what is written from then on carries its time.
TEST(SettingTest, RowsOfAVersionThreeFileKeepAfterTheUpgrade) {
    StoreTestFolder folder;
    DatabaseHelper db;
    // Builds a version-3 file. The raw insert names no SavedAt, because that column does not exist
    // yet.
    ASSERT_EQ(db.upgradeDatabase(1, 3, "config_database_version"), 3);
    ASSERT_TRUE(db.executeNonQuery(
        "insert into Video (VideoId, PlayPosition, M3u8File, Title, VideoType) values "
        "(7, 1500, '(null)', '旧的记录', 2)"));
    // The check runs only step 4. The old row gains SavedAt through the column default of 0.
    ASSERT_TRUE(Setting::checkDatabaseVersion());
    EXPECT_EQ(db.getConfig("config_database_version"), "4");
    auto history = db.getVideos(kPlayHistory);
    ASSERT_TRUE(history.has_value());
    ASSERT_EQ(history->size(), 1u);
    EXPECT_EQ(history->front().title, "旧的记录");
    EXPECT_EQ(history->front().playPosition, 1500);
    EXPECT_EQ(history->front().savedAt, 0);
    // The position update stamps the current time, so the row's savedAt becomes positive.
    ASSERT_TRUE(db.updateVideo(7, 2500));
    EXPECT_GT(db.getVideos(kPlayHistory)->front().savedAt, 0);
    // Running the step again finds the column there.
    EXPECT_TRUE(db.upgradeDatabase(4));
}

TEST(SettingTest, FailingVersionTwoStepIsReportedAndVersionThreeStillRuns) {
    StoreTestFolder folder;
    DatabaseHelper db;
    // Step 2 alone creates Video, so the later run of step 2 fails.
    db.upgradeDatabase(2);
    ASSERT_TRUE(hasTable(db, "Video"));

    testing::internal::CaptureStderr();
    // Steps 2 and 3 run. Step 2's "already exists" error goes to stderr, step 3 still creates
    // Downloading, and the version records 3.
    EXPECT_EQ(db.upgradeDatabase(1, 3, "config_database_version"), 3);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("table Video already exists"), std::string::npos) << printed;
    EXPECT_TRUE(hasTable(db, "Downloading"));
    EXPECT_EQ(db.getConfig("config_database_version"), "3");

    // The Downloading statement may run again: IF NOT EXISTS keeps it quiet.
    testing::internal::CaptureStderr();
    // Step 3 alone runs again with no output and no lastError, thanks to the IF NOT EXISTS in its
    // statement.
    EXPECT_TRUE(db.upgradeDatabase(3));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(db.lastError(), "");
}

// A step that cannot happen (a full disk, a read-only file) leaves the version where it was,
// with nothing of the step done, and the next launch that can write finishes the upgrade.
TEST(SettingTest, AFailingStepKeepsTheVersionAndTheNextLaunchFinishes) {
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "full disk");
        auto outcome = test::runOnSmallFilesystem(512 * 1024, [readOnly](const auto& mount) {
            setAppDataFolder(mount / "app");
            // A new file at version 1, on a filesystem that is full or read-only before the check.
            DatabaseHelper db;  // a new file at the base version, with its Config table
            if (!db.setConfig("config_database_version", "1")) {
                return std::string("could not prepare the database");
            }
            std::string error =
                readOnly ? test::remountReadOnly(mount) : test::fillFilesystem(mount / "filler");
            if (!error.empty()) {
                return error;
            }
            // The check must report failure. Neither the version nor any table of the steps may
            // appear, so a step and its version change take effect together or not at all.
            if (Setting::checkDatabaseVersion()) {
                return std::string("the upgrade was reported as done");
            }
            if (db.getConfig("config_database_version") != "1" || hasTable(db, "Video")) {
                return "half an upgrade: version " +
                       db.getConfig("config_database_version").value_or("<none>");
            }
            if (readOnly) {
                return std::string();
            }
            // With space back, a second check runs all steps and reaches 4.
            std::filesystem::remove(mount / "filler");
            if (!Setting::checkDatabaseVersion() ||
                db.getConfig("config_database_version") != "4" || !hasTable(db, "Downloading")) {
                return std::string("the next launch did not finish the upgrade");
            }
            return std::string();
        });
        // GTEST_SKIP returns from the whole test, so the read-only pass is skipped as well.
        if (!outcome.ran) {
            GTEST_SKIP() << "no private tmpfs on this machine: " << outcome.detail;
        }
        EXPECT_EQ(outcome.detail, "");
    }
}

TEST(SettingTest, TableStatementsKeepTheirExactText) {
    StoreTestFolder folder;
    Setting::checkDatabaseVersion();
    DatabaseHelper db;
    // Compared as exact text, including the missing spaces after commas in Downloading. Any change
    // to these statements shows up here.
    EXPECT_EQ(db.executeScalar("select sql from sqlite_master where name='Video'"),
              "CREATE TABLE Video ([Id] INTEGER DEFAULT '0' NOT NULL PRIMARY KEY AUTOINCREMENT, "
              "[VideoId] INTEGER DEFAULT '0' NOT NULL, [PlayPosition] INTEGER DEFAULT '0' NOT "
              "NULL, [M3u8File] TEXT NOT NULL, [Title] TEXT NOT NULL, [Description] TEXT NULL, "
              "[PlayUrl] TEXT NULL, [ThumbnailUrl] TEXT NULL, [VideoInfoUrl] TEXT NULL, "
              "[ChannelType] INTEGER DEFAULT '0' NOT NULL, [Duration] TEXT NULL, [ShareUrl] TEXT "
              "NULL, [Artist] TEXT NULL, [Type] TEXT NULL, [PubTime] TEXT NULL, [VideoCount] "
              "TEXT NULL, [Score] INTEGER DEFAULT '0' NOT NULL, [VideoType] INTEGER DEFAULT '0' "
              "NOT NULL, [SavedAt] INTEGER DEFAULT '0' NOT NULL)");
    EXPECT_EQ(db.executeScalar("select sql from sqlite_master where name='Downloading'"),
              "CREATE TABLE Downloading ([Id] INTEGER DEFAULT '0' NOT NULL PRIMARY KEY "
              "AUTOINCREMENT, [Name] TEXT, [Url] TEXT, [Referrer] TEXT,[Progress] int,[Status] "
              "int,[Size] long,[Duration] int,[MediaInfo] TEXT,[PlayPosition] int,[Priority] "
              "int,[PlayTime] int,[Thumbnail] TEXT,[DownloadVideoId] INTEGER DEFAULT "
              "'0',[DownloadVideoInfoUrl] TEXT)");
}

TEST(SettingTest, ConfigValuesWithDefaultsAndTabSequence) {
    StoreTestFolder folder;
    // An unset name yields the default passed in, and once set, the stored value wins.
    EXPECT_EQ(Setting::getConfig("NetworkConfig", "1"), "1");
    ASSERT_TRUE(Setting::setConfig("NetworkConfig", "0"));
    EXPECT_EQ(Setting::getConfig("NetworkConfig", "1"), "0");

    // Each entry gets a leading "/", so {"102", "1", "101"} becomes "/102/1/101". An empty list
    // stores "" rather than leaving the default.
    ASSERT_TRUE(Setting::setTabSequence({"102", "1", "101"}));
    EXPECT_EQ(Setting::getConfig("config_tabsequence", "none"), "/102/1/101");
    ASSERT_TRUE(Setting::setTabSequence({}));
    EXPECT_EQ(Setting::getConfig("config_tabsequence", "none"), "");
}

TEST(SettingTest, FoldersLieInTheDataFolderAndAreCreated) {
    StoreTestFolder folder;
    // The database and the Download folder lie under "__ignore", while the video cache lies
    // directly under the data folder. The getters create the folders they name.
    EXPECT_EQ(Setting::getDatabasePath(), folder.path() / "__ignore" / "vexavideo_1.db");
    EXPECT_EQ(Setting::getDownloadingFolder(), folder.path() / "__ignore" / "Download");
    EXPECT_EQ(Setting::getVideoCachePath(), folder.path() / "temp");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "__ignore" / "Download"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "temp"));

    // A data folder that does not exist yet is made on the way to the database.
    setAppDataFolder(folder.path() / "not" / "there");
    EXPECT_TRUE(Setting::setConfig("k", "v"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "not/there/__ignore/vexavideo_1.db"));
}

TEST(SettingTest, LiveVideoUrl) {
    struct Case {
        const char* url;
        bool live;
    } cases[] = {
        {"HTTP://LIVE.EXAMPLE.TEST/CCTV1.M3U8", true},
        {"http://live.example.test/a.m3u8", true},
        {"http://x.test/live_proxy_dll?ch=5", true},
        {"http://x.test/a/LIVE_PROXY_DLL/b.flv", true},
        {"https://live.example.test/a.m3u8", false},
        {"http://x.test/a.m3u8?token=1", false},
        {"http://x.test/a.mp4", false},
        {"rtsp://x.test/a.m3u8", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Setting::isLiveVideoUrl(c.url), c.live) << c.url;
    }
}

}  // namespace
}  // namespace vexa
