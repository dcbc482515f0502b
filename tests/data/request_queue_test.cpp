// The request queue against the scriptable HTTP server: exact requests on the wire, at most
// four exchanges at once, delivery on the owner's main queue, owner-scoped cancellation,
// errors and time-outs.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "data/endpoints.h"
#include "data/http_exchange.h"
#include "data/portal_configuration.h"
#include "data/web_api.h"
#include "data/web_image_api.h"
#include "tests/data/recording_receiver.h"
#include "tests/support/scripted_http_server.h"

namespace vexa {
namespace {

using namespace std::chrono_literals;
using test::MainLoop;
using test::RecordingDelegate;
using test::ScriptedHttpServer;
using test::ScriptedReply;

// Fixture that points every service address of the portal configuration at the one scripted
// server, so any address the API builds lands there; it also owns the main loop and a recording
// delegate, and an owner that binds requests to both.
class RequestQueue : public ::testing::Test {
protected:
    void SetUp() override {
        DataConfig config;
        const std::string base = server_.Url("");
        // Url("") may end in "/"; that one character is dropped so host_ + "/path" has a single
        // slash between host and path.
        const std::string host = base.substr(0, base.size() - (base.ends_with("/") ? 1 : 0));
        // Every listed service gets the same host; a service left out would keep its configured
        // address and its requests would miss the scripted server.
        for (std::string* service :
             {&config.listService, &config.videoSite, &config.musicService, &config.rankingServiceA,
              &config.rankingServiceB, &config.openPlatform, &config.playAddressService,
              &config.recommendationService, &config.commentService, &config.liveService,
              &config.hostedAdminService, &config.hostedStorage, &config.searchService,
              &config.upgradeService, &config.uploadPartnerService}) {
            *service = host;
        }
        host_ = host;
        // Runs after the loop so the portal takes the overwritten addresses; each test calls it
        // again and starts from this configuration.
        configurePortal(config);
    }

    ScriptedHttpServer server_;
    std::string host_;
    MainLoop loop_;
    RecordingDelegate delegate_;
    // Declared after loop_ and delegate_ because its initializer uses both, and members are built
    // in declaration order; it is also destroyed before them.
    RequestOwner owner_{loop_.queue(), delegate_};
};

TEST_F(RequestQueue, GetCarriesTheFixedHeaderLinesAndDeliversOnTheMainQueue) {
    server_.Enqueue(ScriptedReply::Ok(R"({"keyword":"a;b"})", "application/json"));
    // Context 16 travels with the request and must come back unchanged on the delivery.
    WebApi::getSearchKeyword(&owner_, 16);
    ASSERT_TRUE(delegate_.WaitFor(1));

    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/hotkey.json");
    std::vector<std::string> lines;
    // Skips the request line; the loop then takes each header line and stops at the empty line
    // (end == start) that ends the header block.
    size_t start = r.raw.find("\r\n") + 2;
    for (size_t end = r.raw.find("\r\n", start); end != std::string::npos && end > start;
         start = end + 2, end = r.raw.find("\r\n", start)) {
        lines.push_back(r.raw.substr(start, end - start));
    }
    // Sorting makes this check independent of header order; the exact order is pinned by the
    // wire-bytes test below.
    std::sort(lines.begin(), lines.end());
    // The Host line carries the port the server really listens on, read after the last colon of
    // host_.
    const std::string port = host_.substr(host_.rfind(':') + 1);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Accept-Charset: GB2312,utf-8", "Accept-Encoding: deflate", "Accept: */*",
                         "Connection: keep-alive", "Host: 127.0.0.1:" + port,
                         "If-Modified-Since: Wed, 15 Nov 1995 04:58:08 GMT", "Version: HTTP/1.1"}));

    const auto d = delegate_.Deliveries()[0];
    EXPECT_FALSE(d.error);
    EXPECT_EQ(d.context, 16);
    // The delivery must run on the loop's thread, not on the worker that did the exchange.
    EXPECT_EQ(d.thread, loop_.threadId());
    // The keyword value "a;b" is split at the semicolon into two entries.
    EXPECT_EQ(std::get<std::vector<std::string>>(d.result), (std::vector<std::string>{"a", "b"}));
}

TEST_F(RequestQueue, CommentAndFeedbackArePostedWithTheQueryAsBody) {
    server_.Enqueue(ScriptedReply::Ok(R"({"result":{"status":{"code":0}}})"));
    // The content "好" is not ASCII, so it reaches the body as its UTF-8 bytes, percent-encoded.
    WebApi::sendComment(25, "sp", "1-2", "好", "tok", &owner_, 12);
    ASSERT_TRUE(delegate_.WaitFor(1));
    EXPECT_EQ(std::get<int>(delegate_.Deliveries()[0].result), 0);

    server_.Enqueue(ScriptedReply::Ok("thanks"));
    // The feedback has no owner (nullptr), so nothing is delivered for it; the test waits on the
    // server's request count instead of on the delegate.
    WebApi::sendFeedback(10, WebApi::getFeedbackUrl("很好", "me@x", "1.0"), nullptr, 10);
    ASSERT_TRUE(server_.WaitForRequests(2));

    const auto requests = server_.Requests();
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/cmnt/submit_client");
    // The body is the query of the built address, in template order, including its doubled "&&".
    EXPECT_EQ(requests[0].body,
              "usertype=vexaVideo&from=vexaVideo_iphone&oe=utf-8&ie=utf-8&format=json&&channel=sp"
              "&newsid=1-2&content=%E5%A5%BD&source=5720461938&access_token=tok");
    // An empty value here means no Content-Type line was sent with the POST body.
    EXPECT_EQ(requests[0].Header("Content-Type"), "");
    EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(requests[0].body.size()));
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].target, "/admin/page/feedback-iphone.php");
    EXPECT_EQ(requests[1].body, "c=%E5%BE%88%E5%A5%BD&e=me%40x&v=1.0");
    // Nobody waits for the feedback: its record goes once the answer is in.
    EXPECT_TRUE(WebApi::getInstance().waitUntilNoneOutstanding(5s));
    // Only the comment was delivered; the ownerless feedback added nothing.
    EXPECT_EQ(delegate_.Deliveries().size(), 1u);
}

TEST_F(RequestQueue, DeflatedAnswerIsReadDecoded) {
    const std::string text = R"({"keyword":"压缩;deflate"})";
    // compressBound gives the worst-case packed size; compress then overwrites packedSize with the
    // real length, and the resize trims to it.
    std::string packed(compressBound(text.size()), '\0');
    uLongf packedSize = packed.size();
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                       reinterpret_cast<const Bytef*>(text.data()), text.size()),
              Z_OK);
    packed.resize(packedSize);
    // The reply declares "Content-Encoding: deflate", so the exchange must inflate the zlib stream
    // before parsing.
    server_.Enqueue(ScriptedReply::Status(200, "OK", "Content-Encoding: deflate\r\n", packed));
    WebApi::getSearchKeyword(&owner_, 16);
    ASSERT_TRUE(delegate_.WaitFor(1));
    EXPECT_EQ(std::get<std::vector<std::string>>(delegate_.Deliveries()[0].result),
              (std::vector<std::string>{"压缩", "deflate"}));
}

TEST_F(RequestQueue, PostTargetsAndBodiesFollowTheLastQuestionMark) {
    const AddressTemplates urls = *portalAddresses();
    // With two question marks the body is what follows the last one, and the "a=1" between the
    // marks ends up in neither the url nor the body.
    const auto twoMarks = WebRequest::exchangeFor(host_ + "/cmnt/submit_client?a=1?b=2", 0, urls);
    EXPECT_TRUE(twoMarks.post);
    EXPECT_EQ(twoMarks.url, host_ + "/cmnt/submit_client");
    EXPECT_EQ(twoMarks.body, "b=2");
    // A timeout of 0 falls back to 30 seconds; -1 below does the same, while 5 is kept.
    EXPECT_EQ(twoMarks.timeoutSeconds, 30);

    const auto feedback =
        WebRequest::exchangeFor(host_ + "/admin/page/feedback-iphone.x?c=1", 5, urls);
    EXPECT_TRUE(feedback.post);
    // The ".x" feedback address is sent to the ".php" path.
    EXPECT_EQ(feedback.url, host_ + "/admin/page/feedback-iphone.php");
    EXPECT_EQ(feedback.body, "c=1");
    EXPECT_EQ(feedback.timeoutSeconds, 5);

    const auto get = WebRequest::exchangeFor(host_ + "/cmnt/other?x=1", -1, urls);
    EXPECT_FALSE(get.post);
    // Other /cmnt paths stay GET with their query intact.
    EXPECT_EQ(get.url, host_ + "/cmnt/other?x=1");
    EXPECT_EQ(get.timeoutSeconds, 30);
}

TEST_F(RequestQueue, AtMostFourExchangesAtOnce) {
    std::mutex lock;
    std::condition_variable changed;
    int inFlight = 0;
    int most = 0;
    bool released = false;
    // The exchanges are held until all ten are queued and every one the queue runs is here,
    // so however many it runs at once are counted together. Called under `lock`.
    const auto release = [&] {
        const OperationQueue::Load load = WebApi::getInstance().exchangeLoad();
        released = released ||
                   (load.running == static_cast<size_t>(inFlight) && load.waiting + inFlight == 10);
        changed.notify_all();
    };
    server_.SetHandler([&](const test::ReceivedRequest&) {
        std::unique_lock guard(lock);
        // most records the largest number of handlers ever inside at once.
        most = std::max(most, ++inFlight);
        release();
        // The 3-second bound lets the handlers move on if the release condition is never met,
        // instead of hanging.
        changed.wait_for(guard, 3s, [&] { return released; });
        --inFlight;
        return ScriptedReply::Ok(R"({"data":[]})");
    });
    for (int i = 0; i < 10; ++i) {
        WebApi::getEpgChannelList(&owner_, i);
    }
    {
        std::lock_guard guard(lock);
        // The handlers may all have arrived before the last request was queued, so the test thread
        // checks again once all ten are queued.
        release();
    }
    ASSERT_TRUE(delegate_.WaitFor(10));
    // Exactly 4 checks both the limit and that the queue does run four at once.
    EXPECT_EQ(most, 4);
    std::set<int> contexts;
    for (const auto& d : delegate_.Deliveries()) {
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
    // Registers a record for owner_ (data type 15, context 1) and gets back the key that later
    // answers are reported under.
    const int key =
        api.makeRequestContext(host_ + "/webservice/askliveprogram.php", 15, &owner_, 1);
    WebRequest request;
    request.queue(host_ + "/webservice/askliveprogram.php", &api, key);
    // main() runs the exchange on a thread the test owns, outside the operation queue, so the test
    // controls when it ends.
    std::thread exchange([&] { request.main(); });
    ASSERT_TRUE(server_.WaitForRequests(1));
    // The cancel comes while the server holds the request, and both counts drop to zero at once
    // even though the exchange is still running.
    WebApi::cancelAll(owner_);
    EXPECT_EQ(owner_.outstandingRequests(), 0u);
    EXPECT_EQ(api.outstandingRequests(), 0u);
    {
        std::lock_guard guard(lock);
        release = true;
    }
    released.notify_all();
    exchange.join();
    // Drain runs anything the finished exchange posted; nothing may reach the delegate, because
    // its key is gone.
    loop_.Drain();
    EXPECT_TRUE(delegate_.Deliveries().empty());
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
        WebApi::getEpgChannelList(&owner_, i);
    }
    // Four requests at the server means four are running and three are still waiting.
    ASSERT_TRUE(server_.WaitForRequests(4));
    WebApi::cancelAll(owner_);
    {
        std::lock_guard guard(lock);
        release = true;
    }
    released.notify_all();
    // The four running exchanges end; the three waiting ones never start.
    EXPECT_FALSE(server_.WaitForRequests(5, 1500ms));
    loop_.Drain();
    EXPECT_TRUE(delegate_.Deliveries().empty());
    EXPECT_EQ(WebApi::getInstance().outstandingRequests(), 0u);
}

TEST_F(RequestQueue, KeysAreUniqueAndUnknownKeysReachNobody) {
    WebApi& api = WebApi::getInstance();
    std::set<int> keys;
    for (int i = 0; i < 1000; ++i) {
        keys.insert(api.makeRequestContext("http://unused", 10, &owner_, i));
    }
    EXPECT_EQ(keys.size(), 1000u);
    int unknown = 0;
    // Finds the smallest non-negative int that is not a key, so it reaches no record.
    while (keys.count(unknown) != 0) {
        ++unknown;
    }
    // A completion or error under an unknown key delivers nothing and removes no record, so all
    // 1000 stay outstanding.
    api.requestComplete("{}", unknown);
    api.requestError("lost", unknown);
    loop_.Drain();
    EXPECT_TRUE(delegate_.Deliveries().empty());
    EXPECT_EQ(api.outstandingRequests(), 1000u);

    // A non-JSON answer for data type 10 is delivered as its plain string.
    api.requestComplete("plain text", *keys.begin());
    loop_.Drain();
    ASSERT_EQ(delegate_.Deliveries().size(), 1u);
    EXPECT_EQ(std::get<std::string>(delegate_.Deliveries()[0].result), "plain text");
    EXPECT_EQ(api.outstandingRequests(), 999u);
    // The owner's count follows the API's: one record was removed from both.
    EXPECT_EQ(owner_.outstandingRequests(), 999u);
    // Cancelling through the owner also clears its records in the API.
    owner_.cancelAll();
    EXPECT_EQ(api.outstandingRequests(), 0u);
}

TEST_F(RequestQueue, DataTypesWithoutReaderDeliverNothingButDropTheirRecord) {
    WebApi& api = WebApi::getInstance();
    for (const int dataType : {5, 7, 9, 19, 26, 29, -1}) {
        // Each of these data types completes with "{}", delivers nothing, and still has its record
        // removed.
        api.requestComplete("{}", api.makeRequestContext("http://unused", dataType, &owner_, 0));
    }
    EXPECT_EQ(api.outstandingRequests(), 0u);
    EXPECT_EQ(owner_.outstandingRequests(), 0u);
    // Errors still reach the receiver.
    api.requestError("refused", api.makeRequestContext("http://unused", 26, &owner_, 7));
    loop_.Drain();
    ASSERT_EQ(delegate_.Deliveries().size(), 1u);
    EXPECT_EQ(delegate_.Deliveries()[0].errorText, "refused");
    EXPECT_EQ(delegate_.Deliveries()[0].context, 7);
}

TEST_F(RequestQueue, ErrorPagesAndNonJsonAreParsedNotFailed) {
    server_.Enqueue(ScriptedReply::Status(404, "Not Found", "Content-Type: text/html\r\n",
                                          "<html><body>404 Not Found</body></html>"));
    // The 404 HTML page is parsed as an empty video list, not reported as an error.
    WebApi::getChannelVideoList(0, 0, nullptr, 1, &owner_, 0);
    ASSERT_TRUE(delegate_.WaitFor(1));
    server_.Enqueue(ScriptedReply::Ok("<html>not json</html>"));
    // For the upgrade check, a non-JSON answer gives an empty (monostate) result without an error.
    WebApi::getCheckUpgrade(11, WebApi::getUpgradeUrl(), &owner_, 11);
    ASSERT_TRUE(delegate_.WaitFor(2));
    // These bytes, marked "bad UTF-8", give an empty result for data type 10, whereas readable
    // plain text was delivered as a string in the keys test.
    server_.Enqueue(ScriptedReply::Ok("\xC3\x28 bad UTF-8"));
    WebApi::getVideoInfo(10, host_ + "/text", &owner_, 10);
    ASSERT_TRUE(delegate_.WaitFor(3));
    server_.Enqueue(ScriptedReply::Ok(R"({"version":"2.0","url":"http://get"})"));
    WebApi::getCheckUpgrade(11, WebApi::getUpgradeUrl(), &owner_, 12);
    ASSERT_TRUE(delegate_.WaitFor(4));

    const auto d = delegate_.Deliveries();
    EXPECT_FALSE(d[0].error);
    EXPECT_TRUE(std::get<std::vector<Video>>(d[0].result).empty());
    EXPECT_FALSE(d[1].error);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(d[1].result));
    EXPECT_FALSE(d[2].error);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(d[2].result));
    EXPECT_EQ(std::get<nlohmann::json>(d[3].result)["version"], "2.0");
    // The second request went to the upgrade address built by getUpgradeUrl, with an empty guid.
    EXPECT_EQ(server_.Requests()[1].target, "/js/5/20120202/13.json?guid=");
}

TEST_F(RequestQueue, TransportFailuresArriveAsErrors) {
    // A stalled service, with a one-second time-out.
    ScriptedReply stall = ScriptedReply::Ok("late");
    stall.delay_before = 5s;
    server_.Enqueue(stall);
    WebApi& api = WebApi::getInstance();
    const std::string url = host_ + "/slow";
    // The third argument is the time-out in seconds: 1, against the reply's 5-second delay.
    api.queue(url, api.makeRequestContext(url, 10, &owner_, 1), 1);
    ASSERT_TRUE(delegate_.WaitFor(1));

    // Nobody listening.
    WebApi::getVideoInfo(3, "http://127.0.0.1:1/none", &owner_, 2);
    ASSERT_TRUE(delegate_.WaitFor(2));
    // Not an HTTP address: refused before anything is sent.
    WebApi::getVideoInfo(3, "file:///etc/passwd", &owner_, 3);
    ASSERT_TRUE(delegate_.WaitFor(3));

    for (const auto& d : delegate_.Deliveries()) {
        EXPECT_TRUE(d.error) << d.context;
        EXPECT_FALSE(d.errorText.empty()) << d.context;
    }
    // The search for "imed out" matches the message whether its first letter is upper or lower
    // case.
    EXPECT_NE(delegate_.Deliveries()[0].errorText.find("imed out"), std::string::npos)
        << delegate_.Deliveries()[0].errorText;
}

TEST_F(RequestQueue, OversizedAnswerIsAnErrorNotAnAllocation) {
    server_.Enqueue(ScriptedReply::Ok(std::string(5000, 'x')));
    HttpExchange exchange;
    exchange.url = host_ + "/big";
    // The 5000-byte answer is over the 4096-byte limit, so the exchange fails and keeps none of
    // it.
    exchange.maxAnswerBytes = 4096;
    const HttpOutcome outcome = performExchange(exchange);
    EXPECT_FALSE(outcome.transportOk);
    EXPECT_TRUE(outcome.answer.empty());
    EXPECT_FALSE(outcome.error.empty());
}

// The services see these bytes in this order; a change of how the exchange drives curl must
// not move a header line.
TEST_F(RequestQueue, APostWithValidatorsPutsTheseExactBytesOnTheWire) {
    server_.Enqueue(ScriptedReply::Ok("{}"));
    HttpExchange exchange;
    // When performExchange is called directly, the query stays in the POST target; only
    // WebRequest::exchangeFor moves it into the body.
    exchange.url = host_ + "/post.php?x=1";
    exchange.post = true;
    exchange.body = "a=1&b=2";
    exchange.ifNoneMatch = "\"v1\"";
    exchange.ifModifiedSince = "Tue, 01 Oct 2024 10:00:00 GMT";
    ASSERT_TRUE(performExchange(exchange).transportOk);
    const auto r = server_.Requests().at(0);
    EXPECT_EQ(r.raw, "POST /post.php?x=1 HTTP/1.1\r\nHost: " + host_.substr(7) +
                         "\r\nAccept-Encoding: deflate\r\n"
                         "If-Modified-Since: Tue, 01 Oct 2024 10:00:00 GMT\r\n"
                         "Version: HTTP/1.1\r\nAccept: */*\r\nAccept-Charset: GB2312,utf-8\r\n"
                         "Connection: keep-alive\r\nIf-None-Match: \"v1\"\r\n"
                         "Content-Length: 7\r\n\r\n");
    EXPECT_EQ(r.body, "a=1&b=2");
}

// Starts the next request from inside its delivery, as the player does.
class ChainingDelegate : public RecordingDelegate {
public:
    // The owner is built with this object as its receiver, so the owner's deliveries come back
    // here.
    ChainingDelegate(MainQueue& queue, std::string url)
        : owner(queue, *this), url_(std::move(url)) {}
    RequestOwner owner;

    // For context 1 it issues the second request from inside the main-queue delivery, before
    // recording; both answers must still arrive.
    void requestComplete(const RequestResult& result, int context) override {
        if (context == 1) {
            WebApi::getVideoInfo(10, url_, &owner, 2);
        }
        RecordingDelegate::requestComplete(result, context);
    }

private:
    std::string url_;
};

TEST_F(RequestQueue, ReceiverMayRequestAgainFromItsDelivery) {
    server_.Enqueue(ScriptedReply::Ok("first"));
    server_.Enqueue(ScriptedReply::Ok("second"));
    ChainingDelegate chaining(loop_.queue(), host_ + "/two");
    WebApi::getVideoInfo(10, host_ + "/one", &chaining.owner, 1);
    ASSERT_TRUE(chaining.WaitFor(2));
    const auto d = chaining.Deliveries();
    EXPECT_EQ(std::get<std::string>(d[0].result), "first");
    EXPECT_EQ(std::get<std::string>(d[1].result), "second");
}

TEST_F(RequestQueue, ImagesArriveAsTheirBytes) {
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    server_.Enqueue(ScriptedReply::Ok(png, "image/png"));
    // Image downloads take the owner by reference, not by pointer.
    WebImageApi::downloadImage(host_ + "/i.png", owner_, 5);
    ASSERT_TRUE(delegate_.WaitFor(1));
    const auto d = delegate_.Deliveries()[0];
    EXPECT_EQ(d.context, 5);
    EXPECT_EQ(std::get<std::vector<uint8_t>>(d.result),
              std::vector<uint8_t>(png.begin(), png.end()));
    // An empty name gives the default instance; a different name gives a separate one.
    EXPECT_EQ(&WebImageApi::getInstance(), &WebImageApi::getInstance(""));
    EXPECT_NE(&WebImageApi::getInstance(), &WebImageApi::getInstance("avatars"));
}

// Every exchange waits until the test opens the gate, so each owner acts while its answers
// are in flight.
class Gate {
public:
    // Blocks the server's handler thread for up to 10 s, until Open is called.
    ScriptedReply Hold(const std::string& answer) {
        std::unique_lock guard(lock_);
        opened_.wait_for(guard, 10s, [&] { return open_; });
        return ScriptedReply::Ok(answer);
    }
    void Open() {
        std::lock_guard guard(lock_);
        open_ = true;
        opened_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;  // guarded by lock_
};

TEST_F(RequestQueue, OwnersCancelOnlyTheirOwnAndLateAnswersReachNobodyGone) {
    Gate gate;
    server_.SetHandler([&](const test::ReceivedRequest&) { return gate.Hold("answer"); });
    struct Case {
        const char* what;
        std::function<void(std::unique_ptr<RequestOwner>&)> act;  // while answers are in flight
        std::vector<int> delivered;                               // contexts, in any order
    };
    // Each owner issues data contexts 1 and 2 and image context 3; delivered lists what its
    // receiver must get.
    const Case cases[] = {
        {"untouched", [](std::unique_ptr<RequestOwner>&) {}, {1, 2, 3}},
        {"cancels one context", [](auto& owner) { owner->cancel(2); }, {1, 3}},
        {"cancels all", [](auto& owner) { owner->cancelAll(); }, {}},
        {"cancels its data requests, keeps its image",
         [](auto& owner) { WebApi::cancelAll(*owner); },
         {3}},
        {"cancels its images, keeps its data",
         [](auto& owner) { WebImageApi::cancelAll(*owner); },
         {1, 2}},
        {"is destroyed", [](auto& owner) { owner.reset(); }, {}},
    };
    // Owners and their receivers; a destroyed owner's receiver goes with it, so a late
    // delivery to it would be a use after free.
    std::vector<std::unique_ptr<RecordingDelegate>> receivers;
    std::vector<std::unique_ptr<RequestOwner>> owners;
    for (size_t i = 0; i < std::size(cases); ++i) {
        receivers.push_back(std::make_unique<RecordingDelegate>());
        owners.push_back(std::make_unique<RequestOwner>(loop_.queue(), *receivers.back()));
        WebApi::getVideoInfo(10, host_ + "/data1", owners.back().get(), 1);
        WebApi::getVideoInfo(10, host_ + "/data2", owners.back().get(), 2);
        WebImageApi::downloadImage(host_ + "/image", *owners.back(), 3);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each action runs while all answers are still held at the gate.
        cases[i].act(owners[i]);
        if (!owners[i]) {
            // A destroyed owner's receiver is dropped too, so any late delivery to it would touch
            // freed memory.
            receivers[i].reset();
        }
    }
    gate.Open();
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (receivers[i]) {
            // For an empty delivered list this waits for zero deliveries, so it returns at once;
            // the drain below catches anything extra.
            EXPECT_TRUE(receivers[i]->WaitFor(cases[i].delivered.size())) << cases[i].what;
        }
    }
    // Everything still running has ended and been delivered, or dropped.
    EXPECT_TRUE(WebApi::getInstance().waitUntilNoneOutstanding(5s));
    EXPECT_TRUE(WebImageApi::getInstance().waitUntilNoneOutstanding(5s));
    loop_.Drain();
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (!receivers[i]) {
            continue;
        }
        std::multiset<int> contexts;
        for (const auto& d : receivers[i]->Deliveries()) {
            contexts.insert(d.context);
            EXPECT_FALSE(d.error) << cases[i].what << ": " << d.errorText;
        }
        EXPECT_EQ(contexts,
                  std::multiset<int>(cases[i].delivered.begin(), cases[i].delivered.end()))
            << cases[i].what;
        // Every owner left alive ends with no outstanding request, whichever action it took.
        EXPECT_EQ(owners[i]->outstandingRequests(), 0u) << cases[i].what;
    }
}

TEST_F(RequestQueue, AnAnswerAlreadyOnTheMainQueueIsDroppedWhenItsOwnerDetaches) {
    server_.Enqueue(ScriptedReply::Ok("late"));
    // Hold the main queue, so the answer waits there for its turn.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // This task blocks the loop until release is set, so the answer's delivery queues behind it.
    loop_.queue().post([released] { released.wait(); });
    WebApi::getVideoInfo(10, host_ + "/late", &owner_, 1);
    // True means the record is already gone, so the answer is already waiting on the main queue.
    ASSERT_TRUE(WebApi::getInstance().waitUntilNoneOutstanding(5s)) << "the answer is in";
    // The owner detaches while its answer is queued; the delivery must then reach no one.
    owner_.detach();
    release.set_value();
    loop_.Drain();
    EXPECT_TRUE(delegate_.Deliveries().empty());
}

TEST_F(RequestQueue, ARequestThatCannotBeSentFailsWithADeliveredError) {
    // The endpoint builder gives nothing for the live channel list, which is the first of the
    // three address-less requests below.
    ASSERT_FALSE(
        endpoint::getChannelVideoList(*portalAddresses(), channel_type::kLive, 0, nullptr, 1))
        << "the live channel has no list address";
    // The other two use an empty address; each fails with an error delivered on the loop thread,
    // and nothing reaches the server.
    WebApi::getChannelVideoList(channel_type::kLive, 0, nullptr, 1, &owner_, 1);
    WebApi::getVideoInfo(3, "", &owner_, 2);
    WebImageApi::downloadImage("", owner_, 3);
    ASSERT_TRUE(delegate_.WaitFor(3));
    std::set<int> contexts;
    for (const auto& d : delegate_.Deliveries()) {
        contexts.insert(d.context);
        EXPECT_TRUE(d.error);
        EXPECT_EQ(d.errorText, kRequestWithoutAddress);
        EXPECT_EQ(d.thread, loop_.threadId());
    }
    EXPECT_EQ(contexts, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(server_.Requests().size(), 0u);
    EXPECT_EQ(owner_.outstandingRequests(), 0u);
}

}  // namespace
}  // namespace vexa
