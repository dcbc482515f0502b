// The address, data type and channel type of every request operation.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include "data/endpoints.h"
#include "data/portal_configuration.h"
#include "data/utility.h"
#include "data/web_api.h"
#include "tests/data/test_urls.h"

namespace vexa {
namespace {

using test::TestUrls;

// Addresses that end in a fresh random number are compared without it.
std::string WithoutRandom(const std::string& url) {
    // Static so the pattern compiles once. The $ anchor matches rnd only as the last parameter.
    static const std::regex rnd("&rnd=[0-9]+$");
    // Flags an address that should carry a random number but does not, before putting the
    // placeholder R in its place.
    EXPECT_TRUE(std::regex_search(url, rnd)) << url;
    return std::regex_replace(url, rnd, "&rnd=R");
}

// One row per operation: the built request, the address it must have, and the data and channel
// types it must carry.
struct Expected {
    const char* what;
    EndpointRequest request;
    std::string url;
    int dataType;
    int channelType;
};

TEST(EndpointAddresses, EveryOperation) {
    const auto& u = TestUrls();
    // Filters are built by hand with known para fields so the addresses below can be predicted.
    // The 全部 entry has empty para fields.
    const ChannelFilter area = ChannelFilter::initWithData("地区", "香港", "area", "2");
    const ChannelFilter rock = ChannelFilter::initWithData("风格", "摇滚", "st", "rock");
    const ChannelFilter allRegions = ChannelFilter::initWithData("地区", "全部", "", "");
    const ChannelFilter live = ChannelFilter::initWithData("版本", "现场版", "ve", "live");
    // The sports request begins at today's local date, so the expected date is formatted here from
    // the same clock.
    char today[16];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ASSERT_NE(localtime_r(&now, &local), nullptr);
    ASSERT_NE(std::strftime(today, sizeof today, "%Y-%m-%d", &local), 0u);

    // Channel 3 with sort 2 gives topid=3, and the area filter becomes leftid area-2. Music
    // filters become path segments paraName_paraValue, 全部 with empty fields is dropped, and true
    // appends or_play_times. Comment text is percent-encoded as UTF-8, including space, & and =,
    // and a reply adds a parent id. In search, page 3 at 20 per page gives start=60 and filter 2
    // adds x_where:type==2. Sorts 1 and 4 add playtimes and digitst, while sort 5 adds none.
    const Expected cases[] = {
        {"channel 3, sort 2, area 2", *endpoint::getChannelVideoList(u, 3, 2, &area, 1),
         "http://site/interface/movie/category.php?category=movie&pagesize=20&page=1&liststyle=1"
         "&topid=3&leftid=area-2&rnd=R",
         1, 3},
        {"music, no filters",
         endpoint::getChannelYYVideoList(u, nullptr, nullptr, nullptr, nullptr, nullptr, false, 1),
         "http://music/api/music?page=1", 21, 15},
        {"music, filters and sort",
         endpoint::getChannelYYVideoList(u, &rock, &allRegions, nullptr, nullptr, &live, true, 3),
         "http://music/api/music/st_rock/ve_live/or_play_times?page=3", 21, 15},
        {"uploads", endpoint::getUploadVideoList(u, 40, 20, "u-1"),
         "http://upload:8000/vexa_videos.php?start=40&limit=20&mode=vilko&vilkoapp=1&id=u-1", 24,
         28},
        {"detail", endpoint::getVideoInfo(4, "http://d"), "http://d", 4, 12},
        {"related", endpoint::getReleativeVideoList("http://r", 5), "http://r", 12, 5},
        {"comments", endpoint::getCommentInfo(u, 22, "sp", "1-2", 3),
         "http://comment/page/info?oe=utf-8&format=json&jsvar=pagedata&channel=sp&newsid=1-2"
         "&group=0&page=3&list=all",
         22, 12},
        {"send comment", endpoint::sendComment(u, 25, "sp", "1-2", "好 & more=1", "tok"),
         "http://comment/cmnt/submit_client?usertype=vexaVideo&from=vexaVideo_iphone&oe=utf-8"
         "&ie=utf-8&format=json&&channel=sp&newsid=1-2&content=%E5%A5%BD%20%26%20more%3D1"
         "&source=5720461938&access_token=tok",
         25, 12},
        {"reply", endpoint::replyComment(u, 25, "sp", "1-2", "m9", "ok?", "tok"),
         "http://comment/cmnt/submit_client?usertype=vexaVideo&from=vexaVideo_iphone&oe=utf-8"
         "&ie=utf-8&format=json&channel=sp&newsid=1-2&content=ok%3F&parent=m9&source=5720461938"
         "&access_token=tok",
         25, 12},
        {"recommend images", endpoint::getRecommendVideoImage(u),
         "http://site/517/2011/1215/1.json", 6, 12},
        {"recommend list", endpoint::getRecommendVideoList(u),
         "http://recommend/video/videointerface/list.php?dpc=1&not_info=1", 8, 12},
        {"manual list", endpoint::getManualRecommendVideoList(u), "http://site/517/2012/0312/3.xml",
         20, 12},
        {"search", endpoint::searchVideos(u, "a b/电", 3, 2, 1),
         "http://search/intravideo/srm.php?qjson=a%20b%2F%E7%94%B5%20x_where:type==2"
         "%20x_sort:playtimes&num=20&start=60",
         13, 12},
        {"search, no filter, sort 4", endpoint::searchVideos(u, "k", 0, 0, 4),
         "http://search/intravideo/srm.php?qjson=k%20x_sort:digitst&num=20&start=0", 13, 12},
        {"search, sort 5", endpoint::searchVideos(u, "k", 1, 0, 5),
         "http://search/intravideo/srm.php?qjson=k&num=20&start=20", 13, 12},
        {"live", endpoint::getLiveVideoList(u, 3, true),
         "http://open/video_pc_client/program_list?app_key=8520914736&ios=1", 14, 12},
        {"sports", endpoint::getLiveSportsVideoList(u),
         std::string("http://open/sports_all/client_api?app_key=6185047361&_sport_t_=livecast"
                     "&_sport_a_=dateMatches&begin=") +
             today,
         28, 12},
        {"live playlist", endpoint::getLiveVideoM3u8(u, 77),
         "http://live/client4/port/get_m3u8.json?rid=77", 27, 12},
        {"programme guide", endpoint::getEpgChannelList(u),
         "http://admin/webservice/askliveprogram.php", 15, 12},
        {"hot keywords", endpoint::getSearchKeyword(u), "http://storage/hotkey.json", 16, 12},
        {"top, news daily", endpoint::getTopVideoList(u, 0, 0, 30),
         "http://ranka/ws/GetTopDataList.php?top_type=day&top_cat=sp_xw_pdpx&top_time=today"
         "&top_show_num=30&top_order=DESC&js_var=sp_xw_pdpx_1_data&data_type=json",
         17, 0},
        {"top, funny daily on B", endpoint::getTopVideoList(u, 6, 0, 20),
         "http://rankb/ws/GetTopDataList.php?top_type=day&top_cat=gx&top_time=today"
         "&top_show_num=20&top_order=DESC&js_var=gx_1_data&data_type=json",
         17, 6},
        {"top, funny forwarded on A", endpoint::getTopVideoList(u, 6, 1, 20),
         "http://ranka/ws/GetTopDataList.php?top_type=day&top_cat=plrmzfgx&top_time=today"
         "&top_show_num=20&top_order=DESC&js_var=plrmzfgx_1_data&data_type=json",
         17, 6},
        {"top, music daily", endpoint::getTopVideoList(u, 15, 0, 20),
         "http://music/api/music/or_play_times/?page=1", 17, 15},
        {"top, education daily", endpoint::getTopVideoList(u, 17, 0, 20), "", 17, 17},
        {"top, unknown type", endpoint::getTopVideoList(u, 0, 2, 20), "", 17, 0},
        {"top, unknown channel", endpoint::getTopVideoList(u, 3, 0, 20), "", 17, 3},
    };
    // In the ranking rows, channel 0 daily uses host A and channel 6 daily uses host B, while
    // channel 6 type 1 returns to host A with another category. Music ranks by plays. A channel or
    // type with no ranking gives an empty address that still carries data type 17 and the channel.
    // Detail and related addresses pass through unchanged.
    for (const auto& c : cases) {
        // Only rows written with the R placeholder have their random number stripped.
        const bool random = c.url.ends_with("&rnd=R");
        EXPECT_EQ(random ? WithoutRandom(c.request.url) : c.request.url, c.url) << c.what;
        EXPECT_EQ(c.request.dataType, c.dataType) << c.what;
        EXPECT_EQ(c.request.channelType, c.channelType) << c.what;
    }
    // The play-list address also ends in a random number and is compared without it.
    EXPECT_EQ(WithoutRandom(endpoint::getPlayList(u, 4711).url),
              "http://open/playurl/v_play?app_key=9052716483&vid=4711&rnd=R");
    EXPECT_EQ(endpoint::getPlayList(u, 1).dataType, 18);
    // Two requests for the same video differ because each gets a fresh random number.
    EXPECT_NE(endpoint::getPlayList(u, 1).url, endpoint::getPlayList(u, 1).url);
}

TEST(EndpointAddresses, ChannelLists) {
    const auto& u = TestUrls();
    const ChannelFilter all6 = ChannelFilter::getChannelFilter(6, "搞笑")[0];
    const ChannelFilter pets = ChannelFilter::getChannelFilter(6, "搞笑")[1];
    const ChannelFilter domestic = ChannelFilter::getChannelFilter(0, "新闻")[1];
    const ChannelFilter nba = ChannelFilter::getChannelFilter(1, "体育")[1];
    const ChannelFilter beauty = ChannelFilter::getChannelFilter(21, "时尚")[2];
    const ChannelFilter all21 = ChannelFilter::getChannelFilter(21, "时尚")[0];
    const ChannelFilter allTeleplayType = ChannelFilter::getChannelFilter(4, "类型")[0];
    // The query tail shared by the plain list channels, here for page 2.
    const std::string roll = "&show_num=20&show_all=1&page=2&format=json&tag=1";
    struct Case {
        int channel;
        int sort;
        const ChannelFilter* filter;
        std::string url;
        int dataType;
    };
    // Plain channels map to a cat_1 code, and the filter's paraName goes in cat_2, left empty with
    // no filter. Channel 12 ignores the filter it is given. Channel 26 uses the edu list with
    // tag=2. On channels 6 to 8, 全部 or no filter goes to cat_4 and a specific filter to cat_1,
    // with show_ext=1 added. Category channels set topid from the sort, where 1 gives 2 and an
    // unknown 7 falls back to 1. No filter or 全部 gives leftid category-index, and arts lists are
    // data type 2.
    const Case cases[] = {
        {0, 0, nullptr, "http://list/zt_list?channel=video&cat_1=xwzx&cat_2=" + roll, 0},
        {0, 0, &domestic, "http://list/zt_list?channel=video&cat_1=xwzx&cat_2=gnxw" + roll, 0},
        {1, 0, &nba, "http://list/zt_list?channel=video&cat_1=vqty&cat_2=lq-NBA" + roll, 0},
        {2, 0, nullptr, "http://list/zt_list?channel=video&cat_1=yyyl&cat_2=" + roll, 0},
        {12, 0, &nba, "http://list/zt_list?channel=video&cat_1=xwzx&cat_2=" + roll, 0},
        {19, 0, nullptr, "http://list/zt_list?channel=video&cat_1=cj3&cat_2=" + roll, 0},
        {21, 0, &beauty, "http://list/zt_list?channel=video&cat_1=nxpd&cat_2=mr" + roll, 0},
        {21, 0, &all21, "http://list/zt_list?channel=video&cat_1=nxpd&cat_2=" + roll, 0},
        {23, 0, nullptr, "http://list/zt_list?channel=video&cat_1=vqbb&cat_2=" + roll, 0},
        {26, 0, nullptr,
         "http://list/zt_list?channel=edu&cat_1=sjdjmxspgkk&cat_2=&show_num=20&show_all=1&page=2"
         "&format=json&tag=2",
         0},
        {27, 0, nullptr, "http://list/zt_list?channel=video&cat_1=jczs3&cat_2=" + roll, 0},
        {6, 0, &all6, "http://list/zt_list?channel=v&cat_4=gx1" + roll + "&show_ext=1", 0},
        {6, 0, &pets, "http://list/zt_list?channel=v&cat_1=gx--dwyfk" + roll + "&show_ext=1", 0},
        {7, 0, nullptr, "http://list/zt_list?channel=v&cat_4=pk" + roll + "&show_ext=1", 0},
        {8, 0, nullptr, "http://list/zt_list?channel=v&cat_4=yc3" + roll + "&show_ext=1", 0},
        {3, 1, nullptr,
         "http://site/interface/movie/category.php?category=movie&pagesize=20&page=2&liststyle=1"
         "&topid=2&leftid=movie-index",
         1},
        {4, 7, &allTeleplayType,
         "http://site/interface/movie/category.php?category=teleplay&pagesize=20&page=2"
         "&liststyle=1&topid=1&leftid=teleplay-index",
         1},
        {5, 0, nullptr,
         "http://site/interface/movie/category.php?category=arts&pagesize=20&page=2&liststyle=1"
         "&topid=1&leftid=arts-index",
         2},
        {13, 0, nullptr,
         "http://site/interface/movie/category.php?category=cartoon&pagesize=20&page=2"
         "&liststyle=1&topid=1&leftid=cartoon-index",
         1},
        {25, 0, nullptr,
         "http://site/interface/movie/category.php?category=documentary&pagesize=20&page=2"
         "&liststyle=1&topid=1&leftid=documentary-index",
         1},
    };
    for (const auto& c : cases) {
        const auto request = endpoint::getChannelVideoList(u, c.channel, c.sort, c.filter, 2);
        ASSERT_TRUE(request) << c.channel;
        EXPECT_EQ(WithoutRandom(request->url), c.url + "&rnd=R") << c.channel;
        EXPECT_EQ(request->dataType, c.dataType) << c.channel;
        // The channel type is the channel number that was passed in.
        EXPECT_EQ(request->channelType, c.channel);
    }
    // Screen, music, upload and unknown channels have no list request.
    for (const int none : {9, 10, 11, 14, 15, 24, 28, -1}) {
        EXPECT_FALSE(endpoint::getChannelVideoList(u, none, 0, nullptr, 1)) << none;
    }
}

TEST(EndpointAddresses, UpgradeGuidFromTheHardwareAddress) {
    const auto& u = TestUrls();
    // An empty guid argument leaves guid= empty.
    EXPECT_EQ(endpoint::getUpgradeUrl(u, ""), "http://upgrade/js/5/20120202/13.json?guid=");

    // Points the global portal at the test hosts, which WebApi reads. An empty hardware-address
    // source gives no guid.
    configurePortal(test::DistinctHostsConfig());
    setHardwareAddressSource({});
    EXPECT_EQ(WebApi::getUpgradeUrl(), "http://upgrade/js/5/20120202/13.json?guid=");
    const std::string noGuid = "http://upgrade/js/5/20120202/13.json?guid=";
    // The guid is the MD5 of the upper-case, colon-separated address, and lower case gives the
    // same guid. Dashes, five groups or a non-hex digit give none.
    const std::string guid = noGuid + Utility::MD5EncodedString("00:1A:2B:3C:4D:5E");
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, noGuid},        {"00:1A:2B:3C:4D:5E", guid}, {"00:1a:2b:3c:4d:5e", guid},
        {"00-1A-2B-3C-4D-5E", noGuid}, {"00:1A:2B:3C:4D", noGuid},  {"00:1A:2B:3C:4D:5G", noGuid},
    };
    for (const auto& [address, url] : cases) {
        // The address is copied into the lambda so each source returns its own row's value.
        setHardwareAddressSource([address = address] { return address; });
        EXPECT_EQ(WebApi::getUpgradeUrl(), url) << address.value_or("none");
    }
    // Clears the global source so later tests do not see the last stub.
    setHardwareAddressSource({});
}

TEST(EndpointAddresses, FeedbackAddressEncodesWhatTheUserTyped) {
    // Comment, email and version are percent-encoded, so & and = typed by the user stay inside c.
    EXPECT_EQ(endpoint::getFeedbackUrl(TestUrls(), "很好&e=x", "a@b.c", "1.2"),
              "http://admin/admin/page/feedback-iphone.php?c=%E5%BE%88%E5%A5%BD%26e%3Dx"
              "&e=a%40b.c&v=1.2");
}

TEST(EndpointAddresses, LiveAddressesAndUploads) {
    // The scheme check ignores case, and either a trailing .m3u8 or a live_proxy_dll parameter
    // marks a live address. https and a query after .m3u8 do not count.
    EXPECT_TRUE(AddressTemplates::isLiveVideoUrl("HTTP://LIVE/A.M3U8"));
    EXPECT_TRUE(AddressTemplates::isLiveVideoUrl("http://x/y?live_proxy_dll=1&z"));
    EXPECT_FALSE(AddressTemplates::isLiveVideoUrl("https://live/a.m3u8"));
    EXPECT_FALSE(AddressTemplates::isLiveVideoUrl("http://live/a.m3u8?x"));
    EXPECT_FALSE(AddressTemplates::isLiveVideoUrl(""));
    // The upload id is wrapped in brackets in the stream path.
    EXPECT_EQ(TestUrls().getUploadUrl("abc"), "http://upload/stream/[abc].mp4");
}

}  // namespace
}  // namespace vexa
