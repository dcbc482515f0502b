// The request the stream writes and its reading of response heads and bodies, over memory:
// every reply is stated byte for byte, and each is also fed one byte per read.
#include "engine/net/http_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <deque>

#include "engine/base/status.h"
#include "engine/net/memory_transport.h"

namespace {

constexpr const char* kFixedHeaders =
    "Accept: */*\r\nAccept-Language: zh-CN\r\nAccept-Encoding: gzip, deflate\r\n"
    "User-Agent: test-agent\r\nConnection: keep-alive\r\n\r\n";

// Hands out one scripted reply per connection and keeps what the client wrote.
class MemoryPeer {
public:
    explicit MemoryPeer(std::vector<std::string> replies, size_t max_read = SIZE_MAX)
        : replies_(replies.begin(), replies.end()), max_read_(max_read) {}

    HttpConnector Connector() {
        return [this](const UrlParts&, bool, Interrupter*) -> std::unique_ptr<HttpTransport> {
            if (replies_.empty()) {
                return nullptr;
            }
            auto transport = std::make_unique<Recording>(replies_.front(), max_read_, &requests);
            replies_.pop_front();
            return transport;
        };
    }

    std::vector<std::string> requests;

private:
    class Recording : public MemoryTransport {
    public:
        Recording(std::string_view input, size_t max_read, std::vector<std::string>* log)
            : MemoryTransport(input, max_read), log_(log) {
            log_->emplace_back();
        }
        bool WriteAll(const void* data, size_t length) override {
            log_->back().append(static_cast<const char*>(data), length);
            return true;
        }

    private:
        std::vector<std::string>* log_;
    };

    std::deque<std::string> replies_;
    size_t max_read_;
};

HttpStreamOptions Options(bool force_range = false) {
    HttpStreamOptions options;
    options.user_agent = "test-agent";
    options.force_range = force_range;
    return options;
}

// Reads the decoded body to its end in small steps; "<error>" when a read fails.
std::string ReadAll(HttpStream& stream) {
    std::string body;
    char buffer[7];
    for (;;) {
        const int got = stream.ReadDecoded(buffer, sizeof(buffer));
        if (got < 0) {
            return body + "<error>";
        }
        if (got == 0) {
            return body;
        }
        body.append(buffer, static_cast<size_t>(got));
    }
}

std::string Compress(std::string_view text, int window_bits) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY),
              Z_OK);
    std::string out(deflateBound(&z, text.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string Chunked(std::string_view body, size_t piece) {
    std::string out;
    for (size_t at = 0; at < body.size(); at += piece) {
        const std::string_view part = body.substr(at, piece);
        char size[32];
        std::snprintf(size, sizeof(size), "%zx\r\n", part.size());
        out += size + std::string(part) + "\r\n";
    }
    return out + "0\r\n\r\n";
}

TEST(HttpStreamRequest, WritesTheExactRequestHead) {
    struct Case {
        std::string url;
        bool force_range;
        std::string head;  // before the fixed headers
    } cases[] = {
        {"http://example.com/a b?x=1", false, "GET /a+b?x=1 HTTP/1.1\r\nHost: example.com\r\n"},
        {"http://example.com", false, "GET / HTTP/1.1\r\nHost: example.com\r\n"},
        {"http://example.com:8080/v", false, "GET /v HTTP/1.1\r\nHost: example.com:8080\r\n"},
        {"http://[::1]/v", false, "GET /v HTTP/1.1\r\nHost: [::1]\r\n"},
        // Only port 80 goes without its number, whatever the scheme.
        {"https://example.com/v", false, "GET /v HTTP/1.1\r\nHost: example.com:443\r\n"},
        {"http://example.com/v", true,
         "GET /v HTTP/1.1\r\nHost: example.com\r\nRange: bytes=0-\r\n"},
        {"http://Aladdin:open%20sesame@example.com/v", false,
         "GET /v HTTP/1.1\r\nHost: example.com\r\n"
         "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        MemoryPeer peer({"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"});
        Interrupter interrupter;
        HttpStream stream(&interrupter, peer.Connector());
        EXPECT_EQ(stream.Open(c.url, Options(c.force_range)), 0);
        ASSERT_EQ(peer.requests.size(), 1u);
        EXPECT_EQ(peer.requests[0], c.head + kFixedHeaders);
    }
}

TEST(HttpStreamRequest, RefusesTextsThatWouldBreakTheRequestHead) {
    for (const char* url :
         {"http://h/a\r\nX-Injected: 1", "http://h\n/a", "http:///nohost", "/x"}) {
        MemoryPeer peer({"HTTP/1.1 200 OK\r\n\r\n"});
        Interrupter interrupter;
        HttpStream stream(&interrupter, peer.Connector());
        EXPECT_EQ(stream.Open(url, Options()), ENGINE_EGENERIC) << url;
        EXPECT_TRUE(peer.requests.empty()) << url;
    }
    MemoryPeer peer({"HTTP/1.1 200 OK\r\n\r\n"});
    Interrupter interrupter;
    HttpStream stream(&interrupter, peer.Connector());
    HttpStreamOptions options = Options();
    options.user_agent = "agent\r\nX-Injected: 1";
    EXPECT_EQ(stream.Open("http://h/a", options), ENGINE_EGENERIC);
    EXPECT_TRUE(peer.requests.empty());
}

struct ReplyCase {
    std::string name;
    std::string reply;
    bool opens;
    int status = 0;
    uint64_t size = 0;
    bool seekable = false;
    std::string body = {};  // what ReadAll gives, "<error>" marking a failed read
};

std::vector<ReplyCase> ReplyCases() {
    const std::string gzip_body = Compress(std::string(3000, 'g') + "end", 31);
    const std::string zlib_body = Compress("deflated text", 15);
    const std::string long_value(HttpStream::kMaxLineLength - 3, 'v');  // "X: " + value
    std::string many_headers, too_many_headers;
    for (size_t i = 0; i < HttpStream::kMaxHeaderLines; ++i) {
        many_headers += "X-N: " + std::to_string(i) + "\r\n";
    }
    too_many_headers = many_headers + "X-N: last\r\n";
    return {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true, 200, 5, false,
         "hello"},
        {"no length ends with the connection", "HTTP/1.0 200 OK\r\n\r\nuntil close", true, 200, 0,
         false, "until close"},
        {"cut before the announced length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello",
         true, 200, 10, false, "hello<error>"},
        {"bytes past the length are not body", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhello",
         true, 200, 2, false, "he"},
        {"range", "HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-4/1000\r\n\r\nhello", true, 206,
         1000, true, "hello"},
        {"range with unknown total",
         "HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-4/*\r\n\r\nhelloX", true, 206, 5, true,
         "hello"},
        {"one-byte range", "HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-0/1000\r\n\r\nhX", true,
         206, 1000, true, "h"},
        {"total below the end", "HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-4/3\r\n\r\nhelloX",
         true, 206, 5, true, "hello"},
        {"malformed range is ignored",
         "HTTP/1.1 206 Partial\r\nContent-Range: bytes 4-1/9\r\n\r\nab", true, 206, 0, true, "ab"},
        {"416",
         "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */1000\r\n"
         "Content-Length: 0\r\n\r\n",
         true, 416, 0, false, ""},
        {"ICY", "ICY 200 OK\r\nicy-name: radio\r\n\r\nmp3", true, 0, 0, false, "mp3"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         true, 200, 0, false, "hello"},
        {"chunk extension and upper-case size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nA;name=v\r\n0123456789\r\n0\r\n\r\n",
         true, 200, 0, false, "0123456789"},
        {"chunk size not hexadecimal",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", true, 200,
         0, false, "<error>"},
        {"negative chunk size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\nhello\r\n0\r\n\r\n", true, 200,
         0, false, "<error>"},
        {"chunk size past 64 bits",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000000\r\nx\r\n", true,
         200, 0, false, "<error>"},
        {"chunk longer than its size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhello\r\n0\r\n\r\n", true, 200,
         0, false, "hel<error>"},
        // The chunks frame the body; a length beside them says nothing (it used to cut the body
        // at 5 bytes and call it complete).
        {"chunked with a length too",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n" +
             Chunked("hello, the whole body", 4),
         true, 200, 0, false, "hello, the whole body"},
        {"chunked body cut", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", true,
         200, 0, false, "hel<error>"},
        {"gzip",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
             std::to_string(gzip_body.size()) + "\r\n\r\n" + gzip_body,
         true, 200, gzip_body.size(), false, std::string(3000, 'g') + "end"},
        {"gzip chunked",
         "HTTP/1.1 200 OK\r\nContent-Encoding: GZIP\r\nTransfer-Encoding: chunked\r\n\r\n" +
             Chunked(gzip_body, 10),
         true, 200, 0, false, std::string(3000, 'g') + "end"},
        {"deflate", "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\n\r\n" + zlib_body, true, 200,
         0, false, "deflated text"},
        {"gzip cut short",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" +
             gzip_body.substr(0, gzip_body.size() / 2),
         true, 200, 0, false, "<error>"},
        {"gzip that is not", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\nplain text", true,
         200, 0, false, "<error>"},
        {"identity is not compressed", "HTTP/1.1 200 OK\r\nContent-Encoding: identity\r\n\r\nplain",
         true, 200, 0, false, "plain"},
        {"longest header line", "HTTP/1.1 200 OK\r\nX: " + long_value + "\r\n\r\nok", true, 200, 0,
         false, "ok"},
        {"header line too long", "HTTP/1.1 200 OK\r\nX: " + long_value + "v\r\n\r\nok", false},
        {"most header lines", "HTTP/1.1 200 OK\r\n" + many_headers + "\r\nok", true, 200, 0, false,
         "ok"},
        {"too many header lines", "HTTP/1.1 200 OK\r\n" + too_many_headers + "\r\nok", false},
        {"header without colon", "HTTP/1.1 200 OK\r\nBroken header\r\n\r\n", false},
        {"head cut", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", false},
        {"bad length", "HTTP/1.1 200 OK\r\nContent-Length: five\r\n\r\nhello", false},
        {"length past 64 bits", "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551616\r\n\r\n",
         false},
        {"HTTP/2 status line", "HTTP/2 200\r\n\r\n", false},
        {"status not a number", "HTTP/1.1 2x0 OK\r\n\r\n", false},
        {"status line missing", "Content-Length: 0\r\n\r\n", false},
        {"nothing at all", "", false},
        {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false},
        {"500", "HTTP/1.1 500 Oops\r\n\r\n", false},
        {"401 without credentials",
         "HTTP/1.1 401 No\r\nWWW-Authenticate: Basic realm=\"r\"\r\n\r\n", false},
        {"server marked unusable", "HTTP/1.1 200 OK\r\nPragma: features\r\n\r\n", false},
        {"other pragma", "HTTP/1.1 200 OK\r\nPragma: no-cache\r\n\r\nx", true, 200, 0, false, "x"},
        {"redirect without location", "HTTP/1.1 302 Found\r\nContent-Length: 1\r\n\r\nr", true, 302,
         1, false, "r"},
    };
}

TEST(HttpStreamResponse, ReadsHeadsAndBodiesAsTheServerMeantThem) {
    for (const size_t max_read : {SIZE_MAX, size_t{1}}) {
        for (const ReplyCase& c : ReplyCases()) {
            SCOPED_TRACE(c.name + (max_read == 1 ? " (byte by byte)" : ""));
            MemoryPeer peer({c.reply}, max_read);
            Interrupter interrupter;
            HttpStream stream(&interrupter, peer.Connector());
            const int opened = stream.Open("http://h/p", Options());
            ASSERT_EQ(opened, c.opens ? 0 : ENGINE_EGENERIC);
            if (!c.opens) {
                continue;
            }
            EXPECT_EQ(stream.status_code(), c.status);
            EXPECT_EQ(stream.size(), c.size);
            EXPECT_EQ(stream.seekable(), c.seekable);
            EXPECT_EQ(ReadAll(stream), c.body);
            EXPECT_EQ(stream.has_error(), c.body.ends_with("<error>"));
            EXPECT_EQ(stream.ReadDecoded(nullptr, 0), c.body.ends_with("<error>") ? -1 : 0)
                << "the end or the failure stays";
        }
    }
}

TEST(HttpStreamResponse, ACompressedBodyInflatingPastTheLimitFails) {
    const std::string text(300000, 'z');
    const std::string gzip_body = Compress(text, 31);
    for (const uint64_t limit : {uint64_t{100000}, uint64_t{300000}}) {
        SCOPED_TRACE(limit);
        MemoryPeer peer({"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + gzip_body});
        Interrupter interrupter;
        HttpStream stream(&interrupter, peer.Connector());
        HttpStreamOptions options = Options();
        options.max_decoded_size = limit;
        ASSERT_EQ(stream.Open("http://h/p", options), 0);
        const std::string body = ReadAll(stream);
        if (limit < text.size()) {
            EXPECT_TRUE(body.ends_with("<error>"));
            EXPECT_LE(body.size(), limit + 7 + 7);
        } else {
            EXPECT_EQ(body, text);
        }
    }
}

TEST(HttpStreamResponse, AnEmptyRangedBodyClosesAfterTheHead) {
    MemoryPeer peer(
        {"HTTP/1.1 200 OK\r\n\r\n", "HTTP/1.1 206 Partial\r\nContent-Length: 0\r\n\r\nnever read"});
    Interrupter interrupter;
    HttpStream stream(&interrupter, peer.Connector());
    ASSERT_EQ(stream.Open("http://h/p", Options()), 0);
    ASSERT_EQ(stream.Seek(100), 0);
    EXPECT_FALSE(stream.connected());
    char byte;
    EXPECT_EQ(stream.Read(&byte, 1), 0);
    EXPECT_FALSE(stream.has_error());
}

TEST(HttpStreamRedirect, FollowsRelativeAndAbsoluteLocations) {
    struct Case {
        std::string url, location, next_request_line, next_host, effective;
    } cases[] = {
        {"http://h/a", "/b?c", "GET /b?c HTTP/1.1", "Host: h", "http://h/b?c"},
        {"http://h:8080/a", "/b", "GET /b HTTP/1.1", "Host: h:8080", "http://h:8080/b"},
        {"https://h/a", "/b", "GET /b HTTP/1.1", "Host: h:443", "https://h/b"},
        {"https://h:8443/a", "/b", "GET /b HTTP/1.1", "Host: h:8443", "https://h:8443/b"},
        {"http://h/a", "http://other:81/x", "GET /x HTTP/1.1", "Host: other:81",
         "http://other:81/x"},
        {"http://h/a", "https://secure/x", "GET /x HTTP/1.1", "Host: secure:443",
         "https://secure/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " -> " + c.location);
        MemoryPeer peer({"HTTP/1.1 302 Found\r\nLocation: " + c.location + "\r\n\r\n",
                         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"});
        Interrupter interrupter;
        HttpStream stream(&interrupter, peer.Connector());
        ASSERT_EQ(stream.Open(c.url, Options()), 0);
        ASSERT_EQ(peer.requests.size(), 2u);
        EXPECT_TRUE(
            peer.requests[1].starts_with(c.next_request_line + "\r\n" + c.next_host + "\r\n"))
            << peer.requests[1];
        EXPECT_EQ(stream.url(), c.effective);
        EXPECT_EQ(ReadAll(stream), "ok");
    }
}

TEST(HttpStreamRedirect, StopsAtTheLimitAndAtOtherSchemes) {
    const std::string hop = "HTTP/1.1 301 Moved\r\nLocation: /next\r\n\r\n";
    const std::string done = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
    struct Case {
        std::string name;
        std::vector<std::string> replies;
        int max_redirects;
        bool opens;
    } cases[] = {
        {"five hops", {hop, hop, hop, hop, hop, done}, 5, true},
        {"six hops", {hop, hop, hop, hop, hop, hop, done}, 5, false},
        {"no hops allowed", {hop, done}, 0, false},
        {"307 and 303 redirect too",
         {"HTTP/1.1 307 T\r\nLocation: /x\r\n\r\n", "HTTP/1.1 303 S\r\nLocation: /y\r\n\r\n", done},
         5,
         true},
        {"another scheme", {"HTTP/1.1 302 Found\r\nLocation: ftp://h/x\r\n\r\n", done}, 5, false},
        {"a relative path", {"HTTP/1.1 302 Found\r\nLocation: next.html\r\n\r\n", done}, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPeer peer(c.replies);
        Interrupter interrupter;
        HttpStream stream(&interrupter, peer.Connector());
        HttpStreamOptions options = Options();
        options.max_redirects = c.max_redirects;
        EXPECT_EQ(stream.Open("http://h/start", options), c.opens ? 0 : ENGINE_EGENERIC);
    }
}

TEST(HttpStreamSeek, ReRequestsFromTheOffset) {
    MemoryPeer peer({"HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-9/10\r\n\r\n0123456789",
                     "HTTP/1.1 206 Partial\r\nContent-Range: bytes 4-9/10\r\n\r\n456789",
                     "HTTP/1.1 206 Partial\r\nContent-Range: bytes 9-9/10\r\n\r\n9"});
    Interrupter interrupter;
    HttpStream stream(&interrupter, peer.Connector());
    ASSERT_EQ(stream.Open("http://h/f", Options()), 0);
    ASSERT_EQ(stream.Seek(4), 0);
    EXPECT_EQ(stream.position(), 4u);
    EXPECT_EQ(ReadAll(stream), "456789");
    // At or past the known size the stream fetches the last byte and sits at the end.
    ASSERT_EQ(stream.Seek(25), 0);
    char byte;
    EXPECT_EQ(stream.Read(&byte, 1), 0);
    EXPECT_FALSE(stream.has_error());
    ASSERT_EQ(peer.requests.size(), 3u);
    EXPECT_NE(peer.requests[1].find("\r\nRange: bytes=4-\r\n"), std::string::npos);
    EXPECT_NE(peer.requests[2].find("\r\nRange: bytes=9-\r\n"), std::string::npos);

    // A seek whose request fails leaves the stream at its end.
    EXPECT_EQ(stream.Seek(2), ENGINE_EGENERIC);
    EXPECT_EQ(stream.Read(&byte, 1), 0);
}

TEST(HttpStreamAuth, AFalseProofFromTheServerFailsTheOpen) {
    const std::string challenge =
        "HTTP/1.1 401 No\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"n\", "
        "qop=\"auth\"\r\n\r\n";
    MemoryPeer peer({challenge, "HTTP/1.1 200 OK\r\nAuthentication-Info: rspauth=\"" +
                                    std::string(32, '0') + "\"\r\n\r\nbody"});
    Interrupter interrupter;
    HttpStream stream(&interrupter, peer.Connector());
    EXPECT_EQ(stream.Open("http://u:p@h/x", Options()), ENGINE_EGENERIC);
    ASSERT_EQ(peer.requests.size(), 2u);
    EXPECT_NE(peer.requests[1].find("Authorization: Digest username=\"u\""), std::string::npos);
}

}  // namespace
