/*
 * Checks WebServerFixture against both lighttpd and nginx by running curl as a child process and
 * reading the headers, body and exit status it leaves behind, together with the fixture's access
 * log. A parameterized suite covers byte ranges, gzip, redirects with cookies, HTTPS trust and the
 * bandwidth limit on each server kind. Plain tests cover the features only one server offers, and
 * the option sets the constructor must refuse. Each test builds its own fixture and writes its
 * files under the document root with WriteFile before it sends any request to Url().
 */
#include "tests/support/web_server_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace vexa::test {
namespace {

struct CurlReply {
    ProcessResult process;
    std::string headers;  // every header block received, redirects included
    std::string body;
};

// Runs curl with the caller's arguments after its own, so the caller's URL comes last. -D sends
// every header block to one file and -o sends the body to another, both in a scratch folder, and
// the two files are read only after curl has exited.
CurlReply Curl(const std::vector<std::string>& arguments) {
    TempDir scratch("vexa-curl");
    std::vector<std::string> argv = {"curl",       "-sS",
                                     "--max-time", "60",
                                     "-D",         scratch.path() + "/headers",
                                     "-o",         scratch.path() + "/body"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    CurlReply reply{RunProcess(argv), "", ""};
    reply.headers = ReadWholeFile(scratch.path() + "/headers");
    reply.body = ReadWholeFile(scratch.path() + "/body");
    return reply;
}

// Each byte depends on its position, and the i/251 term shifts the step-7 pattern every 251 bytes,
// so a slice taken at a wrong offset does not match, even one 256 bytes away. For example, byte 0
// is 0, byte 1 is 7, and byte 256 is (1792 + 1) & 0xff = 1.
std::string PatternedBytes(size_t n) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    }
    return bytes;
}

// The parameter is the server kind; Options() starts each test from the defaults with only the
// kind set.
class WebServerFixtureTest : public ::testing::TestWithParam<WebServerKind> {
protected:
    WebServerOptions Options() const {
        WebServerOptions options;
        options.kind = GetParam();
        return options;
    }
};

TEST_P(WebServerFixtureTest, ServesByteRangesAndLogsThem) {
    WebServerFixture server(Options());
    const std::string file = PatternedBytes(1000);
    server.WriteFile("media/a.bin", file);
    // A range request on a URL with a query. With flv_start_offsets off, the server must ignore
    // "?start=5" when it picks the body bytes, yet keep it in the logged request line.
    CurlReply reply = Curl({"-r", "100-199", server.Url("/media/a.bin?start=5")});
    ASSERT_EQ(reply.process.exit_code, 0) << reply.process.err;
    EXPECT_TRUE(reply.headers.starts_with("HTTP/1.1 206")) << reply.headers;
    EXPECT_NE(reply.headers.find("Content-Range: bytes 100-199/1000"), std::string::npos);
    EXPECT_EQ(reply.body, file.substr(100, 100));
    // Waits for the single log line, because the server writes it only after it has answered.
    auto log = server.AccessLog(1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "\"GET /media/a.bin?start=5 HTTP/1.1\" 206 100 \"bytes=100-199\"");
}

TEST_P(WebServerFixtureTest, GzipsTextOnlyForClientsThatAcceptIt) {
    WebServerOptions options = Options();
    options.gzip = true;
    WebServerFixture server(options);
    std::string text;
    // Builds over 12 KB of repeated text lines, so gzip has a body worth compressing.
    for (int i = 0; i < 400; ++i) {
        text += "line " + std::to_string(i) + " of a playlist-like text\n";
    }
    server.WriteFile("list.txt", text);
    // --compressed makes curl ask for gzip and decode the reply, so the body still compares equal
    // to the plain text.
    CurlReply compressed = Curl({"--compressed", server.Url("/list.txt")});
    ASSERT_EQ(compressed.process.exit_code, 0) << compressed.process.err;
    EXPECT_NE(compressed.headers.find("Content-Encoding: gzip"), std::string::npos)
        << compressed.headers;
    EXPECT_EQ(compressed.body, text);
    if (GetParam() == WebServerKind::kNginx) {
        EXPECT_NE(compressed.headers.find("Transfer-Encoding: chunked"), std::string::npos);
    }
    // Without --compressed curl sends no Accept-Encoding, so the same file must come back
    // uncompressed.
    CurlReply plain = Curl({server.Url("/list.txt")});
    EXPECT_EQ(plain.headers.find("Content-Encoding"), std::string::npos);
    EXPECT_EQ(plain.body, text);
}

TEST_P(WebServerFixtureTest, RedirectsWithRelativeAndAbsoluteLocationsAndSetsCookies) {
    WebServerOptions options = Options();
    // A dot in the path must match itself, not any character behind a stray backslash.
    options.redirects = {{"/relative.m3u8", "/target.txt", false, 302},
                         {"/absolute", "/target.txt", true, 302}};
    options.set_cookies = {"session=abc; Path=/"};
    WebServerFixture server(options);
    server.WriteFile("target.txt", "arrived");
    // The absolute case expects the fixture's own origin, port included, in front of the target
    // path.
    struct {
        std::string path, location;
    } cases[] = {{"/relative.m3u8", "/target.txt"}, {"/absolute", server.Origin() + "/target.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CurlReply reply = Curl({server.Url(c.path)});
        EXPECT_TRUE(reply.headers.starts_with("HTTP/1.1 302")) << reply.headers;
        // The trailing "\r\n" turns this into an exact match of the Location value, so a longer
        // value fails.
        EXPECT_NE(reply.headers.find("Location: " + c.location + "\r\n"), std::string::npos)
            << reply.headers;
        // -L follows the redirect, and both kinds of redirect must end at the target file.
        CurlReply followed = Curl({"-L", server.Url(c.path)});
        EXPECT_EQ(followed.body, "arrived");
    }
    // The cookie is checked on an ordinary file reply, because set_cookies applies to every reply.
    CurlReply plain = Curl({server.Url("/target.txt")});
    EXPECT_NE(plain.headers.find("Set-Cookie: session=abc; Path=/\r\n"), std::string::npos)
        << plain.headers;
}

TEST_P(WebServerFixtureTest, HttpsVerifiesWithTheFixturesCaAndRejectsAnotherHost) {
    WebServerOptions options = Options();
    options.tls = WebServerTls::kMatching;
    WebServerFixture server(options);
    server.WriteFile("secret.txt", "over tls");
    // Url() switches to https once tls is on.
    EXPECT_TRUE(server.Url("/").starts_with("https://127.0.0.1:"));
    CurlReply trusted = Curl({"--cacert", server.ca_certificate(), server.Url("/secret.txt")});
    ASSERT_EQ(trusted.process.exit_code, 0) << trusted.process.err;
    EXPECT_EQ(trusted.body, "over tls");
    // Without the CA the chain cannot be verified (curl's exit code 60).
    EXPECT_EQ(Curl({server.Url("/secret.txt")}).process.exit_code, 60);

    // A second fixture makes its own certificates. Trusting its CA still fails with 60, because
    // its certificate names another host.
    options.tls = WebServerTls::kMismatched;
    WebServerFixture wrong_host(options);
    CurlReply mismatched = Curl({"--cacert", wrong_host.ca_certificate(), wrong_host.Url("/")});
    EXPECT_EQ(mismatched.process.exit_code, 60) << mismatched.process.err;
}

TEST_P(WebServerFixtureTest, BandwidthLimitSlowsTheTransfer) {
    WebServerOptions options = Options();
    options.kbytes_per_second = 64;
    WebServerFixture server(options);
    const std::string file = PatternedBytes(192 * 1024);
    server.WriteFile("big.bin", file);
    const auto start = std::chrono::steady_clock::now();
    CurlReply reply = Curl({server.Url("/big.bin")});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The body must still arrive whole; only the elapsed time shows the limit.
    EXPECT_EQ(reply.body, file);
    // ~3 s at the limit; only a loose lower bound, since a slow machine only makes it longer.
    EXPECT_GE(elapsed, std::chrono::milliseconds(1500));
}

// The name generator puts the server kind into each test name, for example "lighttpd".
INSTANTIATE_TEST_SUITE_P(BothServers, WebServerFixtureTest,
                         ::testing::Values(WebServerKind::kLighttpd, WebServerKind::kNginx),
                         [](const auto& param_info) {
                             return param_info.param == WebServerKind::kLighttpd ? "lighttpd"
                                                                                 : "nginx";
                         });

// Uses the default kind, lighttpd, because Digest authentication is lighttpd only. It also keeps
// the default realm "vexa", which the challenge must name.
TEST(WebServerFixture, LighttpdDigestAuthenticationAnswers401ThenAcceptsTheUser) {
    WebServerOptions options;
    options.digest_prefix = "/private/";
    options.digest_user = "alice";
    options.digest_password = "s3cret";
    WebServerFixture server(options);
    server.WriteFile("private/data.txt", "for alice");
    server.WriteFile("public.txt", "for all");

    CurlReply anonymous = Curl({server.Url("/private/data.txt")});
    EXPECT_TRUE(anonymous.headers.starts_with("HTTP/1.1 401")) << anonymous.headers;
    EXPECT_NE(anonymous.headers.find("WWW-Authenticate: Digest realm=\"vexa\""), std::string::npos)
        << anonymous.headers;
    CurlReply wrong = Curl({"--digest", "-u", "alice:wrong", server.Url("/private/data.txt")});
    // With --digest, curl first receives a 401 challenge and then retries, so the headers hold
    // several blocks. A wrong password must leave a 200 in none of them.
    EXPECT_EQ(wrong.headers.find("HTTP/1.1 200"), std::string::npos) << wrong.headers;
    CurlReply right = Curl({"--digest", "-u", "alice:s3cret", server.Url("/private/data.txt")});
    // find is used instead of starts_with, because the first header block is the 401 challenge.
    EXPECT_NE(right.headers.find("HTTP/1.1 200"), std::string::npos) << right.headers;
    EXPECT_EQ(right.body, "for alice");
    // Paths outside digest_prefix stay open to anyone.
    EXPECT_EQ(Curl({server.Url("/public.txt")}).body, "for all");
}

TEST(WebServerFixture, NginxAnswersAnFlvStartOffsetWithAHeaderAndTheRest) {
    WebServerOptions options;
    options.kind = WebServerKind::kNginx;
    options.flv_start_offsets = true;
    WebServerFixture server(options);
    const std::string file = PatternedBytes(5000);
    server.WriteFile("v/clip.flv", file);
    CurlReply reply = Curl({server.Url("/v/clip.flv?start=1234")});
    ASSERT_EQ(reply.process.exit_code, 0) << reply.process.err;
    // The 13 bytes expected in front of the file's tail. The length is given explicitly because
    // the literal contains NUL bytes.
    const std::string flv_header("FLV\x01\x05\0\0\0\x09\0\0\0\0", 13);
    EXPECT_EQ(reply.body, flv_header + file.substr(1234));
    // Without start, the file comes back unchanged.
    EXPECT_EQ(Curl({server.Url("/v/clip.flv")}).body, file);
}

// Two option sets ask one server for a feature only the other kind has, and the third asks for
// more than one cookie on lighttpd. The constructor must throw for each of them.
TEST(WebServerFixture, RefusesWhatTheChosenServerCannotDo) {
    WebServerOptions digest_on_nginx;
    digest_on_nginx.kind = WebServerKind::kNginx;
    digest_on_nginx.digest_prefix = "/private/";
    WebServerOptions flv_on_lighttpd;
    flv_on_lighttpd.flv_start_offsets = true;
    WebServerOptions cookies_on_lighttpd;
    cookies_on_lighttpd.set_cookies = {"a=1", "b=2"};
    for (const WebServerOptions& options :
         {digest_on_nginx, flv_on_lighttpd, cookies_on_lighttpd}) {
        EXPECT_THROW(WebServerFixture server(options), std::runtime_error);
    }
}

}  // namespace
}  // namespace vexa::test
