// What the list rows rely on below the screens: the age of a comment, the ids of uploads,
// and the saved lists answered on the main thread.
#include <gtest/gtest.h>

#include <set>

#include "app/comment_text.h"
#include "app/saved_lists.h"
#include "app/upload_video_ids.h"
#include "platform/services/loop_main_queue.h"
#include "store/setting.h"
#include "tests/store/store_test_folder.h"

namespace vexa {
namespace {

// The moment a Beijing wall-clock time names (UTC+8, as the portal writes its times).
std::time_t beijingTime(int year, int month, int day, int hour, int minute, int second) {
    // timegm reads the parts as UTC; subtracting eight hours gives the moment that wall-clock time
    // names at UTC+8, so 10:00 there is 02:00 UTC.
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return timegm(&parts) - 8 * 3600;
}

TEST(CommentAge, EachUnitStartsWhereTheRowsSay) {
    const std::string written = "2026-03-01 10:00:00";
    const std::time_t at = beijingTime(2026, 3, 1, 10, 0, 0);
    // Seconds are used below one minute, and minutes from 60 seconds up to 60 minutes inclusive.
    // Hours run from 61 minutes, where 1499 minutes rounds down to 24 hours, and days start at
    // 1500 minutes (25 hours). A time slightly ahead of now reads as its distance.
    const struct {
        long long secondsLater;
        const char* text;
    } cases[] = {
        {0, "0秒前"},         {59, "59秒前"},
        {60, "1分钟前"},      {60 * 60, "60分钟前"},
        {61 * 60, "1小时前"}, {1499 * 60, "24小时前"},
        {1500 * 60, "1天前"}, {10 * 1440 * 60, "10天前"},
        {-59, "59秒前"},  // a device clock behind the portal's
    };
    for (const auto& c : cases) {
        EXPECT_EQ(commentAgeText(written, at + c.secondsLater), c.text) << c.secondsLater;
    }
}

TEST(CommentAge, ATimeThatDoesNotReadGivesNoText) {
    const std::time_t now = beijingTime(2026, 3, 1, 10, 0, 0);
    // A date without its time, a word, or a valid time followed by more text all give an empty
    // string.
    for (const char* time : {"", "yesterday", "2026-03-01", "2026-03-01 10:00:00 extra"}) {
        EXPECT_EQ(commentAgeText(time, now), "") << time;
    }
}

TEST(CommentPicture, EscapedSeparatorsAreUndoneOnceEach) {
    // A separator escaped twice (%253A, %252F) or once (%2F) comes out plain. %2520 is not a
    // separator escape and stays as written, and plain addresses pass through.
    EXPECT_EQ(getPicUrl("http%253A%252F%252Fimg.example%252Fa%2Fb.jpg"),
              "http://img.example/a/b.jpg");
    EXPECT_EQ(getPicUrl("http%3A%2F%2Fhost%2Fx%2520y.jpg"), "http://host/x%2520y.jpg");
    EXPECT_EQ(getPicUrl("http://plain/a.jpg"), "http://plain/a.jpg");
}

TEST(UploadVideoIds, NegativeStablePerClipAndDistinct) {
    std::set<int> seen;
    for (int clip = 0; clip < 10000; ++clip) {
        const std::string id = "clip" + std::to_string(clip);
        const int videoId = uploadVideoId(id);
        EXPECT_LT(videoId, 0);
        EXPECT_EQ(uploadVideoId(id), videoId);
        seen.insert(videoId);
    }
    // One set entry per clip means no two of these clip ids share a video id.
    EXPECT_EQ(seen.size(), 10000u);
    // An empty clip id gets a fresh negative id on each call, distinct from each other and from
    // every clip id above.
    const int first = uploadVideoId("");
    const int second = uploadVideoId("");
    EXPECT_LT(first, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(seen.count(first) + seen.count(second), 0u);
}

TEST(SavedLists, AnswersComeOnTheMainThreadInTheOrderAsked) {
    test::StoreTestFolder folder;
    ASSERT_TRUE(Setting::checkDatabaseVersion());
    LoopMainQueue mainQueue;
    std::vector<std::string> heard;
    {
        SavedLists lists(mainQueue);
        Video video;
        video.videoId = 42;
        video.title = "你好";
        video.videoInfoUrl = "http://portal/detail/42";
        lists.add(video, kWatchLater, [&](int count) {
            EXPECT_TRUE(mainQueue.isMainThread());
            heard.push_back("later " + std::to_string(count));
        });
        lists.marks(video, [&](SavedLists::Marks marks) {
            heard.push_back(std::string("marks ") + (marks.watchLater ? "L" : "-") +
                            (marks.favourite ? "F" : "-"));
        });
        lists.videos(kWatchLater, [&](std::vector<Video> videos) {
            ASSERT_EQ(videos.size(), 1u);
            heard.push_back("title " + videos[0].title);
        });
        lists.remove(video, kWatchLater, [&](int left) {
            heard.push_back("left " + std::to_string(left));
            mainQueue.quit();
        });
        // run() handles the queued answers on this thread until quit. The four answers arrive in
        // the order asked: add reports one watch-later entry, marks show watch later without
        // favourite, videos gives the title, and remove leaves zero.
        mainQueue.run();
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"later 1", "marks L-", "title 你好", "left 0"}));
}

}  // namespace
}  // namespace vexa
