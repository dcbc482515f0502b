/*
 * Drives VexaPlumoRequest against a ScriptedHttpServer that answers with queued replies and
 * records what it received. Each test builds a request with requestWithURL and a PlumoRecorder
 * bound to a LoopMainQueue, calls connect and runs the queue until an outcome is reported. It then
 * checks both the recorder's events and the bytes the server saw. One test calls
 * plumoMultipartBody directly, without a request.
 */
#include "social/vexa_plumo_request.h"

#include <gtest/gtest.h>

#include "social/plumo_multipart.h"
#include "social/plumo_transfer.h"
#include "tests/social/plumo_test_loop.h"
#include "tests/support/scripted_http_server.h"

namespace vexa {
namespace {

using test::PlumoRecorder;
using test::RunLoop;
using test::ScriptedHttpServer;
using test::ScriptedReply;

// The expected body puts both text fields before the image, even though "pic" is listed between
// them, so text parts come ahead of file parts.
TEST(VexaPlumoRequest, PostSendsTheMultipartBodyAndKeepsParametersOutOfTheAddress) {
    ScriptedHttpServer server;
    server.Enqueue(ScriptedReply::Ok(R"({"id": 1})", "application/json"));
    LoopMainQueue queue;
    PlumoRecorder recorder(queue);
    auto request = VexaPlumoRequest::requestWithURL(
        server.Url("/2/statuses/upload.json"), "POST",
        PlumoParams{{"access_token", std::string("tok")},
                    {"pic", PlumoImage{std::string("\x89PNG\r\n\0x", 8)}},
                    {"status", std::string("hi there")}},
        &recorder, queue);
    request->connect();
    RunLoop(queue);

    // ASSERT first, so that result and Requests().at(0) are read only after a single successful
    // report.
    ASSERT_EQ(recorder.events, std::vector<std::string>{"request finished"});
    EXPECT_EQ(recorder.result, (nlohmann::json{{"id", 1}}));
    EXPECT_EQ(recorder.statusCode, 200);
    auto received = server.Requests().at(0);
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.target, "/2/statuses/upload.json");
    EXPECT_EQ(received.Header("Content-Type"),
              "multipart/form-data; boundary=293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw");
    const std::string b = "293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw";
    EXPECT_EQ(received.body,
              "--" + b + "\r\n" +
                  "Content-Disposition: form-data; name=\"access_token\"\r\n\r\ntok\r\n--" + b +
                  "\r\n" + "Content-Disposition: form-data; name=\"status\"\r\n\r\nhi there\r\n--" +
                  b + "\r\n" +
                  "Content-Disposition: form-data; name=\"pic\"; filename=\"file\"\r\n"
                  "Content-Type: image/png\r\nContent-Transfer-Encoding: binary\r\n\r\n" +
                  std::string("\x89PNG\r\n\0x", 8) + "\r\n--" + b + "--\r\n");
}

// The service sees these bytes in this order, whichever way the exchange drives curl.
TEST(VexaPlumoRequest, RequestsPutTheseExactBytesOnTheWire) {
    ScriptedHttpServer server;
    server.Enqueue(ScriptedReply::Ok("{}", "application/json"));
    server.Enqueue(ScriptedReply::Ok("{}", "application/json"));
    LoopMainQueue queue;
    PlumoRecorder recorder(queue);
    auto get =
        VexaPlumoRequest::requestWithURL(server.Url("/2/users/show.json"), "GET",
                                         PlumoParams{{"uid", std::string("7")}}, &recorder, queue);
    get->connect();
    RunLoop(queue);
    auto post = VexaPlumoRequest::requestWithURL(server.Url("/2/statuses/update.json"), "POST",
                                                 PlumoParams{{"status", std::string("hi")}},
                                                 &recorder, queue);
    post->connect();
    RunLoop(queue);

    const std::string b = "293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw";
    const std::string host = server.Url("").substr(7, server.Url("").size() - 8);
    ASSERT_EQ(server.Requests().size(), 2u);
    // A GET carries its parameters in the query and sends no Content-Type or Content-Length; raw
    // holds only the request head.
    EXPECT_EQ(server.Requests()[0].raw,
              "GET /2/users/show.json?uid=7 HTTP/1.1\r\nHost: " + host + "\r\nAccept: */*\r\n\r\n");
    EXPECT_EQ(server.Requests()[1].raw,
              "POST /2/statuses/update.json HTTP/1.1\r\nHost: " + host +
                  "\r\nAccept: */*\r\nContent-Type: multipart/form-data; boundary=" + b +
                  "\r\nContent-Length: " + std::to_string(server.Requests()[1].body.size()) +
                  "\r\n\r\n");
}

// Every part, text or data, is followed by "\r\n--boundary"; the last one closes with "--". Data
// parts are typed content/unknown, and with no parameters the body is only the closing line.
TEST(PlumoMultipartBody, EveryBodyEndsWithTheClosingBoundary) {
    const std::string b = kPlumoBoundary;
    EXPECT_EQ(
        plumoMultipartBody({{"a", std::string("1")}}),
        "--" + b + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--" + b + "--\r\n");
    EXPECT_EQ(
        plumoMultipartBody({{"d", PlumoData{"x"}}, {"e", PlumoData{"y"}}}),
        "--" + b +
            "\r\nContent-Disposition: form-data; name=\"d\"; filename=\"file\"\r\n"
            "Content-Type: content/unknown\r\nContent-Transfer-Encoding: binary\r\n\r\nx\r\n--" +
            b +
            "\r\nContent-Disposition: form-data; name=\"e\"; filename=\"file\"\r\n"
            "Content-Type: content/unknown\r\nContent-Transfer-Encoding: binary\r\n\r\ny\r\n--" +
            b + "--\r\n");
    EXPECT_EQ(plumoMultipartBody({}), "--" + b + "--\r\n");
}

TEST(VexaPlumoRequest, AnswersBecomeResultsOrFailures) {
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::string event;
        int errorCode;  // with "request failed"
        nlohmann::json result;
    };
    ScriptedReply cut = ScriptedReply::Ok(R"({"id": 12345678})", "application/json");
    // The server sends all but the last 4 bytes and then closes, so the answer arrives incomplete.
    cut.cut_after = cut.bytes.size() - 4;
    const Case cases[] = {
        {"json", ScriptedReply::Ok(R"({"a": [1, 2]})"), "request finished", 0,
         nlohmann::json{{"a", {1, 2}}}},
        // The service's own errors are answers, whatever the HTTP status.
        {"service error",
         ScriptedReply::Status(400, "Bad Request", "Content-Type: application/json",
                               R"({"error":"expired_token","error_code":21327})"),
         "request finished", 0, nlohmann::json{{"error", "expired_token"}, {"error_code", 21327}}},
        {"empty", ScriptedReply::Ok(""), "request finished", 0, nlohmann::json("")},
        {"garbage", ScriptedReply::Ok("<html>oops</html>"), "request failed", 200, nullptr},
        {"truncated json", ScriptedReply::Ok(R"({"a": )"), "request failed", 200, nullptr},
        {"nested too deeply", ScriptedReply::Ok(std::string(5000, '[') + std::string(5000, ']')),
         "request failed", 200, nullptr},
        {"cut", cut, "request failed", 18, nullptr},
    };
    for (const auto& c : cases) {
        ScriptedHttpServer server;
        server.Enqueue(c.reply);
        LoopMainQueue queue;
        PlumoRecorder recorder(queue);
        auto request = VexaPlumoRequest::requestWithURL(
            server.Url("/2/users/show.json"), "GET",
            PlumoParams{{"uid", std::string("1 2")}, {"access_token", std::string("t")}}, &recorder,
            queue);
        request->connect();
        RunLoop(queue);
        // The event is asserted first so that error is only dereferenced when a failure was
        // reported.
        ASSERT_EQ(recorder.events, std::vector<std::string>{c.event}) << c.name;
        // Parameters are sent in key order, not in the order given, and the space is encoded as
        // %20: uid "1 2" becomes uid=1%202 after access_token=t.
        EXPECT_EQ(server.Requests().at(0).target, "/2/users/show.json?access_token=t&uid=1%202")
            << c.name;
        if (c.errorCode != 0) {
            EXPECT_EQ(recorder.error->code, c.errorCode) << c.name;
            EXPECT_FALSE(recorder.error->description.empty()) << c.name;
        } else {
            EXPECT_EQ(recorder.result, c.result) << c.name;
        }
    }
}

TEST(VexaPlumoRequest, AnUnreachableServiceIsATransportFailure) {
    std::string url;
    {
        // The server is destroyed at the end of this scope, so the URL names a port that no longer
        // listens.
        ScriptedHttpServer gone;
        url = gone.Url("/2/users/show.json");
    }
    LoopMainQueue queue;
    PlumoRecorder recorder(queue);
    auto request = VexaPlumoRequest::requestWithURL(url, "GET", {}, &recorder, queue);
    request->connect();
    RunLoop(queue);
    ASSERT_EQ(recorder.events, std::vector<std::string>{"request failed"});
    EXPECT_EQ(recorder.error->domain, kPlumoTransportErrorDomain);
    // The request did reach the transport, so this is not a failure that happened before any
    // request was made.
    EXPECT_FALSE(recorder.failedWithoutRequest);
}

TEST(VexaPlumoRequest, AnOversizedAnswerIsRefused) {
    ScriptedHttpServer server;
    // The body is the limit plus two quote characters, so it is 2 bytes too large.
    server.Enqueue(ScriptedReply::Ok("\"" + std::string(kPlumoMaxAnswerBytes, 'a') + "\""));
    LoopMainQueue queue;
    PlumoRecorder recorder(queue);
    auto request =
        VexaPlumoRequest::requestWithURL(server.Url("/big"), "GET", {}, &recorder, queue);
    request->connect();
    RunLoop(queue);
    ASSERT_EQ(recorder.events, std::vector<std::string>{"request failed"});
    EXPECT_NE(recorder.error->description.find("larger than"), std::string::npos);
}

TEST(VexaPlumoRequest, ADisconnectedRequestStopsAtOnceAndReportsNothing) {
    ScriptedHttpServer server;
    ScriptedReply stalled = ScriptedReply::Ok("{}");
    // The server stops before sending any byte of this reply, so only a cancel can end the
    // exchange.
    stalled.stall_after = 0;
    server.Enqueue(stalled);
    LoopMainQueue queue;
    PlumoRecorder recorder(queue);
    auto request =
        VexaPlumoRequest::requestWithURL(server.Url("/slow"), "GET", {}, &recorder, queue);
    bool ended = false;
    request->setEndHandler([&ended](VexaPlumoRequest&) { ended = true; });
    request->connect();
    // Waiting ensures the request is on the server before the disconnect, so the cancel hits a
    // live exchange.
    ASSERT_TRUE(server.WaitForRequests(1));
    request->disconnect();
    // Dropping it waits for the exchange to stop; a stall that ignored the cancel would hang
    // here until the server ends.
    request.reset();
    // Nothing will be reported to quit the loop, so a quit is posted; any late report would be
    // delivered before it and show up in events.
    queue.post([&queue] { queue.quit(); });
    RunLoop(queue);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(ended);
}

}  // namespace
}  // namespace vexa
