// CHttpEasy against the scriptable server: the exact request bytes and the server's faults.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "engine/net/http_auth.h"
#include "engine/net/http_easy.h"
#include "engine/net/md5.h"
#include "tests/support/scripted_http_server.h"

namespace {

using vexa::test::ScriptedHttpServer;
using vexa::test::ScriptedReply;

std::string HostHeader(const ScriptedHttpServer& server) {
    return "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
}

std::string FixedHeaders() {
    return std::string(
               "Accept: */*\r\nAccept-Language: zh-CN\r\nAccept-Encoding: gzip, deflate\r\n") +
           "User-Agent: " + CHttpEasy::kDefaultUserAgent + "\r\nConnection: keep-alive\r\n\r\n";
}

std::string ReadAll(CHttpEasy& http) {
    std::string body;
    char buffer[4096];
    for (int got; (got = http.Read(buffer, sizeof(buffer))) != 0;) {
        if (got < 0) {
            return body + "<error>";
        }
        body.append(buffer, static_cast<size_t>(got));
    }
    return body;
}

TEST(HttpEasyRequest, RangeOnlyWhenForcedOrPastTheStart) {
    ScriptedHttpServer server;
    server.Enqueue(ScriptedReply::Ok("0123456789"));
    server.Enqueue(
        ScriptedReply::Status(206, "Partial", "Content-Range: bytes 0-9/1000", "0123456789"));
    server.Enqueue(
        ScriptedReply::Status(206, "Partial", "Content-Range: bytes 100-109/1000", "abcdefghij"));

    CHttpEasy plain(server.Url("/a b.ts").c_str());
    ASSERT_EQ(plain.Open(nullptr), 1);
    EXPECT_FALSE(plain.IsSeekable());
    EXPECT_EQ(ReadAll(plain), "0123456789");
    plain.Close();

    CHttpEasy forced(server.Url("/v?x=1").c_str());
    forced.SetForceRange(true);
    ASSERT_EQ(forced.Open(nullptr), 1);
    EXPECT_TRUE(forced.IsSeekable());
    EXPECT_EQ(forced.GetSize(), 1000u);
    EXPECT_EQ(forced.Seek(100), 1);
    EXPECT_EQ(ReadAll(forced), "abcdefghij");
    EXPECT_EQ(forced.GetSize(), 1000u);
    forced.Close();

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].raw, "GET /a+b.ts HTTP/1.1\r\n" + HostHeader(server) + FixedHeaders());
    EXPECT_EQ(requests[1].raw, "GET /v?x=1 HTTP/1.1\r\n" + HostHeader(server) +
                                   "Range: bytes=0-\r\n" + FixedHeaders());
    EXPECT_EQ(requests[2].raw, "GET /v?x=1 HTTP/1.1\r\n" + HostHeader(server) +
                                   "Range: bytes=100-\r\n" + FixedHeaders());
}

TEST(HttpEasyRequest, OneCookieHeaderPerCookieAcrossARedirect) {
    ScriptedHttpServer server;
    server.Enqueue(ScriptedReply::Status(302, "Found",
                                         "Set-Cookie: sid=1; Path=/\r\n"
                                         "Set-Cookie: lang=zh; domain=127.0.0.1\r\n"
                                         "Set-Cookie: other=x; domain=other.example\r\n"
                                         "Location: /second"));
    server.Enqueue(ScriptedReply::Status(302, "Found",
                                         "Set-Cookie: sid=2; Path=/\r\n"
                                         "Set-Cookie: lang=en; domain=127.0.0.1\r\n"
                                         "Location: " +
                                             server.Url("/third")));
    server.Enqueue(ScriptedReply::Ok("done"));

    CHttpEasy http(server.Url("/first").c_str());
    ASSERT_EQ(http.Open(nullptr), 1);
    EXPECT_EQ(ReadAll(http), "done");
    EXPECT_EQ(std::string(http.GetEffectiveUrl()), server.Url("/third"));
    http.Close();

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].Headers("Cookie"), std::vector<std::string>{});
    EXPECT_EQ(requests[1].raw, "GET /second HTTP/1.1\r\n" + HostHeader(server) +
                                   "Cookie: sid=1\r\nCookie: lang=zh\r\n" + FixedHeaders());
    // Later values replace earlier ones of the same name; the order of arrival stays.
    EXPECT_EQ(requests[2].Headers("Cookie"), (std::vector<std::string>{"sid=2", "lang=en"}));

    server.Enqueue(ScriptedReply::Status(302, "Found", "Set-Cookie: sid=3\r\nLocation: /next"));
    server.Enqueue(ScriptedReply::Ok("done"));
    CHttpEasy without(server.Url("/first").c_str());
    without.SetUseCookies(false);
    ASSERT_EQ(without.Open(nullptr), 1);
    without.Close();
    ASSERT_TRUE(server.WaitForRequests(5));
    EXPECT_EQ(server.Requests()[4].Headers("Cookie"), std::vector<std::string>{});
}

TEST(HttpEasyAuth, BasicFromTheUrl) {
    ScriptedHttpServer server;
    server.Enqueue(ScriptedReply::Ok("secret"));
    const std::string url =
        "http://Aladdin:open%20sesame@127.0.0.1:" + std::to_string(server.port()) + "/private";
    CHttpEasy http(url.c_str());
    ASSERT_EQ(http.Open(nullptr), 1);
    http.Close();
    EXPECT_EQ(server.Requests().at(0).raw,
              "GET /private HTTP/1.1\r\n" + HostHeader(server) +
                  "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n" + FixedHeaders());
}

// The parameters of a Digest Authorization value, for checking it like a server would.
std::string Parameter(const std::string& value, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const size_t at = value.find(key);
    if (at == std::string::npos) {
        return "<absent>";
    }
    const size_t start = at + key.size();
    return value.substr(start, value.find('"', start) - start);
}

TEST(HttpEasyAuth, DigestRetriesOnceWithTheRightResponse) {
    const std::string challenge =
        "WWW-Authenticate: Digest realm=\"vexa\", nonce=\"nonce-1\", opaque=\"op\", "
        "qop=\"auth,auth-int\", algorithm=%s";
    for (const std::string algorithm : {"MD5", "MD5-sess"}) {
        SCOPED_TRACE(algorithm);
        ScriptedHttpServer server;
        char header[512];
        std::snprintf(header, sizeof(header), challenge.c_str(), algorithm.c_str());
        server.Enqueue(ScriptedReply::Status(401, "Unauthorized", header));
        server.Enqueue(ScriptedReply::Ok("welcome"));
        const std::string url =
            "http://user:pa%3Ass@127.0.0.1:" + std::to_string(server.port()) + "/area/file?q=1";
        CHttpEasy http(url.c_str());
        ASSERT_EQ(http.Open(nullptr), 1);
        EXPECT_EQ(http.GetStatusCode(), 200);
        EXPECT_EQ(ReadAll(http), "welcome");
        http.Close();

        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].Header("Authorization"), "Basic " + Base64Encode("user:pa:ss"));
        const std::string digest = requests[1].Header("Authorization");
        const std::string cnonce = Parameter(digest, "cnonce");
        ASSERT_EQ(cnonce.size(), 32u) << digest;
        std::string ha1 = Md5Hex("user:vexa:pa:ss");
        if (algorithm == "MD5-sess") {
            ha1 = Md5Hex(ha1 + ":nonce-1:" + cnonce);
        }
        const std::string expected_response =
            Md5Hex(ha1 + ":nonce-1:00000001:" + cnonce + ":auth:" + Md5Hex("GET:/area/file?q=1"));
        EXPECT_EQ(digest,
                  "Digest username=\"user\", realm=\"vexa\", nonce=\"nonce-1\", "
                  "uri=\"/area/file?q=1\", response=\"" +
                      expected_response + "\", algorithm=\"" + algorithm + "\", cnonce=\"" +
                      cnonce +
                      "\", opaque=\"op\", qop=\"auth\", "
                      "nc=\"00000001\"");
    }
}

TEST(HttpEasyAuth, FailsWhenTheRetryIsRefusedOrThereAreNoCredentials) {
    const std::string challenge = "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", qop=\"auth\"";
    ScriptedHttpServer server;
    for (int i = 0; i < 3; ++i) {
        server.Enqueue(ScriptedReply::Status(401, "Unauthorized", challenge));
    }
    const std::string with_password =
        "http://u:p@127.0.0.1:" + std::to_string(server.port()) + "/x";
    CHttpEasy refused(with_password.c_str());
    EXPECT_EQ(refused.Open(nullptr), 0);
    EXPECT_EQ(refused.GetStatusCode(), 401);
    CHttpEasy anonymous(server.Url("/x").c_str());
    EXPECT_EQ(anonymous.Open(nullptr), 0);
    EXPECT_EQ(server.Requests().size(), 3u) << "one retry, and none without credentials";
}

TEST(HttpEasyFaults, RefusedAndBrokenHeadsFailTheOpen) {
    struct Case {
        const char* name;
        std::string reply;
        int open;
        int status;
    } cases[] = {
        {"bad status line", "HTTP/1.1 OK\r\nContent-Length: 0\r\n\r\n", 0, 0},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n", 0, 0},
        {"malformed header", "HTTP/1.1 200 OK\r\nContent-Length 5\r\n\r\nhello", 0, 200},
        {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", 0, 404},
        {"416",
         "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */10\r\n"
         "Content-Length: 0\r\n\r\n",
         1, 416},
    };
    ScriptedHttpServer server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedReply reply;
        reply.bytes = c.reply;
        server.Enqueue(reply);
        CHttpEasy http(server.Url("/f").c_str());
        http.SetForceRange(true);
        EXPECT_EQ(http.Open(nullptr), c.open);
        EXPECT_EQ(http.GetStatusCode(), c.status);
        if (c.open == 1) {
            EXPECT_FALSE(http.IsSeekable());
            EXPECT_EQ(ReadAll(http), "");
        }
        http.Close();
    }
}

TEST(HttpEasyFaults, ACutMidBodyIsAnErrorNotAnEnd) {
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "with length");
        ScriptedHttpServer server;
        ScriptedReply reply;
        reply.bytes = chunked ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                "a\r\n0123456789\r\na\r\n0123456789\r\n0\r\n\r\n"
                              : "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n01234567890123456789";
        reply.cut_after = reply.bytes.find("\r\n\r\n") + 4 + 12;
        server.Enqueue(reply);
        CHttpEasy http(server.Url("/cut").c_str());
        ASSERT_EQ(http.Open(nullptr), 1);
        const std::string body = ReadAll(http);
        EXPECT_TRUE(body.ends_with("<error>")) << body;
        EXPECT_TRUE(http.HasError());
        http.Close();
    }
}

TEST(HttpEasyFaults, InterruptEndsAStalledRead) {
    ScriptedHttpServer server;
    ScriptedReply reply;
    reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\nfirst part";
    reply.stall_after = reply.bytes.size();
    reply.bytes += "never sent";
    server.Enqueue(reply);
    CHttpEasy http(server.Url("/stall").c_str());
    ASSERT_EQ(http.Open(nullptr), 1);

    auto reader = std::async(std::launch::async, [&http] { return ReadAll(http); });
    // The reader has its bytes and waits on the silent socket; nothing but Interrupt ends it.
    ASSERT_EQ(reader.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    http.Interrupt();
    EXPECT_EQ(reader.get(), "first part<error>");
    EXPECT_TRUE(http.HasError());
    http.Close();
    http.Interrupt();  // after Close it does nothing
}

TEST(HttpEasyFaults, InterruptBeforeAWaitEndsItAtOnce) {
    ScriptedHttpServer server;
    ScriptedReply reply;
    reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";
    reply.stall_after = reply.bytes.size();
    reply.bytes += "never";
    server.Enqueue(reply);
    CHttpEasy http(server.Url("/stall").c_str());
    ASSERT_EQ(http.Open(nullptr), 1);
    http.Interrupt();
    char byte;
    EXPECT_EQ(http.Read(&byte, 1), -1);
    http.Close();
    // The next open starts afresh.
    server.Enqueue(ScriptedReply::Ok("again"));
    ASSERT_EQ(http.Open(nullptr), 1);
    EXPECT_EQ(ReadAll(http), "again");
    http.Close();
}

// A server that stops talking fails the request after the I/O time-out instead of holding the
// thread until it closes; a head trickled slowly enough to keep each read alive fails too.
TEST(HttpEasyFaults, SilentAndTricklingServersFailAfterTheIoTimeout) {
    ScriptedReply silent;
    silent.bytes = "HTTP/1.1 200 OK\r\n\r\n";
    silent.stall_after = 0;
    ScriptedReply endless_head;
    endless_head.bytes = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 150; ++i) {
        endless_head.bytes += "X-Pad: " + std::to_string(i) + "\r\n";
    }
    endless_head.bytes += "\r\n";
    endless_head.bytes_per_second = 200;
    ScriptedReply silent_body;
    silent_body.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\nfirst part";
    silent_body.stall_after = silent_body.bytes.size();
    silent_body.bytes += "never sent";
    struct Case {
        const char* name;
        ScriptedReply reply;
        bool opens;
        std::string body;
    } cases[] = {
        {"accepts and never answers", silent, false, ""},
        {"head one slow line after another", endless_head, false, ""},
        {"body stops half way", silent_body, true, "first part<error>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server;
        server.Enqueue(c.reply);
        CHttpEasy http(server.Url("/silent").c_str());
        http.SetIoTimeout(300);
        // Without a time-out these would wait until the server went away; the bound only
        // catches that hang.
        auto run = std::async(std::launch::async, [&http] {
            return http.Open(nullptr) == 1 ? ReadAll(http) : std::string("<no open>");
        });
        ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_EQ(run.get(), c.opens ? c.body : "<no open>");
        EXPECT_EQ(http.GetError(), c.opens ? HttpError::kNone : HttpError::kTimedOut);
        http.Close();
    }
}

TEST(HttpEasyConnect, NoListenerFailsTheOpen) {
    uint16_t port;
    {
        ScriptedHttpServer gone;
        port = gone.port();
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    CHttpEasy http(url.c_str());
    EXPECT_EQ(http.Open(nullptr), 0);
    EXPECT_EQ(http.GetStatusCode(), 0);
    EXPECT_EQ(http.Read(nullptr, 0), -1);
}

}  // namespace

namespace {

// Downloads the body at `url` with a client of its own, as each segment of a playlist is.
std::string Download(const std::string& url) {
    CHttpEasy http(url.c_str());
    if (http.Open(nullptr) != 1) {
        return "<no open>";
    }
    std::string body = ReadAll(http);
    http.Close();
    return body;
}

}  // namespace

// One download after another from one server share its connection when the server keeps it
// open; one that closed it meanwhile (without saying so) costs a new connection, not a failure.
TEST(HttpEasyConnect, ConsecutiveDownloadsReuseAKeptConnection) {
    ScriptedHttpServer server;
    server.Enqueue(ScriptedReply::KeepAliveOk("first"));
    server.Enqueue(ScriptedReply::KeepAliveOk("second"));
    ScriptedReply closing = ScriptedReply::KeepAliveOk("third");
    closing.close_after = true;
    server.Enqueue(closing);
    server.Enqueue(ScriptedReply::KeepAliveOk("fourth"));

    EXPECT_EQ(Download(server.Url("/seg0.ts")), "first");
    EXPECT_EQ(Download(server.Url("/seg1.ts")), "second");
    EXPECT_EQ(Download(server.Url("/seg2.ts")), "third");
    EXPECT_EQ(server.connections_accepted(), 1u);
    EXPECT_EQ(Download(server.Url("/seg3.ts")), "fourth");
    EXPECT_EQ(server.connections_accepted(), 2u);
    ASSERT_EQ(server.Requests().size(), 4u);
    EXPECT_EQ(server.Requests()[3].target, "/seg3.ts");
}

// A body cut short, or one whose server says it closes, leaves nothing to reuse.
TEST(HttpEasyConnect, OnlyACompleteKeptResponseLeavesItsConnection) {
    ScriptedHttpServer server;
    server.Enqueue(ScriptedReply::Ok("closes"));
    server.Enqueue(ScriptedReply::KeepAliveOk("kept"));
    server.Enqueue(ScriptedReply::KeepAliveOk("next"));
    EXPECT_EQ(Download(server.Url("/a")), "closes");
    {
        CHttpEasy http(server.Url("/b").c_str());
        ASSERT_EQ(http.Open(nullptr), 1);
        char one = 0;
        EXPECT_EQ(http.Read(&one, 1), 1);  // closed before its end
        http.Close();
    }
    EXPECT_EQ(Download(server.Url("/c")), "next");
    EXPECT_EQ(server.connections_accepted(), 3u);
}
