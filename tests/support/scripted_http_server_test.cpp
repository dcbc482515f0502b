/*
 * Exercises ScriptedHttpServer end to end through RawClient, a plain loopback socket, so each
 * check sees the exact bytes on the wire. Each test builds its own server, queues replies, sends
 * hand-written requests and compares both the bytes read back and the requests the server
 * recorded. Request framing, the 100 Continue step, reply order, cuts, keep-alive, stalls,
 * throttling, head limits and shutdown each get a test. Replies come from the queue in the order
 * requests arrive, so tests with several clients wait for each request before opening the next
 * connection.
 */
#include "tests/support/scripted_http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>

namespace vexa::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A bare client, so the tests see exactly the bytes on the wire.
class RawClient {
public:
    explicit RawClient(uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        // With a 10 s receive time-out, a recv that would block longer fails with n < 0, so
        // ReadUpTo reports closed as false instead of hanging the test.
        timeval timeout{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(fd_); }

    bool connected() const { return connected_; }
    // ASSERT_EQ inside this void helper only returns from Send; a short or failed send still marks
    // the test failed.
    void Send(std::string_view bytes) const {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Reads until the server closes (or 10 s pass); `closed` tells which.
    std::string ReadToEnd(bool* closed = nullptr) const { return ReadUpTo(SIZE_MAX, closed); }
    // Stops at the limit, at end of stream or on error; closed is true only when recv returned 0,
    // meaning the server shut its side down in order.
    std::string ReadUpTo(size_t limit, bool* closed = nullptr) const {
        std::string out;
        char chunk[4096];
        while (out.size() < limit) {
            // Never asks for more than the limit, so bytes of a following reply stay in the socket
            // for the next read, as the keep-alive test needs.
            ssize_t n = ::recv(fd_, chunk, std::min(sizeof chunk, limit - out.size()), 0);
            if (n <= 0) {
                if (closed != nullptr) {
                    *closed = n == 0;
                }
                return out;
            }
            out.append(chunk, static_cast<size_t>(n));
        }
        if (closed != nullptr) {
            *closed = false;
        }
        return out;
    }

private:
    int fd_;
    bool connected_ = false;
};

// A head with no body, so the server reads only up to the empty line.
std::string Get(std::string_view path) {
    return "GET " + std::string(path) + " HTTP/1.1\r\nHost: x\r\n\r\n";
}

TEST(ScriptedHttpServer, RecordsRequestsByteExactWhateverTheirFraming) {
    ScriptedHttpServer server;
    // Mixed-case names and a repeated, space-padded X-Twice header let the checks after the loop
    // test case-insensitive lookup, trimming and order of values.
    const std::string head =
        "POST /upload?a=1&b=%20 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Twice: one\r\n"
        "content-length: 11\r\nx-twice:  two \r\n\r\n";
    const std::string chunked_head = "PUT /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        std::string name, wire, raw, body;
        bool byte_by_byte;
    } cases[] = {
        {"length", head + "hello world", head, "hello world", false},
        {"length, one byte per write", head + "hello world", head, "hello world", true},
        {"chunked", chunked_head + "5;ext=1\r\nhello\r\n6\r\n world\r\n0\r\nTrailer: t\r\n\r\n",
         chunked_head, "hello world", false},
        {"no body", Get("/plain"), Get("/plain"), "", false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        server.Enqueue(ScriptedReply::Ok("ok"));
        RawClient client(server.port());
        // One send per byte makes the server assemble the head and body from many partial reads.
        if (cases[i].byte_by_byte) {
            for (char c : cases[i].wire) {
                client.Send(std::string_view(&c, 1));
            }
        } else {
            client.Send(cases[i].wire);
        }
        EXPECT_TRUE(client.ReadToEnd().ends_with("\r\n\r\nok"));
        // The server records a request before writing its reply, so once the reply has been read
        // this wait returns at once and index i is this case's request.
        ASSERT_TRUE(server.WaitForRequests(i + 1));
        ReceivedRequest request = server.Requests()[i];
        EXPECT_EQ(request.raw, cases[i].raw);
        EXPECT_EQ(request.body, cases[i].body);
    }
    ReceivedRequest first = server.Requests()[0];
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.target, "/upload?a=1&b=%20");
    EXPECT_EQ(first.Header("CONTENT-LENGTH"), "11");
    EXPECT_EQ(first.Headers("X-Twice"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(first.Header("Absent"), "");
}

TEST(ScriptedHttpServer, TellsAClientThatExpectsItToSendTheBody) {
    ScriptedHttpServer server;
    server.Enqueue(ScriptedReply::Ok("stored"));
    RawClient client(server.port());
    client.Send("PUT /f HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n");
    const std::string go_on = "HTTP/1.1 100 Continue\r\n\r\n";
    // Reads exactly the interim response, so the final reply is read separately after the body is
    // sent.
    EXPECT_EQ(client.ReadUpTo(go_on.size()), go_on);
    client.Send("data");
    EXPECT_TRUE(client.ReadToEnd().ends_with("\r\n\r\nstored"));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].body, "data");
}

// The third request finds the queue empty and no handler, so it gets the 500; the handler set
// afterwards answers the fourth.
TEST(ScriptedHttpServer, AnswersFromTheQueueInOrderThenTheHandlerThen500) {
    ScriptedHttpServer server;
    server.Enqueue(ScriptedReply::Ok("first"));
    server.Enqueue(ScriptedReply::Status(404, "Not Found", "X-A: 1", "second"));
    auto exchange = [&](std::string_view path) {
        RawClient client(server.port());
        client.Send(Get(path));
        return client.ReadToEnd();
    };
    EXPECT_EQ(exchange("/1"),
              "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n"
              "Connection: close\r\n\r\nfirst");
    EXPECT_EQ(exchange("/2"),
              "HTTP/1.1 404 Not Found\r\nX-A: 1\r\nContent-Length: 6\r\n"
              "Connection: close\r\n\r\nsecond");
    EXPECT_TRUE(exchange("/3").starts_with("HTTP/1.1 500 "));
    server.SetHandler([](const ReceivedRequest& request) {
        return ScriptedReply::Ok("handled " + request.target);
    });
    EXPECT_TRUE(exchange("/4").ends_with("\r\n\r\nhandled /4"));
    EXPECT_EQ(server.Requests().size(), 4u);
    // Four, because each exchange opens a new RawClient and every Ok or Status reply closes its
    // connection.
    EXPECT_EQ(server.connections_accepted(), 4u);
}

TEST(ScriptedHttpServer, CutsTheConnectionAfterExactlyNBytes) {
    ScriptedHttpServer server;
    ScriptedReply reply = ScriptedReply::Ok(std::string(1000, 'x'));
    reply.cut_after = 70;
    reply.bytes_per_second = 0;
    server.Enqueue(reply);
    // Identical except for the rate: at 2000 B/s the slice is 100 bytes, so the 70 bytes go in one
    // write due 35 ms after the start, and the cut still follows.
    ScriptedReply throttled = reply;
    throttled.bytes_per_second = 2000;
    server.Enqueue(throttled);
    for (int i = 0; i < 2; ++i) {
        RawClient client(server.port());
        client.Send(Get("/"));
        bool closed = false;
        EXPECT_EQ(client.ReadToEnd(&closed), reply.bytes.substr(0, 70));
        // The cut ends with a FIN from CloseGracefully, so recv sees end of stream rather than an
        // error.
        EXPECT_TRUE(closed);
    }
}

TEST(ScriptedHttpServer, KeepAliveServesSeveralRequestsOnOneConnection) {
    ScriptedHttpServer server;
    server.Enqueue(ScriptedReply::KeepAliveOk("one"));
    server.Enqueue(ScriptedReply::KeepAliveOk("two"));
    server.Enqueue(ScriptedReply::Ok("three"));
    RawClient client(server.port());
    client.Send(Get("/1"));
    // Reads exactly the first reply's length, so ReadToEnd below starts at the second reply.
    std::string first = client.ReadUpTo(ScriptedReply::KeepAliveOk("one").bytes.size());
    EXPECT_TRUE(first.ends_with("one"));
    // The next two arrive pipelined in one write.
    client.Send(Get("/2") + Get("/3"));
    bool closed = false;
    std::string rest = client.ReadToEnd(&closed);
    // The third reply is a plain Ok, which closes the connection, so ReadToEnd ends with closed
    // set.
    EXPECT_TRUE(closed);
    EXPECT_NE(rest.find("\r\n\r\ntwo"), std::string::npos);
    EXPECT_TRUE(rest.ends_with("\r\n\r\nthree"));
    ASSERT_EQ(server.Requests().size(), 3u);
    EXPECT_EQ(server.Requests()[2].target, "/3");
    EXPECT_EQ(server.connections_accepted(), 1u);
}

TEST(ScriptedHttpServer, StallWithDurationResumesTheReply) {
    ScriptedHttpServer server;
    ScriptedReply reply = ScriptedReply::Ok("abcdefgh");
    reply.stall_after = 20;
    reply.stall_for = milliseconds(200);
    server.Enqueue(reply);
    RawClient client(server.port());
    client.Send(Get("/"));
    // Only the first 20 bytes arrive before the 200 ms stall; the rest follows once the server
    // resumes.
    EXPECT_EQ(client.ReadUpTo(20), reply.bytes.substr(0, 20));
    EXPECT_EQ(client.ReadToEnd(), reply.bytes.substr(20));
}

// A test that hangs here fails by the time-out rather than stopping the whole run.
void DestroyWithin(std::unique_ptr<ScriptedHttpServer> server, std::chrono::seconds limit) {
    // The server is reset on another thread so the wait can be bounded by the limit.
    auto done = std::async(std::launch::async, [s = std::move(server)]() mutable { s.reset(); });
    ASSERT_EQ(done.wait_for(limit), std::future_status::ready) << "the destructor hangs";
}

// Covers four blocked states: a stall with no resume time, which idles until stop, a one-hour
// delay, a 10 B/s reply sent one byte per slice, and a connection that never sends a request.
TEST(ScriptedHttpServer, DestructorEndsStalledDelayedAndSilentConnections) {
    auto server = std::make_unique<ScriptedHttpServer>();
    ScriptedReply stalled = ScriptedReply::Ok("0123456789");
    stalled.stall_after = 5;
    server->Enqueue(stalled);
    ScriptedReply delayed = ScriptedReply::Ok("late");
    delayed.delay_before = std::chrono::hours(1);
    server->Enqueue(delayed);
    ScriptedReply slow = ScriptedReply::Ok(std::string(100000, 's'));
    slow.bytes_per_second = 10;
    server->Enqueue(slow);

    RawClient stalled_client(server->port());
    stalled_client.Send(Get("/stall"));
    EXPECT_EQ(stalled_client.ReadUpTo(5), "HTTP/");
    // Waiting for each request before the next client connects makes each queued reply go to the
    // intended client.
    ASSERT_TRUE(server->WaitForRequests(1));
    RawClient delayed_client(server->port());
    delayed_client.Send(Get("/delay"));
    ASSERT_TRUE(server->WaitForRequests(2));
    RawClient slow_client(server->port());
    slow_client.Send(Get("/slow"));
    ASSERT_TRUE(server->WaitForRequests(3));
    RawClient silent_client(server->port());
    ASSERT_TRUE(silent_client.connected());

    DestroyWithin(std::move(server), seconds(10));
    bool closed = false;
    // The stalled client already read its five bytes, so nothing remains; both sockets end with an
    // orderly close once the server stops.
    EXPECT_EQ(stalled_client.ReadToEnd(&closed), "");
    EXPECT_TRUE(closed);
    EXPECT_EQ(delayed_client.ReadToEnd(&closed), "");
    EXPECT_TRUE(closed);
}

TEST(ScriptedHttpServer, ThrottledReplyTakesAboutItsScriptedTime) {
    ScriptedHttpServer server;
    ScriptedReply reply = ScriptedReply::Ok(std::string(4000, 't'));
    // At 10000 B/s the server writes 500-byte slices, each only when the rate allows every byte up
    // to the slice's end.
    reply.bytes_per_second = 10000;
    server.Enqueue(reply);
    RawClient client(server.port());
    client.Send(Get("/"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.ReadToEnd(), reply.bytes);
    // ~0.41 s at the scripted rate; only the lower bound is asserted since a busy machine
    // can make it slower but nothing can make it faster.
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(300));
}

TEST(ScriptedHttpServer, DropsAnOversizedHeadWithoutRecordingIt) {
    ScriptedHttpServer server;
    RawClient client(server.port());
    // A 70 KiB header line with no end of head exceeds the 64 KiB limit, so the server drops the
    // connection before any request is complete.
    client.Send("GET / HTTP/1.1\r\nX-Big: " + std::string(70 * 1024, 'b'));
    bool closed = false;
    client.ReadToEnd(&closed);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace vexa::test
