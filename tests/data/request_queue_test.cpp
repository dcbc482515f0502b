// The request queue against the scriptable HTTP server: exact requests on the wire, at most
// four exchanges at once, delivery on the worker thread, cancellation, errors and time-outs.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "data/http_exchange.h"
#include "data/portal_configuration.h"
#include "data/web_api.h"
#include "data/web_image_api.h"
#include "tests/support/scripted_http_server.h"

namespace vexa {
namespace {

using namespace std::chrono_literals;
using test::ScriptedHttpServer;
using test::ScriptedReply;

struct Delivery {
    bool error = false;
    RequestResult result;
    std::string errorText;
    int context = 0;
    std::thread::id thread;
};

class RecordingDelegate : public AsyncRequestDelegate {
public:
    void requestComplete(const RequestResult& result, int context) override {
        Record({false, result, {}, context, std::this_thread::get_id()});
    }
    void requestError(const std::string& error, int context) override {
        Record({true, {}, error, context, std::this_thread::get_id()});
    }

    // Waits for n deliveries in all; false when they do not come.
    bool WaitFor(size_t n, std::chrono::milliseconds timeout = 20s) {
        std::unique_lock lock(lock_);
        return arrived_.wait_for(lock, timeout, [&] { return deliveries_.size() >= n; });
    }
    std::vector<Delivery> Deliveries() {
        std::lock_guard lock(lock_);
        return deliveries_;
    }

protected:
    void Record(Delivery delivery) {
        std::lock_guard lock(lock_);
        deliveries_.push_back(std::move(delivery));
        arrived_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<Delivery> deliveries_;  // guarded by lock_
};

class RequestQueue : public ::testing::Test {
protected:
    void SetUp() override {
        DataConfig config;
        const std::string base = server_.Url("");
        const std::string host = base.substr(0, base.size() - (base.ends_with("/") ? 1 : 0));
        for (std::string* service :
             {&config.listService, &config.videoSite, &config.musicService, &config.rankingServiceA,
              &config.rankingServiceB, &config.openPlatform, &config.playAddressService,
              &config.recommendationService, &config.commentService, &config.liveService,
              &config.hostedAdminService, &config.hostedStorage, &config.searchService,
              &config.upgradeService, &config.uploadPartnerService}) {
            *service = host;
        }
        host_ = host;
        configurePortal(config);
        delegate_ = std::make_shared<RecordingDelegate>();
    }
    void TearDown() override {
        WebApi::cancelAll();
        WebImageApi::cancelAll();
    }

    ScriptedHttpServer server_;
    std::string host_;
    std::shared_ptr<RecordingDelegate> delegate_;
};

TEST_F(RequestQueue, GetCarriesTheFixedHeaderLinesAndDeliversOnAWorkerThread) {
    server_.Enqueue(ScriptedReply::Ok(R"({"keyword":"a;b"})", "application/json"));
    WebApi::getSearchKeyword(delegate_, 16);
    ASSERT_TRUE(delegate_->WaitFor(1));

    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/hotkey.json");
    std::vector<std::string> lines;
    size_t start = r.raw.find("\r\n") + 2;
    for (size_t end = r.raw.find("\r\n", start); end != std::string::npos && end > start;
         start = end + 2, end = r.raw.find("\r\n", start)) {
        lines.push_back(r.raw.substr(start, end - start));
    }
    std::sort(lines.begin(), lines.end());
    const std::string port = host_.substr(host_.rfind(':') + 1);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Accept-Charset: GB2312,utf-8", "Accept-Encoding: deflate", "Accept: */*",
                         "Connection: keep-alive", "Host: 127.0.0.1:" + port,
                         "If-Modified-Since: Wed, 15 Nov 1995 04:58:08 GMT", "Version: HTTP/1.1"}));

    const auto d = delegate_->Deliveries()[0];
    EXPECT_FALSE(d.error);
    EXPECT_EQ(d.context, 16);
    EXPECT_NE(d.thread, std::this_thread::get_id());
    EXPECT_EQ(std::get<std::vector<std::string>>(d.result), (std::vector<std::string>{"a", "b"}));
}

TEST_F(RequestQueue, CommentAndFeedbackArePostedWithTheQueryAsBody) {
    server_.Enqueue(ScriptedReply::Ok(R"({"result":{"status":{"code":0}}})"));
    WebApi::sendComment(25, "sp", "1-2", "好", "tok", delegate_, 12);
    ASSERT_TRUE(delegate_->WaitFor(1));
    EXPECT_EQ(std::get<int>(delegate_->Deliveries()[0].result), 0);

    server_.Enqueue(ScriptedReply::Ok("thanks"));
    WebApi::sendFeedback(10, WebApi::getFeedbackUrl("很好", "me@x", "1.0"), nullptr, 10);
    ASSERT_TRUE(server_.WaitForRequests(2));

    const auto requests = server_.Requests();
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/cmnt/submit_client");
    EXPECT_EQ(requests[0].body,
              "usertype=vexaVideo&from=vexaVideo_iphone&oe=utf-8&ie=utf-8&format=json&&channel=sp"
              "&newsid=1-2&content=%E5%A5%BD&source=5720461938&access_token=tok");
    EXPECT_EQ(requests[0].Header("Content-Type"), "");
    EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(requests[0].body.size()));
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].target, "/admin/page/feedback-iphone.php");
    EXPECT_EQ(requests[1].body, "c=%E5%BE%88%E5%A5%BD&e=me%40x&v=1.0");
    // Nobody waits for the feedback: its record goes once the answer is in.
    for (int i = 0; i < 200 && WebApi::getInstance().outstandingRequests() > 0; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(WebApi::getInstance().outstandingRequests(), 0u);
    EXPECT_EQ(delegate_->Deliveries().size(), 1u);
}

TEST_F(RequestQueue, DeflatedAnswerIsReadDecoded) {
    const std::string text = R"({"keyword":"压缩;deflate"})";
    std::string packed(compressBound(text.size()), '\0');
    uLongf packedSize = packed.size();
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                       reinterpret_cast<const Bytef*>(text.data()), text.size()),
              Z_OK);
    packed.resize(packedSize);
    server_.Enqueue(ScriptedReply::Status(200, "OK", "Content-Encoding: deflate\r\n", packed));
    WebApi::getSearchKeyword(delegate_, 16);
    ASSERT_TRUE(delegate_->WaitFor(1));
    EXPECT_EQ(std::get<std::vector<std::string>>(delegate_->Deliveries()[0].result),
              (std::vector<std::string>{"压缩", "deflate"}));
}

TEST_F(RequestQueue, PostTargetsAndBodiesFollowTheLastQuestionMark) {
    const AddressTemplates urls = *portalAddresses();
    const auto twoMarks = WebRequest::exchangeFor(host_ + "/cmnt/submit_client?a=1?b=2", 0, urls);
    EXPECT_TRUE(twoMarks.post);
    EXPECT_EQ(twoMarks.url, host_ + "/cmnt/submit_client");
    EXPECT_EQ(twoMarks.body, "b=2");
    EXPECT_EQ(twoMarks.timeoutSeconds, 30);

    const auto feedback =
        WebRequest::exchangeFor(host_ + "/admin/page/feedback-iphone.x?c=1", 5, urls);
    EXPECT_TRUE(feedback.post);
    EXPECT_EQ(feedback.url, host_ + "/admin/page/feedback-iphone.php");
    EXPECT_EQ(feedback.body, "c=1");
    EXPECT_EQ(feedback.timeoutSeconds, 5);

    const auto get = WebRequest::exchangeFor(host_ + "/cmnt/other?x=1", -1, urls);
    EXPECT_FALSE(get.post);
    EXPECT_EQ(get.url, host_ + "/cmnt/other?x=1");
    EXPECT_EQ(get.timeoutSeconds, 30);
}

TEST_F(RequestQueue, AtMostFourExchangesAtOnce) {
    std::mutex lock;
    std::condition_variable changed;
    int inFlight = 0;
    int most = 0;
    server_.SetHandler([&](const test::ReceivedRequest&) {
        std::unique_lock guard(lock);
        most = std::max(most, ++inFlight);
        changed.notify_all();
        // Hold every exchange until four are in, so a fifth would have had its chance.
        changed.wait_for(guard, 3s, [&] { return inFlight >= 4; });
        guard.unlock();
        std::this_thread::sleep_for(50ms);
        guard.lock();
        --inFlight;
        return ScriptedReply::Ok(R"({"data":[]})");
    });
    for (int i = 0; i < 10; ++i) {
        WebApi::getEpgChannelList(delegate_, i);
    }
    ASSERT_TRUE(delegate_->WaitFor(10));
    EXPECT_EQ(most, 4);
    std::set<int> contexts;
    for (const auto& d : delegate_->Deliveries()) {
        contexts.insert(d.context);
        EXPECT_TRUE(std::get<std::vector<EpgChannel>>(d.result).empty());
    }
    EXPECT_EQ(contexts.size(), 10u);
}

TEST_F(RequestQueue, CancelledExchangeRunsToItsEndAndNothingIsDelivered) {
    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    server_.SetHandler([&](const test::ReceivedRequest&) {
        std::unique_lock guard(lock);
        released.wait_for(guard, 10s, [&] { return release; });
        return ScriptedReply::Ok(R"({"data":[{"channel":"late"}]})");
    });
    WebApi& api = WebApi::getInstance();
    const int key =
        api.makeRequestContext(host_ + "/webservice/askliveprogram.php", 15, delegate_, 1);
    WebRequest request;
    request.queue(host_ + "/webservice/askliveprogram.php", &api, key);
    std::thread exchange([&] { request.main(); });
    ASSERT_TRUE(server_.WaitForRequests(1));
    WebApi::cancelAll();
    EXPECT_EQ(delegate_.use_count(), 1);  // the registry let go of the receiver
    {
        std::lock_guard guard(lock);
        release = true;
    }
    released.notify_all();
    exchange.join();
    EXPECT_TRUE(delegate_->Deliveries().empty());
}

TEST_F(RequestQueue, CancelDropsTheExchangesThatHaveNotStarted) {
    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    server_.SetHandler([&](const test::ReceivedRequest&) {
        std::unique_lock guard(lock);
        released.wait_for(guard, 10s, [&] { return release; });
        return ScriptedReply::Ok(R"({"data":[]})");
    });
    for (int i = 0; i < 7; ++i) {
        WebApi::getEpgChannelList(delegate_, i);
    }
    ASSERT_TRUE(server_.WaitForRequests(4));
    WebApi::cancelAll();
    {
        std::lock_guard guard(lock);
        release = true;
    }
    released.notify_all();
    // The four running exchanges end; the three waiting ones never start.
    EXPECT_FALSE(server_.WaitForRequests(5, 1500ms));
    EXPECT_TRUE(delegate_->Deliveries().empty());
    EXPECT_EQ(WebApi::getInstance().outstandingRequests(), 0u);
}

TEST_F(RequestQueue, KeysAreUniqueAndUnknownKeysReachNobody) {
    WebApi& api = WebApi::getInstance();
    std::set<int> keys;
    for (int i = 0; i < 1000; ++i) {
        keys.insert(api.makeRequestContext("http://unused", 10, delegate_, i));
    }
    EXPECT_EQ(keys.size(), 1000u);
    int unknown = 0;
    while (keys.count(unknown) != 0) {
        ++unknown;
    }
    api.requestComplete("{}", unknown);
    api.requestError("lost", unknown);
    EXPECT_TRUE(delegate_->Deliveries().empty());
    EXPECT_EQ(api.outstandingRequests(), 1000u);

    api.requestComplete("plain text", *keys.begin());
    ASSERT_EQ(delegate_->Deliveries().size(), 1u);
    EXPECT_EQ(std::get<std::string>(delegate_->Deliveries()[0].result), "plain text");
    EXPECT_EQ(api.outstandingRequests(), 999u);
}

TEST_F(RequestQueue, DataTypesWithoutReaderDeliverNothingButDropTheirRecord) {
    WebApi& api = WebApi::getInstance();
    for (const int dataType : {5, 7, 9, 19, 26, 29, -1}) {
        api.requestComplete("{}", api.makeRequestContext("http://unused", dataType, delegate_, 0));
    }
    EXPECT_EQ(api.outstandingRequests(), 0u);
    EXPECT_TRUE(delegate_->Deliveries().empty());
    // Errors still reach the receiver.
    api.requestError("refused", api.makeRequestContext("http://unused", 26, delegate_, 7));
    ASSERT_EQ(delegate_->Deliveries().size(), 1u);
    EXPECT_EQ(delegate_->Deliveries()[0].errorText, "refused");
    EXPECT_EQ(delegate_->Deliveries()[0].context, 7);
}

TEST_F(RequestQueue, ErrorPagesAndNonJsonAreParsedNotFailed) {
    server_.Enqueue(ScriptedReply::Status(404, "Not Found", "Content-Type: text/html\r\n",
                                          "<html><body>404 Not Found</body></html>"));
    WebApi::getChannelVideoList(0, 0, nullptr, 1, delegate_, 0);
    ASSERT_TRUE(delegate_->WaitFor(1));
    server_.Enqueue(ScriptedReply::Ok("<html>not json</html>"));
    WebApi::getCheckUpgrade(11, WebApi::getUpgradeUrl(), delegate_, 11);
    ASSERT_TRUE(delegate_->WaitFor(2));
    server_.Enqueue(ScriptedReply::Ok("\xC3\x28 bad UTF-8"));
    WebApi::getVideoInfo(10, host_ + "/text", delegate_, 10);
    ASSERT_TRUE(delegate_->WaitFor(3));
    server_.Enqueue(ScriptedReply::Ok(R"({"version":"2.0","url":"http://get"})"));
    WebApi::getCheckUpgrade(11, WebApi::getUpgradeUrl(), delegate_, 12);
    ASSERT_TRUE(delegate_->WaitFor(4));

    const auto d = delegate_->Deliveries();
    EXPECT_FALSE(d[0].error);
    EXPECT_TRUE(std::get<std::vector<Video>>(d[0].result).empty());
    EXPECT_FALSE(d[1].error);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(d[1].result));
    EXPECT_FALSE(d[2].error);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(d[2].result));
    EXPECT_EQ(std::get<nlohmann::json>(d[3].result)["version"], "2.0");
    EXPECT_EQ(server_.Requests()[1].target, "/js/5/20120202/13.json?guid=");
}

TEST_F(RequestQueue, TransportFailuresArriveAsErrors) {
    // A stalled service, with a one-second time-out.
    ScriptedReply stall = ScriptedReply::Ok("late");
    stall.delay_before = 5s;
    server_.Enqueue(stall);
    WebApi& api = WebApi::getInstance();
    const std::string url = host_ + "/slow";
    api.queue(url, api.makeRequestContext(url, 10, delegate_, 1), 1);
    ASSERT_TRUE(delegate_->WaitFor(1));

    // Nobody listening.
    WebApi::getVideoInfo(3, "http://127.0.0.1:1/none", delegate_, 2);
    ASSERT_TRUE(delegate_->WaitFor(2));
    // Not an HTTP address: refused before anything is sent.
    WebApi::getVideoInfo(3, "file:///etc/passwd", delegate_, 3);
    ASSERT_TRUE(delegate_->WaitFor(3));

    for (const auto& d : delegate_->Deliveries()) {
        EXPECT_TRUE(d.error) << d.context;
        EXPECT_FALSE(d.errorText.empty()) << d.context;
    }
    EXPECT_NE(delegate_->Deliveries()[0].errorText.find("imed out"), std::string::npos)
        << delegate_->Deliveries()[0].errorText;
}

TEST_F(RequestQueue, OversizedAnswerIsAnErrorNotAnAllocation) {
    server_.Enqueue(ScriptedReply::Ok(std::string(5000, 'x')));
    HttpExchange exchange;
    exchange.url = host_ + "/big";
    exchange.maxAnswerBytes = 4096;
    const HttpOutcome outcome = performExchange(exchange);
    EXPECT_FALSE(outcome.transportOk);
    EXPECT_TRUE(outcome.answer.empty());
    EXPECT_FALSE(outcome.error.empty());
}

// Starts the next request from inside its delivery, as the player does.
class ChainingDelegate : public RecordingDelegate {
public:
    explicit ChainingDelegate(std::string url) : url_(std::move(url)) {}
    std::shared_ptr<ChainingDelegate> self;

    void requestComplete(const RequestResult& result, int context) override {
        if (context == 1) {
            WebApi::getVideoInfo(10, url_, self, 2);
        }
        RecordingDelegate::requestComplete(result, context);
    }

private:
    std::string url_;
};

TEST_F(RequestQueue, ReceiverMayRequestAgainFromItsDelivery) {
    server_.Enqueue(ScriptedReply::Ok("first"));
    server_.Enqueue(ScriptedReply::Ok("second"));
    auto chaining = std::make_shared<ChainingDelegate>(host_ + "/two");
    chaining->self = chaining;
    WebApi::getVideoInfo(10, host_ + "/one", chaining, 1);
    ASSERT_TRUE(chaining->WaitFor(2));
    const auto d = chaining->Deliveries();
    EXPECT_EQ(std::get<std::string>(d[0].result), "first");
    EXPECT_EQ(std::get<std::string>(d[1].result), "second");
    chaining->self.reset();
}

TEST_F(RequestQueue, ImagesArriveAsTheirBytes) {
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    server_.Enqueue(ScriptedReply::Ok(png, "image/png"));
    WebImageApi::downloadImage(host_ + "/i.png", delegate_, 5);
    ASSERT_TRUE(delegate_->WaitFor(1));
    const auto d = delegate_->Deliveries()[0];
    EXPECT_EQ(d.context, 5);
    EXPECT_EQ(std::get<std::vector<uint8_t>>(d.result),
              std::vector<uint8_t>(png.begin(), png.end()));
    EXPECT_EQ(&WebImageApi::getInstance(), &WebImageApi::getInstance(""));
    EXPECT_NE(&WebImageApi::getInstance(), &WebImageApi::getInstance("avatars"));
}

}  // namespace
}  // namespace vexa
