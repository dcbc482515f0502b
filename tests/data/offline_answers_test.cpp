// Requests through the answer cache: the validators asked back and a 304 taken as the kept
// answer, the kept answer given, with its time, when the portal is not reached or the network
// is known to be down, and nothing else changed: HTTP errors and broken answers fail as they
// always did, and what is not shown on a screen is never kept. Against the scriptable server
// for the exact bytes, and against the stand-in portal as the app meets it.
#include "data/offline_answers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "data/answer_parsing.h"
#include "data/config.h"
#include "data/portal_configuration.h"
#include "data/web_api.h"
#include "data/web_image_api.h"
#include "tests/data/recording_receiver.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"
#include "tools/vexa-portal/client_config.h"
#include "tools/vexa-portal/portal_server.h"

namespace vexa {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;
using test::ScriptedHttpServer;
using test::ScriptedReply;

constexpr const char* kKeywords = R"({"keyword":"长江;七号"})";
const std::vector<std::string> kKeywordList = {"长江", "七号"};

// The kept time is whole milliseconds: between these two, a fetch's time is the one kept.
Clock::time_point Floor(Clock::time_point t) {
    return std::chrono::floor<std::chrono::milliseconds>(t);
}

class OfflineAnswers : public ::testing::Test {
protected:
    void SetUp() override {
        configurePortal(DataConfig{});
        setNetworkKnownDown(false);
        useAnswerCache(std::make_shared<AnswerCache>(folder_.path() + "/answers"));
    }
    void TearDown() override {
        useAnswerCache(nullptr);
        setNetworkKnownDown(false);
    }

    // Asks for search keywords at `url` (a kind of answer every screen's lists are kept as)
    // and waits for the delivery.
    test::Delivery AskKeywords(const std::string& url) {
        return Ask([&] {
            WebApi::getInstance().send({url, data_type::kSearchKeywords}, &owner_, 1);
        });
    }
    test::Delivery Ask(const std::function<void()>& request) {
        const size_t before = receiver_.Deliveries().size();
        request();
        EXPECT_TRUE(receiver_.WaitFor(before + 1));
        const auto all = receiver_.Deliveries();
        if (all.size() > before) {
            return all[before];
        }
        test::Delivery none;
        none.error = true;
        none.errorText = "nothing came";
        return none;
    }
    size_t KeptFiles() {
        size_t files = 0;
        std::error_code none;  // no folder yet: nothing was kept
        for (const auto& file :
             std::filesystem::directory_iterator(folder_.path() + "/answers", none)) {
            files += file.path().filename().string().size() == 64 ? 1 : 0;
        }
        return files;
    }

    test::TempDir folder_{"vexa-offline"};
    test::MainLoop loop_;
    test::RecordingDelegate receiver_;
    RequestOwner owner_{loop_.queue(), receiver_};
};

TEST_F(OfflineAnswers, AsksWithTheValidatorsItKeptAndTakesA304AsTheKeptAnswer) {
    ScriptedHttpServer server;
    server.Enqueue(ScriptedReply::Status(
        200, "OK", "ETag: \"v1\"\r\nLast-Modified: Tue, 14 Nov 2023 22:13:20 GMT\r\n", kKeywords));
    server.Enqueue(ScriptedReply::Status(304, "Not Modified", "ETag: \"v1\"\r\n"));
    const test::Delivery first = AskKeywords(server.Url("/hotkey.json"));
    const test::Delivery second = AskKeywords(server.Url("/hotkey.json"));

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The first time nothing is kept: the fixed date, as always, and no tag.
    EXPECT_EQ(requests[0].Headers("If-Modified-Since"),
              std::vector<std::string>{"Wed, 15 Nov 1995 04:58:08 GMT"});
    EXPECT_TRUE(requests[0].Headers("If-None-Match").empty());
    EXPECT_EQ(requests[1].Headers("If-Modified-Since"),
              std::vector<std::string>{"Tue, 14 Nov 2023 22:13:20 GMT"});
    EXPECT_EQ(requests[1].Headers("If-None-Match"), std::vector<std::string>{"\"v1\""});
    for (const test::Delivery& d : {first, second}) {
        EXPECT_FALSE(d.error) << d.errorText;
        EXPECT_FALSE(d.keptFrom) << "the portal answered";
        EXPECT_EQ(std::get<std::vector<std::string>>(d.result), kKeywordList);
    }
}

TEST_F(OfflineAnswers, TheKeptAnswerStandsInOnlyWhenThePortalIsNotReached) {
    struct Case {
        const char* what;
        // Makes the second exchange go this way; may take the server down.
        std::function<void(std::unique_ptr<ScriptedHttpServer>&)> then;
        bool kept;  // the kept answer, flagged; otherwise what happened reaches the owner
        bool error;
    };
    const Case cases[] = {
        {"the connection is refused", [](auto& server) { server.reset(); }, true, false},
        {"an error page",
         [](auto& server) {
             server->Enqueue(ScriptedReply::Status(500, "Internal Server Error", "", "busy"));
         },
         false, false},
        {"the answer is cut",
         [](auto& server) {
             ScriptedReply cut = ScriptedReply::Ok(std::string(4000, ' ') + kKeywords);
             cut.cut_after = 100;
             server->Enqueue(cut);
         },
         false, true},
        {"the portal stalls past the time-out",
         [](auto& server) {
             ScriptedReply stall = ScriptedReply::Ok(kKeywords);
             stall.delay_before = 5s;
             server->Enqueue(stall);
         },
         false, true},
    };
    for (const Case& c : cases) {
        auto server = std::make_unique<ScriptedHttpServer>();
        const std::string url = server->Url("/hotkey.json");
        server->Enqueue(ScriptedReply::Ok(kKeywords));
        const Clock::time_point before = Floor(Clock::now());
        ASSERT_FALSE(AskKeywords(url).error) << c.what;
        const Clock::time_point after = Clock::now();
        c.then(server);
        const test::Delivery d = Ask([&] {
            WebApi& api = WebApi::getInstance();
            api.queue(url, api.makeRequestContext(url, data_type::kSearchKeywords, &owner_, 2), 1);
        });
        EXPECT_EQ(d.error, c.error) << c.what << ": " << d.errorText;
        EXPECT_EQ(d.keptFrom.has_value(), c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(std::get<std::vector<std::string>>(d.result), kKeywordList) << c.what;
            EXPECT_GE(*d.keptFrom, before) << c.what;
            EXPECT_LE(*d.keptFrom, after) << c.what;
        } else if (!c.error) {
            const auto* words = std::get_if<std::vector<std::string>>(&d.result);
            EXPECT_TRUE(words == nullptr || *words != kKeywordList) << c.what;
        }
    }
}

TEST_F(OfflineAnswers, WithTheNetworkKnownDownTheKeptAnswerComesWithoutAsking) {
    ScriptedHttpServer server;
    server.SetHandler([](const test::ReceivedRequest&) { return ScriptedReply::Ok(kKeywords); });
    ASSERT_FALSE(AskKeywords(server.Url("/kept.json")).error);
    setNetworkKnownDown(true);

    const test::Delivery kept = AskKeywords(server.Url("/kept.json"));
    EXPECT_TRUE(kept.keptFrom);
    EXPECT_EQ(std::get<std::vector<std::string>>(kept.result), kKeywordList);
    EXPECT_EQ(server.Requests().size(), 1u);
    // Nothing kept: the portal is asked, as it always was.
    const test::Delivery asked = AskKeywords(server.Url("/new.json"));
    EXPECT_FALSE(asked.keptFrom);
    EXPECT_EQ(server.Requests().size(), 2u);
    // Asked again (a pull to refresh): the portal answers.
    setNetworkKnownDown(false);
    EXPECT_FALSE(AskKeywords(server.Url("/kept.json")).keptFrom);
    EXPECT_EQ(server.Requests().size(), 3u);
}

TEST_F(OfflineAnswers, PicturesAreKeptAsTheListsAre) {
    auto server = std::make_unique<ScriptedHttpServer>();
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    server->Enqueue(ScriptedReply::Ok(png, "image/png"));
    const std::string url = server->Url("/t/1.png");
    ASSERT_FALSE(Ask([&] { WebImageApi::downloadImage(url, owner_, 3); }).error);
    server.reset();
    const test::Delivery d = Ask([&] { WebImageApi::downloadImage(url, owner_, 3); });
    EXPECT_TRUE(d.keptFrom);
    EXPECT_EQ(std::get<std::vector<uint8_t>>(d.result),
              std::vector<uint8_t>(png.begin(), png.end()));
}

TEST_F(OfflineAnswers, SubmissionsUpgradeOffersAndPlayListsAreNeverKept) {
    ScriptedHttpServer server;
    server.SetHandler([](const test::ReceivedRequest&) {
        return ScriptedReply::Status(200, "OK", "ETag: \"x\"\r\n", kKeywords);
    });
    const std::string base = server.Url("");
    DataConfig config;
    config.hostedAdminService = base.substr(0, base.size() - (base.ends_with("/") ? 1 : 0));
    configurePortal(config);
    // A submission is sent, never kept, whatever reader its answer goes to.
    Ask([&] {
        WebApi::sendFeedback(data_type::kSearchKeywords, WebApi::getFeedbackUrl("好", "", "1"),
                             &owner_, 4);
    });
    for (const int dataType : {data_type::kJson, data_type::kPlayList, data_type::kLiveM3u8}) {
        Ask([&] { WebApi::getInstance().send({server.Url("/once"), dataType}, &owner_, 5); });
    }
    ASSERT_EQ(server.Requests().size(), 4u);
    EXPECT_EQ(server.Requests()[0].method, "POST");
    EXPECT_EQ(KeptFiles(), 0u);
    AskKeywords(server.Url("/once"));
    EXPECT_EQ(KeptFiles(), 1u);
}

// The stand-in portal as the app meets it: a list read online, then the portal gone.
TEST_F(OfflineAnswers, AListReadFromTheStandInPortalIsGivenKeptOnceItHasStopped) {
    portal::PortalServer portal(portal::PortalSettings{});
    std::string error;
    ASSERT_TRUE(portal.Start(&error)) << error;
    const std::string config = folder_.path() + "/config.json";
    ASSERT_TRUE(
        portal::WriteClientConfig(config, portal.BaseUrl(), portal.upload_list_port(), &error))
        << error;
    configurePortal(DataConfig::load(config));
    const auto askList = [&](int page) {
        return Ask([&] {
            WebApi::getChannelVideoList(channel_type::kMovie, 0, nullptr, page, &owner_, 7);
        });
    };

    const test::Delivery online = askList(1);
    ASSERT_FALSE(online.error) << online.errorText;
    const auto& videos = std::get<std::vector<Video>>(online.result);
    ASSERT_FALSE(videos.empty());
    // The portal tags its answers: asked again, it says the list is unchanged.
    const Clock::time_point before = Floor(Clock::now());
    const test::Delivery checked = askList(1);
    const Clock::time_point after = Clock::now();
    EXPECT_FALSE(checked.keptFrom);
    ASSERT_EQ(std::get<std::vector<Video>>(checked.result).size(), videos.size());

    portal.Stop();
    const test::Delivery kept = askList(1);
    ASSERT_FALSE(kept.error) << kept.errorText;
    ASSERT_TRUE(kept.keptFrom);
    EXPECT_GE(*kept.keptFrom, before) << "the 304 renewed the time";
    EXPECT_LE(*kept.keptFrom, after);
    const auto& keptVideos = std::get<std::vector<Video>>(kept.result);
    ASSERT_EQ(keptVideos.size(), videos.size());
    for (size_t i = 0; i < videos.size(); ++i) {
        EXPECT_EQ(keptVideos[i].title, videos[i].title);
        EXPECT_EQ(keptVideos[i].videoInfoUrl, videos[i].videoInfoUrl);
    }
    // A page never read fails as it always did.
    const test::Delivery never = askList(2);
    EXPECT_TRUE(never.error);
    EXPECT_FALSE(never.keptFrom);
}

}  // namespace
}  // namespace vexa
