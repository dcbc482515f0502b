// The typed portal client: each call reads its own record from the portal's answer, failures
// and the offline cache's time reach the reply, and a caller's cancelled or abandoned calls
// answer nobody. The real client against the scriptable server; the bookkeeping every client
// shares through the fake that model tests use.
#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "data/config.h"
#include "data/offline_answers.h"
#include "data/portal_configuration.h"
#include "data/web_portal_client.h"
#include "tests/data/recording_receiver.h"
#include "tests/support/fake_portal_client.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"

namespace vexa {
namespace {

using test::ScriptedHttpServer;
using test::ScriptedReply;

constexpr const char* kDetail = R"({"data":{"sd_vid":"88","name":"N"},"result":0})";

class WebPortal : public ::testing::Test {
protected:
    void SetUp() override {
        DataConfig config;
        const std::string base = server_.Url("");
        config.hostedStorage = base.substr(0, base.size() - 1);
        configurePortal(config);
        server_.SetHandler([this](const test::ReceivedRequest& request) {
            if (request.target == "/detail/held") {
                held_.wait();
            }
            if (request.target == "/hotkey.json") {
                return ScriptedReply::Ok(R"({"keyword":"a;b"})", "application/json");
            }
            if (request.target.starts_with("/detail/")) {
                return ScriptedReply::Ok(kDetail, "application/json");
            }
            if (request.target == "/broken") {
                return ScriptedReply::Ok("<html>", "text/html");
            }
            return ScriptedReply::Status(500, "Internal Server Error");
        });
    }
    void TearDown() override {
        Release();
        useAnswerCache(nullptr);
        setNetworkKnownDown(false);
    }

    // Lets the held requests be answered.
    void Release() {
        if (!released_) {
            released_ = true;
            release_.set_value();
        }
    }
    // Runs `work` on the main thread and waits for it: the client is only used there.
    void OnMain(const std::function<void()>& work) {
        std::promise<void> done;
        loop_.queue().post([&] {
            work();
            done.set_value();
        });
        done.get_future().wait();
    }
    // Makes one call on the main thread and waits for its answer.
    template <typename T>
    PortalAnswer<T> Ask(const std::function<void(PortalCaller&, PortalReply<T>)>& call) {
        std::promise<PortalAnswer<T>> answer;
        OnMain([&] { call(*caller_, [&answer](PortalAnswer<T> a) { answer.set_value(a); }); });
        return answer.get_future().get();
    }

    ScriptedHttpServer server_;
    std::promise<void> release_;
    std::shared_future<void> held_ = release_.get_future().share();
    bool released_ = false;
    test::MainLoop loop_;
    WebPortalClient portal_{loop_.queue()};
    std::unique_ptr<PortalCaller> caller_ = std::make_unique<PortalCaller>(portal_);
};

TEST_F(WebPortal, EachCallGetsItsRecordOrWhyNot) {
    const auto keywords = Ask<std::vector<std::string>>(
        [](auto& caller, auto reply) { caller.portal().searchKeywords(caller, reply); });
    EXPECT_EQ(keywords.value, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(keywords.failure, "");
    EXPECT_FALSE(keywords.keptFrom);

    const std::string detailUrl = server_.Url("/detail/1");
    const auto detail = Ask<VideoDetail>([&](auto& caller, auto reply) {
        caller.portal().videoDetail(caller, DetailKind::kSimple, detailUrl, reply);
    });
    ASSERT_TRUE(detail.value) << detail.failure;
    EXPECT_EQ(detail.value->videoId, 88);
    EXPECT_EQ(detail.value->title, "N");

    // A record that cannot be read is a failure; a list the reader finds nothing in is empty.
    const std::string broken = server_.Url("/broken");
    const auto unreadable = Ask<VideoDetail>([&](auto& caller, auto reply) {
        caller.portal().videoDetail(caller, DetailKind::kSimple, broken, reply);
    });
    EXPECT_TRUE(unreadable.failed());
    EXPECT_NE(unreadable.failure, "");
    const auto empty = Ask<std::vector<Video>>(
        [&](auto& caller, auto reply) { caller.portal().relatedVideos(caller, broken, 5, reply); });
    ASSERT_TRUE(empty.value) << empty.failure;
    EXPECT_TRUE(empty.value->empty());

    // Nothing listens on port 1: the connection is refused.
    const std::string gone = "http://127.0.0.1:1/gone";
    const auto failed = Ask<std::vector<Video>>(
        [&](auto& caller, auto reply) { caller.portal().relatedVideos(caller, gone, 5, reply); });
    EXPECT_TRUE(failed.failed());
    EXPECT_NE(failed.failure, "");
}

TEST_F(WebPortal, AKeptAnswerSaysSince) {
    test::TempDir folder("vexa-portal-client");
    useAnswerCache(std::make_shared<AnswerCache>(folder.path() + "/answers"));
    const auto keywords = [](auto& caller, auto reply) {
        caller.portal().searchKeywords(caller, reply);
    };
    const auto before = std::chrono::system_clock::now() - std::chrono::seconds(1);
    ASSERT_FALSE(Ask<std::vector<std::string>>(keywords).keptFrom);
    setNetworkKnownDown(true);
    const auto kept = Ask<std::vector<std::string>>(keywords);
    EXPECT_EQ(kept.value, (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(kept.keptFrom);
    EXPECT_GE(*kept.keptFrom, before);
}

TEST_F(WebPortal, CancelledAndAbandonedCallsAnswerNobody) {
    int late = 0;
    auto other = std::make_unique<PortalCaller>(portal_);
    const std::string held = server_.Url("/detail/held");
    PortalCall cancelled = kNoCall;
    OnMain([&] {
        cancelled = portal_.videoDetail(*caller_, DetailKind::kSimple, held, [&](auto) { ++late; });
        portal_.videoDetail(*other, DetailKind::kSimple, held, [&](auto) { ++late; });
    });
    // Both exchanges are under way when their callers give them up.
    ASSERT_TRUE(server_.WaitForRequests(2));
    OnMain([&] {
        EXPECT_TRUE(caller_->waitsFor(cancelled));
        caller_->cancel(cancelled);
        EXPECT_FALSE(caller_->waitsFor(cancelled));
        other.reset();
    });
    Release();
    // A later call of the same caller still answers, after the held ones are let go.
    const std::string detailUrl = server_.Url("/detail/2");
    const auto answer = Ask<VideoDetail>([&](auto& caller, auto reply) {
        caller.portal().videoDetail(caller, DetailKind::kSimple, detailUrl, reply);
    });
    EXPECT_TRUE(answer.value);
    loop_.Drain();
    EXPECT_EQ(late, 0);
    OnMain([&] { EXPECT_TRUE(caller_->idle()); });
}

// What every client shares: a reply runs once, a cancelled call's never, and a reply may
// call again or let its caller go.
TEST(PortalCalls, RepliesRunOnceForCallsStillWaiting) {
    test::FakePortalClient portal;
    auto caller = std::make_unique<PortalCaller>(portal);
    std::vector<std::string> replies;
    const auto onPage = [&](PortalAnswer<std::vector<Video>> answer) {
        replies.push_back(answer.failed() ? "failed: " + answer.failure
                                          : std::to_string(answer.value->size()) + " rows");
    };
    const PortalCall first = portal.channelPage(*caller, 5, 0, std::nullopt, 1, onPage);
    const PortalCall second = portal.channelPage(*caller, 5, 0, std::nullopt, 2, onPage);
    const PortalCall third = portal.topList(*caller, 5, 1, 50, onPage);
    EXPECT_EQ(portal.asked(), (std::vector<std::string>{"channelPage 5 sort=0 filter=- page=1",
                                                        "channelPage 5 sort=0 filter=- page=2",
                                                        "topList 5 top=1 count=50"}));
    caller->cancel(first);
    EXPECT_FALSE(portal.waiting(first));
    EXPECT_FALSE(portal.answer(first, std::vector<Video>(3)));
    EXPECT_TRUE(portal.fail<std::vector<Video>>(second, "timed out"));
    EXPECT_FALSE(portal.answer(second, std::vector<Video>(1)));  // answered once only
    EXPECT_EQ(replies, std::vector<std::string>{"failed: timed out"});

    // The reply lets its caller go: the caller's other calls stop with it.
    const PortalCall fourth = portal.recommended(*caller, onPage);
    portal.focusItems(*caller, [&](auto) { caller.reset(); });
    EXPECT_TRUE(portal.answer(portal.last("focusItems"), std::vector<Video>{}));
    EXPECT_FALSE(portal.waiting(third));
    EXPECT_FALSE(portal.waiting(fourth));
    EXPECT_FALSE(portal.answer(fourth, std::vector<Video>(2)));
    EXPECT_EQ(replies.size(), 1u);
}

}  // namespace
}  // namespace vexa
