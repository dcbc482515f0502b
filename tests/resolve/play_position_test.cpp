/*
 * Checks the conversion between a player's position in seconds and the milliseconds kept in the
 * store, and that recording a position reaches every stored row of the same video. The conversion
 * cases call the pure functions directly. The recording tests point the app data folder at a
 * temporary directory and let Setting::checkDatabaseVersion set up the database there. They then
 * read rows back through DatabaseHelper and Downloading. A stored -1 means watched to the end, and
 * an empty optional means nothing is written.
 */
#include "resolve/play_position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "platform/services/app_data_folder.h"
#include "store/database_helper.h"
#include "store/setting.h"
#include "tests/support/temp_dir.h"

namespace {

// Seconds become milliseconds by truncation, not rounding: 12.3456 gives 12345 and 94.999 gives
// 94999. Five seconds or fewer left, or a zero duration, gives -1. A negative, NaN or huge
// position gives no value, since 1e12 s is 1e15 ms, beyond an int.
TEST(PlayPosition, LastFiveSecondsCountAsTheEnd) {
    struct Case {
        double position, duration;
        std::optional<int> stored;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {12.3456, 100.0, 12345},
        {0.0, 100.0, 0},
        {94.999, 100.0, 94999},
        {95.0, 100.0, -1},  // exactly five seconds left
        {99.0, 100.0, -1},
        {120.0, 100.0, -1},           // past the reported length
        {3.0, 0.0, -1},               // no length known: treated as the end
        {-2.0, 100.0, std::nullopt},  // not available yet
        {nan, 100.0, std::nullopt},
        {1e12, 100.0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vexa::playPositionToStore(c.position, c.duration), c.stored)
            << c.position << " of " << c.duration;
    }
}

// Video 42 sits in both the history and the favourites and 43 only in the history, all at 777, so
// the loop below shows that every row of 42 changes and no row of 43 does.
TEST(PlayPosition, RecordsEveryEntryOfTheVideoAndLeavesOthers) {
    vexa::test::TempDir folder("vexa-play-position");
    vexa::setAppDataFolder(folder.path());
    vexa::Setting::checkDatabaseVersion();
    vexa::DatabaseHelper helper;
    vexa::StoredVideo video;
    video.videoId = 42;
    video.m3u8File = "/tmp/42.m3u8";
    video.title = "t";
    video.playPosition = 777;
    ASSERT_TRUE(helper.insertVideo(video, vexa::kPlayHistory));
    ASSERT_TRUE(helper.insertVideo(video, vexa::kFavourites));
    video.videoId = 43;
    ASSERT_TRUE(helper.insertVideo(video, vexa::kPlayHistory));

    vexa::Video played;
    played.videoId = 42;
    // 30.5 s times 1000 gives 30500, and the same value is returned.
    EXPECT_EQ(vexa::recordPlayPosition(played, 30.5, 600.0), 30500);
    for (int type : {vexa::kPlayHistory, vexa::kFavourites}) {
        const std::optional<std::vector<vexa::StoredVideo>> storedList = helper.getVideos(type);
        ASSERT_TRUE(storedList);
        for (const vexa::StoredVideo& stored : *storedList) {
            EXPECT_EQ(stored.playPosition, stored.videoId == 42 ? 30500 : 777);
        }
    }
    EXPECT_EQ(vexa::recordPlayPosition(played, -2.0, 600.0), std::nullopt);
    EXPECT_EQ(helper.getVideos(vexa::kFavourites)->front().playPosition, 30500)
        << "an unknown position leaves the stored one";
    // 597 of 600 leaves 3 s, inside the last five, so -1 replaces 30500.
    EXPECT_EQ(vexa::recordPlayPosition(played, 597.0, 600.0), -1);
    EXPECT_EQ(helper.getVideos(vexa::kFavourites)->front().playPosition, -1);
    // Clears the folder set at the start so that later code does not go on using this test's
    // directory.
    vexa::setAppDataFolder({});
}

// A download's row id is no portal video id: positions played from the downloads list go
// under the portal video when the download has one, else into the download's own row.
TEST(PlayPosition, DownloadsKeepTheirPositionUnderTheirVideoOrInTheirRow) {
    vexa::test::TempDir folder("vexa-play-position");
    vexa::setAppDataFolder(folder.path());
    vexa::Setting::checkDatabaseVersion();
    vexa::DatabaseHelper helper;
    // Portal videos 1 and 2 in the history; their ids equal the download rows' ids below.
    for (int id : {1, 2, 500}) {
        vexa::StoredVideo video;
        video.videoId = id;
        video.title = "v" + std::to_string(id);
        video.playPosition = 111;
        ASSERT_TRUE(helper.insertVideo(video, vexa::kPlayHistory));
    }
    auto queued = [](const std::string& url, int downloadVideoId) {
        vexa::Downloading row;
        row.url = url;
        row.name = url;
        row.downloadVideoId = downloadVideoId;
        EXPECT_TRUE(vexa::Downloading::insert(row));
        // Reads the row back by its url so that the returned copy carries the id the store
        // assigned.
        return *vexa::Downloading::getDownloadingByUrl(url);
    };
    const vexa::Downloading ofVideo = queued("/a.m3u8", 500);     // row 1
    const vexa::Downloading withoutVideo = queued("/b.m3u8", 0);  // row 2
    ASSERT_EQ(ofVideo.id, 1);
    ASSERT_EQ(withoutVideo.id, 2);

    // The portal id comes from downloadVideoId and the row id goes into downloadId, so 500 and 1
    // here.
    const vexa::Video first = vexa::videoFromDownload(ofVideo);
    EXPECT_EQ(first.videoId, 500);
    EXPECT_EQ(first.downloadId, 1);
    EXPECT_EQ(vexa::recordPlayPosition(first, 20.0, 600.0), 20000);
    const vexa::Video second = vexa::videoFromDownload(withoutVideo);
    EXPECT_EQ(second.videoId, 0);
    EXPECT_EQ(vexa::recordPlayPosition(second, 30.0, 600.0), 30000);
    vexa::Video nameless;
    // A negative id with no download behind it leaves the position nowhere to go, so nothing is
    // recorded.
    nameless.videoId = -4;
    EXPECT_EQ(vexa::recordPlayPosition(nameless, 40.0, 600.0), std::nullopt);

    std::map<int, int> positions;
    const auto history = helper.getVideos(vexa::kPlayHistory);
    ASSERT_TRUE(history);
    for (const vexa::StoredVideo& v : *history) {
        positions[v.videoId] = v.playPosition;
    }
    EXPECT_EQ(positions, (std::map<int, int>{{1, 111}, {2, 111}, {500, 20000}}));
    EXPECT_EQ(vexa::Downloading::getDownloadingById(1)->playPosition, 20000)
        << "the download keeps its own too: its video may have no history entry";
    EXPECT_EQ(vexa::Downloading::getDownloadingById(2)->playPosition, 30000);
    // Recording also stamps the download row's playTime with a positive value.
    EXPECT_GT(vexa::Downloading::getDownloadingById(2)->playTime, 0);
    EXPECT_EQ(vexa::videoFromDownload(*vexa::Downloading::getDownloadingById(2)).playPosition,
              30000)
        << "the next play resumes there";
    vexa::setAppDataFolder({});
}

// A stored 0 or -1 starts from zero. Otherwise playback resumes three seconds early and never
// below zero: 60000 ms gives 57, 2000 ms gives 0. Near the end it starts over: 580000 of 600
// leaves 20 s, inside 5 % (30 s), and 150000 of 160 leaves 10 s, more than 5 % (8 s) yet still 0.
// 560000 of 600 leaves 40 s and resumes at 557.
TEST(ResumeSeconds, AFewSecondsBeforeThePlaceOrFromTheStartNearTheEnd) {
    struct Case {
        int storedMs;
        double duration;
        double start;
    };
    const Case cases[] = {
        {0, 600, 0},        {-1, 600, 0},    // never played; watched to the end
        {60000, 600, 57},   {2000, 600, 0},  // three seconds before, never before the start
        {60000, 0, 57},                      // length not known yet
        {589000, 600, 0},                    // within the last 10 s
        {580000, 600, 0},                    // within the last 5 %
        {560000, 600, 557}, {150000, 160, 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(vexa::resumeSeconds(c.storedMs, c.duration), c.start)
            << c.storedMs << " ms of " << c.duration << " s";
    }
}

}  // namespace
