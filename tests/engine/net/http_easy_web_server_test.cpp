// CHttpEasy against real servers: what lighttpd and nginx actually send for ranges, gzip,
// redirects, Digest authentication, cookies, HTTPS and large downloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "engine/net/http_easy.h"
#include "engine/net/tls_transport.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_server_fixture.h"

namespace {

using vexa::test::ReadWholeFile;
using vexa::test::ScriptedHttpServer;
using vexa::test::ScriptedReply;
using vexa::test::TempDir;
using vexa::test::WebRedirect;
using vexa::test::WebServerFixture;
using vexa::test::WebServerKind;
using vexa::test::WebServerOptions;
using vexa::test::WebServerTls;

std::string PatternedBytes(size_t n) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    }
    return bytes;
}

std::string ReadAll(CHttpEasy& http) {
    std::string body;
    std::vector<char> buffer(65536);
    for (int got; (got = http.Read(buffer.data(), static_cast<int>(buffer.size()))) != 0;) {
        if (got < 0) {
            return body + "<error>";
        }
        body.append(buffer.data(), static_cast<size_t>(got));
    }
    return body;
}

class HttpEasyWebServer : public ::testing::TestWithParam<WebServerKind> {
protected:
    WebServerOptions Options() const {
        WebServerOptions options;
        options.kind = GetParam();
        return options;
    }
};

INSTANTIATE_TEST_SUITE_P(Servers, HttpEasyWebServer,
                         ::testing::Values(WebServerKind::kLighttpd, WebServerKind::kNginx),
                         [](const auto& server_kind) {
                             return server_kind.param == WebServerKind::kLighttpd ? "lighttpd"
                                                                                  : "nginx";
                         });

TEST_P(HttpEasyWebServer, WholeBodiesRangesAndSeeks) {
    WebServerFixture server(Options());
    const std::string file = PatternedBytes(200000);
    server.WriteFile("media/seg.ts", file);

    CHttpEasy whole(server.Url("/media/seg.ts").c_str());
    ASSERT_EQ(whole.Open(nullptr), 1);
    EXPECT_EQ(whole.GetStatusCode(), 200);
    EXPECT_FALSE(whole.IsSeekable());
    EXPECT_EQ(whole.GetSize(), file.size());
    EXPECT_EQ(ReadAll(whole), file);
    whole.Close();

    CHttpEasy ranged(server.Url("/media/seg.ts").c_str());
    ranged.SetForceRange(true);
    ASSERT_EQ(ranged.Open(nullptr), 1);
    EXPECT_EQ(ranged.GetStatusCode(), 206);
    EXPECT_TRUE(ranged.IsSeekable());
    EXPECT_EQ(ranged.GetSize(), file.size());
    char head[1000];
    ASSERT_GT(ranged.Read(head, sizeof(head)), 0);
    EXPECT_EQ(ranged.Seek(150001), 1);
    EXPECT_EQ(ReadAll(ranged), file.substr(150001));
    EXPECT_EQ(ranged.Seek(file.size() + 10), 1);
    EXPECT_EQ(ranged.Read(head, sizeof(head)), 0);
    EXPECT_FALSE(ranged.HasError());
    ranged.Close();

    auto log = server.AccessLog(4);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "\"GET /media/seg.ts HTTP/1.1\" 200 200000 \"-\"");
    // The request left half-read is logged when the server notices, which may be after the
    // next one (the connection it came over was kept from the first).
    const auto cut = std::find_if(log.begin() + 1, log.end(), [](const std::string& line) {
        return line.ends_with("\"bytes=0-\"");
    });
    ASSERT_NE(cut, log.end());
    EXPECT_EQ(cut->substr(0, 32), "\"GET /media/seg.ts HTTP/1.1\" 206");
    log.erase(cut);
    EXPECT_EQ(log[1], "\"GET /media/seg.ts HTTP/1.1\" 206 49999 \"bytes=150001-\"");
    EXPECT_EQ(log[2], "\"GET /media/seg.ts HTTP/1.1\" 206 1 \"bytes=199999-\"");
}

TEST_P(HttpEasyWebServer, GzipBodiesAreDecoded) {
    WebServerOptions options = Options();
    options.gzip = true;
    WebServerFixture server(options);
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        text += "line " + std::to_string(i) + " of a text that compresses well\n";
    }
    server.WriteFile("list.txt", text);

    CHttpEasy http(server.Url("/list.txt").c_str());
    ASSERT_EQ(http.Open(nullptr), 1);
    if (GetParam() == WebServerKind::kNginx) {
        EXPECT_EQ(http.GetSize(), 0u) << "nginx sends it chunked";
    } else {
        EXPECT_GT(http.GetSize(), 0u);
        EXPECT_LT(http.GetSize(), text.size() / 4) << "the size is the encoded one";
    }
    EXPECT_EQ(ReadAll(http), text);
    EXPECT_FALSE(http.HasError());
    http.Close();
}

TEST_P(HttpEasyWebServer, RedirectsWithRelativeAndAbsoluteLocations) {
    WebServerOptions options = Options();
    options.redirects = {WebRedirect{"/relative", "/target.bin", false, 302},
                         WebRedirect{"/absolute", "/target.bin", true, 302}};
    WebServerFixture server(options);
    const std::string file = PatternedBytes(5000);
    server.WriteFile("target.bin", file);
    for (const char* path : {"/relative", "/absolute"}) {
        SCOPED_TRACE(path);
        CHttpEasy http(server.Url(path).c_str());
        ASSERT_EQ(http.Open(nullptr), 1);
        EXPECT_EQ(http.GetStatusCode(), 200);
        EXPECT_EQ(std::string(http.GetEffectiveUrl()), server.Url("/target.bin"));
        EXPECT_EQ(ReadAll(http), file);
        http.Close();
    }
}

TEST_P(HttpEasyWebServer, DownloadToFileWithAndWithoutALimit) {
    WebServerFixture server(Options());
    const std::string file = PatternedBytes(3 * 1000 * 1000);
    server.WriteFile("big.bin", file);
    TempDir folder;
    const std::string path = folder.path() + "/big.bin";

    CHttpEasyGet limited(server.Url("/big.bin").c_str());
    EXPECT_EQ(limited.DownloadToFile(path.c_str(), 1048576), -1);
    EXPECT_FALSE(limited.reached_end());
    EXPECT_EQ(limited.size_at_open(), static_cast<int64_t>(file.size()));
    EXPECT_EQ(ReadWholeFile(path), file.substr(0, 1048576)) << "the file keeps what was written";

    CHttpEasyGet whole(server.Url("/big.bin").c_str());
    EXPECT_EQ(whole.DownloadToFile(path.c_str()), static_cast<int64_t>(file.size()));
    EXPECT_TRUE(whole.reached_end());
    EXPECT_TRUE(ReadWholeFile(path) == file);

    CHttpEasyGet missing(server.Url("/missing.bin").c_str());
    EXPECT_EQ(missing.DownloadToFile(path.c_str()), -1);
    EXPECT_EQ(missing.GetStatusCode(), 404);
}

TEST(HttpEasyLighttpd, DigestAuthentication) {
    WebServerOptions options;
    options.digest_prefix = "/private/";
    options.digest_user = "viewer";
    options.digest_password = "s3cret pass";
    WebServerFixture server(options);
    server.WriteFile("private/list.m3u8", "#EXTM3U\n");
    const std::string origin = "127.0.0.1:" + std::to_string(server.port());

    CHttpEasy good(("http://viewer:s3cret%20pass@" + origin + "/private/list.m3u8").c_str());
    ASSERT_EQ(good.Open(nullptr), 1);
    EXPECT_EQ(good.GetStatusCode(), 200);
    EXPECT_EQ(ReadAll(good), "#EXTM3U\n");
    good.Close();

    CHttpEasy wrong(("http://viewer:guess@" + origin + "/private/list.m3u8").c_str());
    EXPECT_EQ(wrong.Open(nullptr), 0);
    EXPECT_EQ(wrong.GetStatusCode(), 401);
    CHttpEasy anonymous(server.Url("/private/list.m3u8").c_str());
    EXPECT_EQ(anonymous.Open(nullptr), 0);

    const auto log = server.AccessLog(5);
    ASSERT_EQ(log.size(), 5u);
    EXPECT_TRUE(log[0].starts_with("\"GET /private/list.m3u8 HTTP/1.1\" 401")) << log[0];
    EXPECT_TRUE(log[1].starts_with("\"GET /private/list.m3u8 HTTP/1.1\" 200")) << log[1];
}

// nginx only: lighttpd's redirects do not carry the fixture's Set-Cookie header.
TEST(HttpEasyNginx, SetCookieComesBackAfterARedirect) {
    ScriptedHttpServer landing;
    landing.Enqueue(ScriptedReply::Ok("landed"));
    WebServerOptions options;
    options.kind = WebServerKind::kNginx;
    options.set_cookies = {"sid=31d4d96e407aad42; Path=/; HttpOnly"};
    options.redirects = {WebRedirect{"/go", landing.Url("/landing"), false, 302}};
    WebServerFixture server(options);

    CHttpEasy http(server.Url("/go").c_str());
    ASSERT_EQ(http.Open(nullptr), 1);
    EXPECT_EQ(ReadAll(http), "landed");
    http.Close();
    ASSERT_EQ(landing.Requests().size(), 1u);
    EXPECT_EQ(landing.Requests()[0].Headers("Cookie"),
              std::vector<std::string>{"sid=31d4d96e407aad42"});
}

class HttpEasyTls : public ::testing::Test {
protected:
    void TearDown() override { http_tls_set_extra_ca_file(nullptr); }

    static WebServerOptions Tls(WebServerTls tls) {
        WebServerOptions options;
        options.tls = tls;
        return options;
    }
};

TEST_F(HttpEasyTls, VerifiedFetchAndRefusedCertificates) {
    WebServerFixture server(Tls(WebServerTls::kMatching));
    const std::string file = PatternedBytes(300000);
    server.WriteFile("seg.ts", file);
    const std::string by_name = "https://localhost:" + std::to_string(server.port()) + "/seg.ts";

    CHttpEasy untrusted(server.Url("/seg.ts").c_str());
    EXPECT_EQ(untrusted.Open(nullptr), 0) << "a test CA is in no system store";

    http_tls_set_extra_ca_file(server.ca_certificate().c_str());
    for (const std::string& url : {server.Url("/seg.ts"), by_name}) {
        SCOPED_TRACE(url);
        CHttpEasy http(url.c_str());
        http.SetForceRange(true);
        ASSERT_EQ(http.Open(nullptr), 1);
        EXPECT_EQ(http.GetStatusCode(), 206);
        EXPECT_EQ(http.Seek(1000), 1);
        EXPECT_EQ(ReadAll(http), file.substr(1000));
        http.Close();
    }

    WebServerFixture impostor(Tls(WebServerTls::kMismatched));
    impostor.WriteFile("seg.ts", file);
    http_tls_set_extra_ca_file(impostor.ca_certificate().c_str());
    CHttpEasy refused(impostor.Url("/seg.ts").c_str());
    EXPECT_EQ(refused.Open(nullptr), 0) << "signed by a trusted CA, but for another host";
    EXPECT_EQ(impostor.AccessLog().size(), 0u);
}

TEST_F(HttpEasyTls, RedirectFromHttpToHttps) {
    WebServerFixture secure(Tls(WebServerTls::kMatching));
    secure.WriteFile("list.m3u8", "#EXTM3U\n#EXT-X-ENDLIST\n");
    http_tls_set_extra_ca_file(secure.ca_certificate().c_str());
    ScriptedHttpServer plain;
    plain.Enqueue(ScriptedReply::Status(302, "Found", "Location: " + secure.Url("/list.m3u8")));

    CHttpEasy http(plain.Url("/list.m3u8").c_str());
    ASSERT_EQ(http.Open(nullptr), 1);
    EXPECT_EQ(std::string(http.GetEffectiveUrl()), secure.Url("/list.m3u8"));
    EXPECT_EQ(ReadAll(http), "#EXTM3U\n#EXT-X-ENDLIST\n");
    http.Close();
}

TEST_F(HttpEasyTls, InterruptEndsATlsWait) {
    WebServerOptions options = Tls(WebServerTls::kMatching);
    options.kbytes_per_second = 8;
    WebServerFixture server(options);
    server.WriteFile("slow.bin", PatternedBytes(4 * 1000 * 1000));
    http_tls_set_extra_ca_file(server.ca_certificate().c_str());

    CHttpEasy http(server.Url("/slow.bin").c_str());
    ASSERT_EQ(http.Open(nullptr), 1);
    auto reader = std::async(std::launch::async, [&http] { return ReadAll(http); });
    // At 8 KiB/s the body would take minutes; only Interrupt ends the read this soon.
    ASSERT_EQ(reader.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    http.Interrupt();
    EXPECT_TRUE(reader.get().ends_with("<error>"));
    http.Close();
}

}  // namespace
