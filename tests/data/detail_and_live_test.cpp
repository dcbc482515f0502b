// The detail, comment, live and programme-guide readers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "data/epg_channel.h"
#include "data/live_video.h"
#include "data/video_detail.h"
#include "tests/data/test_urls.h"
#include "tests/support/environment.h"

namespace vexa {
namespace {

using test::TestUrls;

// The zone is forced to UTC and tzset re-reads it, because pubdate carries no zone and is read in
// local time.
TEST(DetailReaders, SimpleInfoOfAClip) {
    test::SetEnvironment("TZ", "UTC");
    tzset();
    // time_length is in milliseconds: 3725000 ms is 3725 s, one hour, two minutes and five
    // seconds, hence "01:02:05". Markup is stripped from the title and &quot; is decoded in the
    // description.
    const auto detail = VideoDetail::parseSimpleVideoInfo(
        R"({"result":1,"vid":"123","title":"<i>T</i>","desc":"d&quot;q&quot;","time_length":3725000,
            "category_name":"news","playlink":"http://p/1.html","imagelink":"http://i/x_1.jpg",
            "nick_name":"me","pubdate":"2012-05-01 20:00:00","play_times":"77","comment":5,
            "channel":"sp","newsid":"1-2-3"})",
        TestUrls());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->videoId, 123);
    EXPECT_EQ(detail->title, "T");
    EXPECT_EQ(detail->description, "d\"q\"");
    EXPECT_EQ(detail->duration, "01:02:05");
    EXPECT_EQ(detail->type, "news");
    // The info address appends the play link to the site's getVideoInfo query, while the share
    // address is the play link unchanged.
    EXPECT_EQ(detail->videoInfoUrl, "http://site/api/getVideoInfo.php?url=http://p/1.html");
    EXPECT_EQ(detail->shareUrl, "http://p/1.html");
    // The _1 suffix in the image link becomes _2.
    EXPECT_EQ(detail->thumbnailUrl, "http://i/x_2.jpg");
    EXPECT_EQ(detail->author, "me");
    ASSERT_TRUE(detail->pubTime);
    // 2012-05-01 20:00:00 read as UTC is 1335902400 seconds after the epoch.
    EXPECT_EQ(detail->pubTime->time_since_epoch().count(), 1335902400);  // device zone: UTC here
    EXPECT_EQ(detail->playTimes, 77);
    EXPECT_EQ(detail->commentCount, 5);
    EXPECT_EQ(detail->getChannel(), "sp");
    EXPECT_EQ(detail->getNewsid(), "1-2-3");

    // The smallest 32-bit int as a comment count is clamped to 0 instead of staying negative.
    const auto negative =
        VideoDetail::parseSimpleVideoInfo(R"({"vid":"1","comment":-2147483648})", TestUrls());
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->commentCount, 0);
}

TEST(DetailReaders, SimpleInfoShapes) {
    const auto& urls = TestUrls();
    // A payload with a data object is read from its sd_vid and name even though result is 0. Its
    // desc is not taken.
    const auto fromData = VideoDetail::parseSimpleVideoInfo(
        R"({"data":{"sd_vid":"88","name":"N","desc":"ignored"},"result":0})", urls);
    ASSERT_TRUE(fromData);
    EXPECT_EQ(fromData->videoId, 88);
    EXPECT_EQ(fromData->title, "N");
    EXPECT_TRUE(fromData->description.empty());

    // Without the data shape, result 0 means no video. An array or a non-JSON body also gives
    // nothing.
    EXPECT_FALSE(VideoDetail::parseSimpleVideoInfo(R"({"result":0,"vid":"5"})", urls));
    EXPECT_FALSE(VideoDetail::parseSimpleVideoInfo(R"([1,2])", urls));
    EXPECT_FALSE(VideoDetail::parseSimpleVideoInfo("<html>404</html>", urls));
    // A newsid with no channel is dropped, since the comment thread needs both.
    const auto noChannel = VideoDetail::parseSimpleVideoInfo(R"({"newsid":"x"})", urls);
    ASSERT_TRUE(noChannel);
    EXPECT_TRUE(noChannel->newsid.empty());  // a thread is only read with its channel
}

TEST(DetailReaders, ProgrammeWithEpisodes) {
    // The "x" in the episode array is not an object and is skipped, leaving two episodes. The
    // first gets its play address from ipad_vid, while E2 with sd_vid 0 gets none.
    const auto detail = VideoDetail::parseVideoInfo(
        R"({"data":{"info":{"name":"Show","desc":"a<br/>b","thumb_400300":"t4","total_video":"30",
            "video_count":"12","director":"D","artist":"A","name_fl":"show","pyear":"2011",
            "score":"8.5","comment":"9","type":"1,3,30"},
            "video":[{"name":"E1","sd_vid":"501","ipad_vid":"601"},{"name":"E2","sd_vid":0},"x"]}})",
        TestUrls());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->title, "Show");
    // <br/> is removed without a space, so "a<br/>b" becomes "ab".
    EXPECT_EQ(detail->description, "ab");
    EXPECT_EQ(detail->thumbnailUrl, "t4");
    EXPECT_EQ(detail->episodeCount, 30);
    EXPECT_EQ(detail->videoCount, "12");
    EXPECT_EQ(detail->director, "D");
    EXPECT_EQ(detail->artist, "A");
    EXPECT_EQ(detail->shortName, "show");
    // name_fl feeds the info, share and related-videos addresses.
    EXPECT_EQ(detail->videoInfoUrl, "http://site/api/getVideoInfo.php?url=show");
    EXPECT_EQ(detail->shareUrl, "http://site/movie/detail/show");
    EXPECT_EQ(detail->relativeVideoUrl,
              "http://site/interface/movie/openapi/getVideoYouLike.php?name_fl=show");
    EXPECT_EQ(detail->year, 2011);
    // A score of "8.5" is kept as an integer in tenths, 85.
    EXPECT_EQ(detail->score, 85);
    EXPECT_EQ(detail->commentCount, 9);
    // The comma-separated type ids become names joined by a space. One of the three ids yields no
    // name.
    EXPECT_EQ(detail->type, "剧情 爱情");
    ASSERT_EQ(detail->childVideos.size(), 2u);
    EXPECT_EQ(detail->childVideos[0].playUrl, "http://play/v_play_ipad.php?vid=601");
    EXPECT_TRUE(detail->childVideos[1].playUrl.empty());
    // The programme's videoId is taken from the first episode's sd_vid, 501.
    EXPECT_EQ(detail->videoId, 501);

    // A video field that is an object rather than an array gives no episodes and leaves videoId at
    // 0.
    const auto noEpisodes = VideoDetail::parseVideoInfo(
        R"({"data":{"info":{"name":"S"},"video":{"a":1}}})", TestUrls());
    ASSERT_TRUE(noEpisodes);
    EXPECT_EQ(noEpisodes->videoId, 0);
    EXPECT_TRUE(noEpisodes->childVideos.empty());

    // An info that is not an object, a data that is an array, an empty object or non-JSON each
    // give no detail.
    for (const char* none :
         {R"({"data":{"info":[]}})", R"({"data":[{"info":{}}]})", R"({})", "x"}) {
        EXPECT_FALSE(VideoDetail::parseVideoInfo(none, TestUrls())) << none;
    }
}

TEST(CommentReaders, CommentsCountsAndStatus) {
    // Each avatar is the wb_profile_img value inside the query-style config string. An empty
    // comment object still becomes an entry with empty fields.
    const auto comments = VideoDetail::parseCommentInfo(
        R"({"result":{"cmntlist":[{"nick":"n","content":"c","time":"t","mid":"m1",
            "config":"wb_verified=0&wb_profile_img=http://img/a.jpg"},{}]}})");
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(comments[0].commentUsername, "n");
    EXPECT_EQ(comments[0].commentDetail, "c");
    EXPECT_EQ(comments[0].commentTime, "t");
    EXPECT_EQ(comments[0].commentMid, "m1");
    EXPECT_EQ(comments[0].thumbnailUrl, "http://img/a.jpg");
    EXPECT_TRUE(comments[1].commentUsername.empty());

    struct Case {
        const char* answer;
        int count;
        int status;
    };
    // Count and status are read from numbers or numeric strings. A missing, mistyped, unparsable
    // or negative value gives count 0, and a missing or mistyped status gives 1.
    const Case cases[] = {
        {R"({"result":{"count":{"total":"42"},"status":{"code":0}}})", 42, 0},
        {R"({"result":{"count":{"total":17},"status":{"code":"3"}}})", 17, 3},
        {R"({"result":{}})", 0, 1},
        {R"({"result":{"count":[],"status":"ok"}})", 0, 1},
        {"not json", 0, 1},
        {"\xFF\xFE", 0, 1},
        // A count below zero is no count: the thread shows as one without comments.
        {R"({"result":{"count":{"total":-2147483648}}})", 0, 1},
        {R"({"result":{"count":{"total":"-2"}}})", 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VideoDetail::parseCommentNum(c.answer), c.count) << c.answer;
        EXPECT_EQ(VideoDetail::parseCommentReturn(c.answer), c.status) << c.answer;
    }
}

TEST(LiveReaders, ProgrammeEndsMinutesAfterItsStart) {
    // minites is the length in minutes: 30 minutes after a start of 1000000 ends at 1001800.
    const auto lives = LiveVideo::parseLiveVideoList(
        R"({"result":{"data":[{"name":"N","program_name":"P","kandian_rid":"12",
            "start_time":"1000000","minites":"30","topic_url":"http://t"}]}})");
    ASSERT_EQ(lives.size(), 1u);
    const LiveVideo& live = lives[0];
    EXPECT_EQ(live.title, "N");
    EXPECT_EQ(live.programName, "P");
    EXPECT_EQ(live.rid, 12);
    EXPECT_EQ(live.startLiveTime->time_since_epoch().count(), 1000000);
    EXPECT_EQ(live.endLiveTime->time_since_epoch().count(), 1001800);
    EXPECT_EQ(live.endTime, live.endLiveTime);
    EXPECT_EQ(live.topicUrl, "http://t");
    // A window in 1970 is long over and gives state 1.
    EXPECT_EQ(live.getState(), 1);
}

TEST(LiveReaders, SportsCastTimesAreBeijingTime) {
    // Cast times carry no zone and are read as UTC+8. So 2012-05-01 20:00 becomes 1335873600,
    // eight hours before the same wall time read as UTC (1335902400).
    const auto casts = LiveVideo::parseLiveSportsVideoList(
        R"({"result":{"data":[
            {"livecast_id":"5","Title":"A-B","LiveUrl":"http://cast","VideoBeginTime":"2012-05-01 20:00",
             "VideoEndTime":"2012-05-01 21:30","m3u8":"http://l/a.m3u8"},
            {"Title":"C-D","date":"2012-05-01","time":"20:00","LiveUrl":""},
            {"Title":"late","VideoBeginTime":"2999-01-01 00:00"}]}})");
    ASSERT_EQ(casts.size(), 3u);
    EXPECT_EQ(casts[0].livecastId, 5);
    EXPECT_EQ(casts[0].title, "A-B");
    // LiveUrl fills both programName and topicUrl.
    EXPECT_EQ(casts[0].programName, "http://cast");
    EXPECT_EQ(casts[0].topicUrl, "http://cast");
    EXPECT_EQ(casts[0].startLiveTime->time_since_epoch().count(), 1335873600);
    // The end time of 21:30 lies 5400 seconds after the 20:00 start.
    EXPECT_EQ(casts[0].endLiveTime->time_since_epoch().count(), 1335873600 + 5400);
    EXPECT_EQ(casts[0].m3u8File, "http://l/a.m3u8");
    // Without VideoBeginTime, the start is built from the separate date and time fields. With no
    // end given, the cast lasts 7200 seconds.
    EXPECT_EQ(casts[1].startLiveTime->time_since_epoch().count(), 1335873600);
    EXPECT_EQ(casts[1].endLiveTime->time_since_epoch().count(), 1335873600 + 7200);
    EXPECT_EQ(casts[1].endTime, casts[1].endLiveTime);
    EXPECT_TRUE(casts[1].topicUrl.empty());
    // A start in the year 2999 gives state 2.
    EXPECT_EQ(casts[2].getState(), 2);
}

TEST(EpgReader, ChannelFields) {
    // Entries that are not objects, such as "skip me", are dropped.
    const auto channels = EpgChannel::parseEpgChannelList(
        R"({"data":[{"channel":"CCTV","group":"g","img":"i","url":"u","title":"now",
                     "nexttime":"21:00","nexttitle":"next"},"skip me"]})");
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].channelName, "CCTV");
    EXPECT_EQ(channels[0].groupName, "g");
    EXPECT_EQ(channels[0].image, "i");
    EXPECT_EQ(channels[0].liveUrl, "u");
    EXPECT_EQ(channels[0].title, "now");
    EXPECT_EQ(channels[0].nextTime, "21:00");
    EXPECT_EQ(channels[0].nextTitle, "next");
}

}  // namespace
}  // namespace vexa
