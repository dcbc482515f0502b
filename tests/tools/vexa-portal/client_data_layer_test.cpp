// The portal as the client's own data layer sees it: the configuration the portal writes,
// the addresses the client builds from it, and the client's readers of every answer.
#include "data/answer_parsing.h"
#include "data/config.h"
#include "data/endpoints.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/vexa-portal/portal_fixture.h"
#include "tools/vexa-portal/client_config.h"

namespace vexa::portal::test {
namespace {

// Drives the portal through the client's own data layer. SetUp first runs the base fixture so
// server_ exists, then writes a client config.json that points at the server's address and
// upload-list port, and loads that config into AddressTemplates. The tests build each request with
// the client's endpoint functions. Ask fetches the request's URL from whichever local port it
// names and passes the body to parseAnswer with the request's data type, channel type and the
// loaded templates. AskFor then requires the parsed variant to hold the expected type. urls_ is
// read by every endpoint call and by every Ask, so it must be loaded before any test body runs.
class ClientDataLayerTest : public PortalTest {
protected:
    void SetUp() override {
        PortalTest::SetUp();
        std::string error;
        const std::string path = dir_.path() + "/config.json";
        ASSERT_TRUE(
            WriteClientConfig(path, server_->BaseUrl(), server_->upload_list_port(), &error))
            << error;
        urls_ = std::make_unique<AddressTemplates>(DataConfig::load(path));
    }

    // Fetches the address the client built, wherever it points, and reads the answer with
    // the client's reader for the request's data type.
    RequestResult Ask(const EndpointRequest& request) {
        // Requests can point at different local ports, so a client is built per request from the
        // part before the first '/' after the prefix, and the rest is sent as the path.
        const std::string prefix = "http://127.0.0.1:";
        EXPECT_TRUE(request.url.starts_with(prefix)) << request.url;
        const size_t path = request.url.find('/', prefix.size());
        httplib::Client client(request.url.substr(0, path));
        httplib::Result answer = client.Get(request.url.substr(path).c_str());
        if (!answer) {
            ADD_FAILURE() << request.url << ": no answer";
            // After recording the failure it returns a default-constructed result, so the test
            // continues and AskFor reports the mismatch.
            return {};
        }
        EXPECT_EQ(answer->status, 200) << request.url << ": " << answer->body.substr(0, 200);
        return parseAnswer(answer->body, request.dataType, request.channelType, *urls_);
    }

    template <typename T>
    T AskFor(const EndpointRequest& request) {
        RequestResult result = Ask(request);
        if (!std::holds_alternative<T>(result)) {
            // index() prints which variant alternative the reader actually produced.
            ADD_FAILURE() << request.url << ": the client read " << result.index();
            return {};
        }
        // Moves the value out of the local result instead of copying it.
        return std::get<T>(std::move(result));
    }

    // Holds the config.json written in SetUp for the lifetime of the test.
    vexa::test::TempDir dir_{"vexa-portal"};
    std::unique_ptr<AddressTemplates> urls_;
};

TEST_F(ClientDataLayerTest, EveryListTheClientAsksForIsReadIntoRecords) {
    // Besides the channel types used in the portal's own list tests, this also asks types 3, 4, 5,
    // 13 and 25, all for page 1.
    for (int channel : {0, 1, 2, 12, 19, 21, 23, 26, 27, 6, 7, 8, 3, 4, 5, 13, 25}) {
        std::optional<EndpointRequest> request =
            endpoint::getChannelVideoList(*urls_, channel, 0, nullptr, 1);
        ASSERT_TRUE(request) << channel;
        std::vector<Video> videos = AskFor<std::vector<Video>>(*request);
        EXPECT_FALSE(videos.empty()) << request->url;
        for (const Video& video : videos) {
            EXPECT_FALSE(video.title.empty()) << request->url;
            EXPECT_FALSE(video.videoInfoUrl.empty()) << request->url;
        }
    }
    // {channel, top type, records}: the music list ignores the count, the parenting channel
    // has only three clips.
    const std::array<int, 3> kTops[] = {{0, 0, 5}, {6, 0, 5}, {15, 0, 10}, {14, 1, 5}, {23, 1, 3}};
    // Unpacks each three-element array into channel, top type and expected record count. Every
    // call asks for 5 records.
    for (const auto& [channel, top, records] : kTops) {
        EXPECT_EQ(
            AskFor<std::vector<Video>>(endpoint::getTopVideoList(*urls_, channel, top, 5)).size(),
            static_cast<size_t>(records))
            << channel << "/" << top;
    }
    EXPECT_EQ(AskFor<std::vector<Video>>(endpoint::getChannelYYVideoList(*urls_, nullptr, nullptr,
                                                                         nullptr, nullptr, nullptr,
                                                                         true, 1))
                  .size(),
              10u);
    EXPECT_EQ(AskFor<std::vector<Video>>(endpoint::getUploadVideoList(*urls_, 0, 20, "u-1")).size(),
              6u);
    EXPECT_FALSE(
        AskFor<std::vector<Video>>(endpoint::searchVideos(*urls_, "NBA", 0, 0, 1)).empty());
    EXPECT_EQ(AskFor<std::vector<std::string>>(endpoint::getSearchKeyword(*urls_)).size(), 8u);
}

TEST_F(ClientDataLayerTest, HomeListsAndDetailsLeadToAPlayList) {
    std::vector<Video> focus = AskFor<std::vector<Video>>(endpoint::getRecommendVideoImage(*urls_));
    ASSERT_EQ(focus.size(), 6u);
    EXPECT_FALSE(AskFor<std::vector<Video>>(endpoint::getRecommendVideoList(*urls_)).empty());
    std::vector<Video> manual =
        AskFor<std::vector<Video>>(endpoint::getManualRecommendVideoList(*urls_));
    ASSERT_EQ(manual.size(), 3u);
    EXPECT_EQ(manual[0].title, "两会代表热议民生新话题");
    EXPECT_EQ(manual[0].videoId, 10001);

    // A programme: its detail gives the episodes, the first episode's id the play list.
    auto series = std::find_if(focus.begin(), focus.end(),
                               [](const Video& v) { return v.title == "甄嬛传"; });
    ASSERT_NE(series, focus.end());
    ASSERT_FALSE(series->videoInfoUrl.empty());
    // The detail's videoId, not the list entry, is what the play list request is built from below.
    VideoDetail detail = AskFor<VideoDetail>(endpoint::getVideoInfo(4, series->videoInfoUrl));
    EXPECT_EQ(detail.childVideos.size(), 24u);
    EXPECT_FALSE(detail.relativeVideoUrl.empty());
    EXPECT_FALSE(
        AskFor<std::vector<Video>>(endpoint::getReleativeVideoList(detail.relativeVideoUrl, 4))
            .empty());
    std::vector<PlayItem> items =
        AskFor<std::vector<PlayItem>>(endpoint::getPlayList(*urls_, detail.videoId));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].order, 1);
    EXPECT_TRUE(items[0].url.ends_with(".hlv"));

    // A clip: its page detail gives the comment thread.
    VideoDetail clip = AskFor<VideoDetail>(endpoint::getVideoInfo(3, manual[0].videoInfoUrl));
    EXPECT_EQ(clip.videoId, 10001);
    const int count =
        AskFor<int>(endpoint::getCommentInfo(*urls_, 23, clip.channel, clip.newsid, 1));
    // 10001 % 26 is 17, so the clip with id 10001 must report 17 comments.
    EXPECT_EQ(count, 10001 % 26);
    // Request type 22 on the same thread must return as many comments as the count from type 23.
    EXPECT_EQ(AskFor<std::vector<Comment>>(
                  endpoint::getCommentInfo(*urls_, 22, clip.channel, clip.newsid, 1))
                  .size(),
              static_cast<size_t>(count));
}

TEST_F(ClientDataLayerTest, LiveListsAndTheGuideAreRead) {
    std::vector<LiveVideo> live =
        AskFor<std::vector<LiveVideo>>(endpoint::getLiveVideoList(*urls_, 0, false));
    ASSERT_EQ(live.size(), 4u);
    EXPECT_EQ(AskFor<std::vector<LiveVideo>>(endpoint::getLiveSportsVideoList(*urls_)).size(), 4u);
    // The room address is requested with the first live entry's rid. The returned text must
    // contain an end= parameter.
    const std::string room = AskFor<std::string>(endpoint::getLiveVideoM3u8(*urls_, live[0].rid));
    EXPECT_NE(room.find("end="), std::string::npos);
    EXPECT_EQ(AskFor<std::vector<EpgChannel>>(endpoint::getEpgChannelList(*urls_)).size(), 6u);
}

}  // namespace
}  // namespace vexa::portal::test
