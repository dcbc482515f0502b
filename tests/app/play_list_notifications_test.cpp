/*
 * Checks that observePlayList ties a CurrentPlayList to a NotificationCenter. A play-list
 * notification replaces the video list and started index, but only when its payload holds a list
 * of one of the record kinds. A play-video notification sets the video to play, either a record or
 * a live programme. The fixture keeps the observations it returns, and the listening lasts only
 * while they are held.
 */
#include "app/play_list_notifications.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "tests/app/test_records.h"

namespace vexa {
namespace {

using test::portal;

class PlayListNotificationsTest : public ::testing::Test {
protected:
    void post(const char* name, std::optional<NotificationPayload> payload) {
        center_.postNotificationName(name, nullptr, std::move(payload));
    }

    NotificationCenter center_;
    CurrentPlayList playList_;
    // Initialised after the center and the play list it ties together, since members are built in
    // declaration order.
    std::vector<NotificationCenter::Observation> observations_ =
        observePlayList(playList_, center_);
};

// Screens post the list they hold, of whichever record kind; what is not a list of records
// leaves the current one alone.
TEST_F(PlayListNotificationsTest, ListsOfEveryRecordKindAreTakenOthersIgnored) {
    post(kPlayListNotification, playListPayload({portal(1, "A"), portal(2, "B")}, 1));
    ASSERT_EQ(playList_.videoList().size(), 2u);
    EXPECT_EQ(playList_.startedIndex(), 1);

    // No payload, an empty payload, a list of ints and a lone string each leave the list and index
    // as they were.
    post(kPlayListNotification, std::nullopt);
    post(kPlayListNotification, NotificationPayload{});
    post(kPlayListNotification, NotificationPayload{{kVideoListKey, std::vector<int>{1, 2, 3}}});
    post(kPlayListNotification, NotificationPayload{{kVideoListKey, std::string("A")}});
    EXPECT_EQ(playList_.videoList().size(), 2u);
    EXPECT_EQ(playList_.startedIndex(), 1);

    post(kPlayListNotification,
         NotificationPayload{{kVideoListKey, std::vector<LiveVideo>(3)}, {kStartedIndexKey, 2}});
    ASSERT_EQ(playList_.videoList().size(), 3u);
    EXPECT_TRUE(std::holds_alternative<LiveVideo>(playList_.videoList()[0]));
    EXPECT_EQ(playList_.startedIndex(), 2);

    Downloading record;
    record.id = 4;
    post(kPlayListNotification,
         NotificationPayload{{kVideoListKey, std::vector<Downloading>{record, record}}});
    ASSERT_EQ(playList_.videoList().size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Downloading>(playList_.videoList()[1]));

    post(kPlayListNotification,
         NotificationPayload{{kVideoListKey, std::vector<Video>{portal(5, "E")}}});
    ASSERT_EQ(playList_.videoList().size(), 1u);
    EXPECT_EQ(std::get<Video>(playList_.videoList()[0]).title, "E");
}

TEST_F(PlayListNotificationsTest, PlayVideoTakesRecordsAndLiveProgrammes) {
    post(kPlayVideoNotification, std::nullopt);
    // A bare number under the play-video key is no record, so nothing is set.
    post(kPlayVideoNotification, NotificationPayload{{kPlayVideoKey, 7}});
    EXPECT_FALSE(playList_.playVideo());

    post(kPlayVideoNotification, playVideoPayload(portal(7, "G")));
    ASSERT_TRUE(playList_.playVideo());
    EXPECT_EQ(playList_.playVideo()->videoId, 7);

    LiveVideo live;
    live.title = "live";
    post(kPlayVideoNotification, playVideoPayload(live));
    EXPECT_EQ(playList_.playVideo()->title, "live");

    // Dropping the observations stops the listening, so the later post leaves the live programme
    // in place.
    observations_.clear();
    post(kPlayVideoNotification, playVideoPayload(portal(8, "H")));
    EXPECT_EQ(playList_.playVideo()->title, "live");
}

}  // namespace
}  // namespace vexa
