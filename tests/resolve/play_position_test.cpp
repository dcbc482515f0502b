#include "resolve/play_position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "store/database_helper.h"
#include "store/setting.h"
#include "platform/services/app_data_folder.h"
#include "tests/support/temp_dir.h"

namespace {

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

    EXPECT_EQ(vexa::recordPlayPosition(42, 30.5, 600.0), 30500);
    for (int type : {vexa::kPlayHistory, vexa::kFavourites}) {
        const std::optional<std::vector<vexa::StoredVideo>> storedList = helper.getVideos(type);
        ASSERT_TRUE(storedList);
        for (const vexa::StoredVideo& stored : *storedList) {
            EXPECT_EQ(stored.playPosition, stored.videoId == 42 ? 30500 : 777);
        }
    }
    EXPECT_EQ(vexa::recordPlayPosition(42, -2.0, 600.0), std::nullopt);
    EXPECT_EQ(helper.getVideos(vexa::kFavourites)->front().playPosition, 30500)
        << "an unknown position leaves the stored one";
    EXPECT_EQ(vexa::recordPlayPosition(42, 597.0, 600.0), -1);
    EXPECT_EQ(helper.getVideos(vexa::kFavourites)->front().playPosition, -1);
    vexa::setAppDataFolder({});
}

}  // namespace
