#include "tools/microblog-standin/microblog_standin.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/social/standin_server.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace vexa {
namespace {

using test::StandinServer;

// Walks the page and answers the code the service hands out for `redirect`.
std::string CodeFor(StandinServer& server, const std::string& redirect) {
    // Decide is handed the full authorize address and returns a location, and the code is looked
    // up in that location. The client id and redirect here must match the ones TokenRequest sends
    // later, because a different redirect_uri is refused as an invalid grant.
    std::string location = server.Decide(server.base() +
                                             "/2/oauth2/authorize?client_id=9130527461&"
                                             "response_type=code&redirect_uri=" +
                                             redirect + "&state=s",
                                         true);
    size_t at = location.find("code=");
    // The offset at + 5 skips the five characters of "code=", and exactly 32 characters are taken
    // after it. A location without a code yields an empty string instead of an error.
    return at == std::string::npos ? "" : location.substr(at + 5, 32);
}

class MicroblogStandinTest : public ::testing::Test {
protected:
    MicroblogStandinTest() {
        client_.set_ca_cert_path(server_.caFile());
        client_.enable_server_certificate_verification(true);
    }

    // The answer's "error_code", or 0 for a success.
    int Call(const std::string& method, const std::string& path, const httplib::Params& params) {
        // A GET sends the parameters in the query string, and a POST sends them as a form body.
        auto answer = method == "GET" ? client_.Get(path, params, httplib::Headers{})
                                      : client_.Post(path, params);
        if (!answer) {
            ADD_FAILURE() << "no answer from " << path;
            return -1;
        }
        last_ = nlohmann::json::parse(answer->body, nullptr, false);
        return last_.is_object() ? last_.value("error_code", 0) : -1;
    }

    // Builds a complete, correct exchange for a code. The refusal checks change one field of it at
    // a time.
    httplib::Params TokenRequest(const std::string& code) {
        return {{"client_id", "9130527461"},
                {"client_secret", "3ac64e25900e689020b9df3665ef6958"},
                {"grant_type", "authorization_code"},
                {"redirect_uri", "http://127.0.0.1:9/cb"},
                {"code", code}};
    }

    // server_ is declared before client_, so it is constructed first and base() is ready when
    // client_'s initializer runs.
    StandinServer server_;
    httplib::Client client_{server_.base()};
    // Holds the last parsed answer, so a test can read the token and uid after Call returns.
    nlohmann::json last_;
};

TEST_F(MicroblogStandinTest, TheTokenEndpointRefusesWhatItShould) {
    const std::string redirect = "http://127.0.0.1:9/cb";
    // httplib::Params is a multimap. The old value is erased first, because emplace alone would
    // add a second value for the key next to the original one.
    auto with = [this](const std::string& code, const char* key, const char* value) {
        httplib::Params params = TokenRequest(code);
        params.erase(key);
        params.emplace(key, value);
        return params;
    };
    // Each refusal case gets a fresh code from CodeFor, so no case depends on what an earlier
    // refused exchange did to a code.
    EXPECT_EQ(Call("POST", "/2/oauth2/access_token",
                   with(CodeFor(server_, redirect), "client_secret", "guess")),
              microblog::kErrorInvalidClient);
    EXPECT_EQ(Call("POST", "/2/oauth2/access_token",
                   with(CodeFor(server_, redirect), "grant_type", "password")),
              microblog::kErrorInvalidRequest);
    // A code the service never handed out is refused as an invalid grant.
    EXPECT_EQ(Call("POST", "/2/oauth2/access_token", TokenRequest("0123456789abcdef")),
              microblog::kErrorInvalidGrant);
    EXPECT_EQ(Call("POST", "/2/oauth2/access_token",
                   with(CodeFor(server_, redirect), "redirect_uri", "http://127.0.0.1:9/other")),
              microblog::kErrorInvalidGrant);

    // One code is exchanged successfully and then presented a second time, which must be refused.
    std::string code = CodeFor(server_, redirect);
    ASSERT_EQ(Call("POST", "/2/oauth2/access_token", TokenRequest(code)), 0) << last_.dump();
    EXPECT_EQ(last_.value("uid", ""), "1904178193");
    EXPECT_EQ(last_.value("remind_in", ""), "157679999");
    std::string token = last_.value("access_token", "");
    EXPECT_EQ(Call("POST", "/2/oauth2/access_token", TokenRequest(code)),
              microblog::kErrorInvalidGrant)
        << "a code is good for one token";

    // Three checks run in order: a missing token, then a token without a uid, then a uid the
    // service does not know.
    EXPECT_EQ(Call("GET", "/2/users/show.json", {{"uid", "1904178193"}}),
              microblog::kErrorInvalidAccessToken);
    EXPECT_EQ(Call("GET", "/2/users/show.json", {{"access_token", token}}),
              microblog::kErrorMissingParameter);
    EXPECT_EQ(Call("GET", "/2/users/show.json", {{"access_token", token}, {"uid", "5"}}),
              microblog::kErrorNoSuchUser);
    // Builds 140 copies of a character that takes 3 bytes in UTF-8. The text of 141 characters
    // (423 bytes) is refused and the text of 140 characters (420 bytes) is accepted.
    std::string longest;
    for (int i = 0; i < 140; ++i) {
        longest += "长";
    }
    EXPECT_EQ(Call("POST", "/2/statuses/update.json",
                   {{"access_token", token}, {"status", longest + "!"}}),
              microblog::kErrorTextTooLong);
    EXPECT_EQ(
        Call("POST", "/2/statuses/update.json", {{"access_token", token}, {"status", longest}}), 0);
    server_.standin().ExpireTokens();
    EXPECT_EQ(Call("POST", "/2/statuses/update.json", {{"access_token", token}, {"status", "x"}}),
              microblog::kErrorExpiredToken);
    EXPECT_EQ(server_.standin().Statuses().size(), 1u);
}

TEST_F(MicroblogStandinTest, TheAuthorizePageChecksTheClientAndEscapesWhatItEchoes) {
    // The state value is a percent-encoded quote, angle bracket and script tag. The page may echo
    // it only as HTML entities, never as a live tag.
    auto page = client_.Get(
        "/2/oauth2/authorize?client_id=9130527461&response_type=code&redirect_uri=http://"
        "127.0.0.1:9/cb&state=%22%3E%3Cscript%3E");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body.find("<script>"), std::string::npos);
    EXPECT_NE(page->body.find("&quot;&gt;&lt;script&gt;"), std::string::npos);

    // A wrong client id and a javascript: redirect are answered with JSON errors that Call can
    // read, not with a page.
    EXPECT_EQ(Call("GET", "/2/oauth2/authorize",
                   {{"client_id", "1"}, {"response_type", "code"}, {"redirect_uri", "http://h/"}}),
              microblog::kErrorInvalidClient);
    EXPECT_EQ(Call("GET", "/2/oauth2/authorize",
                   {{"client_id", "9130527461"},
                    {"response_type", "code"},
                    {"redirect_uri", "javascript:alert(1)"}}),
              microblog::kErrorInvalidRequest);
}

TEST(MicroblogStandinProgram, ServesHttpsWithTheGivenCertificate) {
    test::TempDir dir;
    test::TestCertificates certificates = test::MakeTestCertificates(dir.path());
    std::string log = dir.path() + "/standin.log";
    test::SpawnedProcess standin(
        {VEXA_MICROBLOG_STANDIN, "--cert", certificates.matching.certificate, "--key",
         certificates.matching.key},
        log);
    const std::string base = test::WaitForFirstLine(log, std::chrono::seconds(10)).value_or("");
    ASSERT_TRUE(base.starts_with("https://127.0.0.1:")) << base;
    // -w prints only the HTTP status to stdout and -o discards the body. --cacert makes curl check
    // that the given certificate is the one being served.
    auto fetched = test::RunProcess(
        {"curl", "-sS", "--cacert", certificates.ca_certificate, "-o", "/dev/null", "-w",
         "%{http_code}",
         base + "/2/oauth2/authorize?client_id=9130527461&response_type=code&redirect_uri=http://"
                "127.0.0.1:9/"});
    EXPECT_EQ(fetched.out, "200") << fetched.err;
    // Stop must report a clean exit status of 0.
    EXPECT_EQ(standin.Stop(), 0);

    // Started with "--port 1" and no certificate, the program must exit with status 2 instead of
    // serving.
    auto refused = test::RunProcess({VEXA_MICROBLOG_STANDIN, "--port", "1"});
    EXPECT_EQ(refused.exit_code, 2);
}

}  // namespace
}  // namespace vexa
