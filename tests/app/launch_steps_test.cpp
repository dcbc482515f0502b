/*
 * Tests runCoreLaunchSteps and watchLaterBadge against a database in a test folder. The fixture
 * checks the database version before each test and collects logged lines in logged_, so a test can
 * assert that a launch logged nothing or that its first line names the database. TearDown clears
 * the sink so the captured this is not used after the fixture is gone. Helpers insert numbered
 * videos into a list and queue download records with a given status.
 */
#include "app/launch_steps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/watch_later_badge.h"
#include "downloads/downloading.h"
#include "platform/log/log.h"
#include "store/database_helper.h"
#include "store/setting.h"
#include "tests/store/store_test_folder.h"

namespace vexa {
namespace {

class LaunchStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Setting::checkDatabaseVersion());
        log::setSink([this](log::Level, const std::string& line) { logged_.push_back(line); });
    }
    void TearDown() override { log::setSink(nullptr); }

    static void addVideos(int count, int videoType) {
        DatabaseHelper helper;
        for (int i = 0; i < count; ++i) {
            StoredVideo video;
            // Ids are 100 times the list type plus a running number, so lists filled with fewer
            // than 100 rows each get distinct ids.
            video.videoId = 100 * videoType + i + 1;
            video.title = "video " + std::to_string(video.videoId);
            ASSERT_TRUE(helper.insertVideo(video, videoType));
        }
    }

    static int queue(const std::string& url, int status) {
        Downloading record;
        record.name = url;
        record.url = url;
        record.status = status;
        EXPECT_TRUE(Downloading::insert(record));
        // The new row's id is looked up by its address.
        return Downloading::getDownloadingByUrl(url)->id;
    }

    test::StoreTestFolder folder_;
    std::vector<std::string> logged_;  // the lines the steps logged, on this test's thread
};

TEST_F(LaunchStepsTest, BadgeCountsWatchLaterRowsOnly) {
    addVideos(2, kFavourites);
    addVideos(1, kPlayHistory);
    // With no watch-later rows the badge is empty rather than "0", and favourites and history
    // never count toward it.
    EXPECT_EQ(watchLaterBadge(), "");
    addVideos(3, kWatchLater);
    EXPECT_EQ(watchLaterBadge(), "3");
}

// Two launches of one installation: the first empties the downloads folder, the second
// leaves it; both pause what the run before left going and report the badge.
TEST_F(LaunchStepsTest, LaunchesCleanOnlyTheFirstTimeAndPauseDownloads) {
    const std::filesystem::path leftOver = Setting::getDownloadingFolder() / "7" / "1.m3u8";
    std::filesystem::create_directories(leftOver.parent_path());
    std::ofstream(leftOver) << "#EXTM3U\n";
    addVideos(3, kWatchLater);

    CoreLaunchResult first = runCoreLaunchSteps(Cleaning::kWaitForIt);
    EXPECT_TRUE(first.databaseReady);
    EXPECT_EQ(first.watchLaterBadge, "3");
    EXPECT_FALSE(std::filesystem::exists(leftOver));
    // A clean first launch logs nothing.
    EXPECT_EQ(logged_, std::vector<std::string>{});

    const int running = queue("http://x.test/a.m3u8", kDownloadRunning);
    const int waiting = queue("http://x.test/b.m3u8", kDownloadWaiting);
    const int done = queue("http://x.test/c.m3u8", kDownloadDone);
    const std::filesystem::path kept = Downloading::getM3u8FilePath(done);
    // Only the finished download gets a playlist file, which the second launch must leave on disk.
    std::ofstream(kept) << "#EXTM3U\n";

    CoreLaunchResult second = runCoreLaunchSteps(Cleaning::kWaitForIt);
    EXPECT_TRUE(second.databaseReady);
    EXPECT_TRUE(std::filesystem::exists(kept));
    // Running and waiting downloads come back paused, while the finished one keeps its status.
    EXPECT_EQ(Downloading::getDownloadingById(running)->status, kDownloadPaused);
    EXPECT_EQ(Downloading::getDownloadingById(waiting)->status, kDownloadPaused);
    EXPECT_EQ(Downloading::getDownloadingById(done)->status, kDownloadDone);
}

TEST_F(LaunchStepsTest, DatabaseFailureIsReportedAndTheLaunchGoesOn) {
    // A folder where the database file belongs: no statement can open it.
    std::filesystem::remove(Setting::getDatabasePath());
    std::filesystem::create_directories(Setting::getDatabasePath());

    const CoreLaunchResult result = runCoreLaunchSteps(Cleaning::kWaitForIt);
    EXPECT_FALSE(result.databaseReady);
    ASSERT_FALSE(logged_.empty());
    EXPECT_NE(logged_.front().find("database"), std::string::npos) << logged_.front();
    // Without a database the badge falls back to empty, and the launch still returns a result.
    EXPECT_EQ(result.watchLaterBadge, "");
}

}  // namespace
}  // namespace vexa
