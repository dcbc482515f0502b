#include "app/launch_video.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "downloads/downloading.h"
#include "resolve/video_history.h"
#include "store/database_helper.h"
#include "store/setting.h"
#include "tests/store/store_test_folder.h"

namespace vexa {
namespace {

TEST(LaunchVideo, AnIdAWebDetailAddressOrAPlayLinkAndNothingElse) {
    struct Case {
        const char* text;
        int id;
        const char* address;  // nullptr: refused
    };
    // Refusals cover zero, negatives, ids too large for an int and trailing characters. They also
    // cover other schemes, an address with nothing after the scheme, play links with extra path or
    // query, another action, and links missing the play part or the slashes.
    const Case cases[] = {
        {"10001", 10001, ""},
        {"http://portal/v/b/10001-1.html", 0, "http://portal/v/b/10001-1.html"},
        {"HTTPS://portal/v", 0, "HTTPS://portal/v"},
        {"0", 0, nullptr},
        {"-5", 0, nullptr},
        {"99999999999999", 0, nullptr},
        {"12ab", 0, nullptr},
        {"file:///etc/passwd", 0, nullptr},
        {"x-evil://portal/v", 0, nullptr},
        {"http://", 0, nullptr},
        {"vexavideo://play/10001", 10001, ""},
        {"VexaVideo://play/7", 7, ""},
        {"vexavideo://play/", 0, nullptr},
        {"vexavideo://play/0", 0, nullptr},
        {"vexavideo://play/-3", 0, nullptr},
        {"vexavideo://play/10001/more", 0, nullptr},
        {"vexavideo://play/10001?x=1", 0, nullptr},
        {"vexavideo://play/99999999999999", 0, nullptr},
        {"vexavideo://open/10001", 0, nullptr},
        {"vexavideo://10001", 0, nullptr},
        {"vexavideo:play/10001", 0, nullptr},
        {"", 0, nullptr},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<LaunchVideo> parsed = parseLaunchVideo(c.text, &error);
        if (c.address == nullptr) {
            EXPECT_FALSE(parsed) << c.text;
            EXPECT_NE(error.find(c.text), std::string::npos) << "the reason names it: " << error;
            continue;
        }
        ASSERT_TRUE(parsed) << c.text << ": " << error;
        // An id yields an empty address and an address yields id 0, so a caller can tell which
        // kind it got.
        EXPECT_EQ(parsed->videoId, c.id) << c.text;
        EXPECT_EQ(parsed->detailAddress, c.address) << c.text;
    }
}

// An id gives the record the device keeps of it, as a row it was tapped in once had it.
TEST(LaunchVideo, AnIdTakesWhatTheDeviceKeepsOfIt) {
    test::StoreTestFolder folder;
    Setting::checkDatabaseVersion();
    DatabaseHelper database;
    Video favourite;
    favourite.videoId = 11;
    favourite.title = "收藏的";
    favourite.videoInfoUrl = "http://portal/v/11";
    ASSERT_TRUE(database.insertVideo(storedVideoFrom(favourite), kFavourites));
    Video seen = favourite;
    seen.videoId = 12;
    seen.title = "看过的";
    seen.playPosition = 30000;
    ASSERT_TRUE(database.insertVideo(storedVideoFrom(seen), kPlayHistory));
    ASSERT_TRUE(database.insertVideo(storedVideoFrom(seen), kWatchLater));
    Downloading done;
    done.name = "下载的";
    done.url = folder.path().string() + "/13.m3u8";
    done.status = kDownloadDone;
    done.downloadVideoId = 13;
    ASSERT_TRUE(Downloading::insert(done));
    const int row = Downloading::getDownloadingByUrl(done.url)->id;
    // The playlist is written where getM3u8FilePath points, so the finished download has its file
    // on disk.
    std::filesystem::create_directories(Downloading::getM3u8FilePath(row).parent_path());
    std::ofstream(Downloading::getM3u8FilePath(row)) << "#EXTM3U\n";

    struct Case {
        int id;
        const char* title;
        int position;
        int downloadId;
    };
    const Case cases[] = {
        {11, "收藏的", 0, 0},
        {12, "看过的", 30000, 0},  // the history's, with its place
        {13, "下载的", 0, row},    // plays offline
        {14, "", 0, 0},            // unknown here: the id alone
    };
    for (const Case& c : cases) {
        const Video record = launchRecord(LaunchVideo{c.id, {}});
        EXPECT_EQ(record.videoId, c.id);
        EXPECT_EQ(record.title, c.title) << c.id;
        EXPECT_EQ(record.playPosition, c.position) << c.id;
        EXPECT_EQ(record.downloadId, c.downloadId) << c.id;
    }
    // An address launch keeps the address as videoInfoUrl, and its id stays 0.
    const Video byAddress = launchRecord(LaunchVideo{0, "http://portal/v/15"});
    EXPECT_EQ(byAddress.videoInfoUrl, "http://portal/v/15");
    EXPECT_EQ(byAddress.videoId, 0);
}

}  // namespace
}  // namespace vexa
