/*
 * Tests examineRedirect, which sorts a navigation address using the expected redirect, the service
 * address and the expected state. Other pages and other ports are kNotRedirect. The redirect with
 * a code or an error and the matching state is kCode or kError. The redirect with neither a code
 * nor an error is kNeither. A code or an error with a missing or wrong state is kForged. The
 * result also carries the decoded code and the error fields.
 */
#include "social/redirect_examination.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

constexpr const char* kRedirect = "http://127.0.0.1:8080/";
constexpr const char* kService = "https://blog.example";
constexpr const char* kState = "5f2a";

TEST(ExamineRedirect, TellsCodeErrorNeitherForgedAndOrdinaryPagesApart) {
    struct Case {
        std::string url;
        RedirectKind kind;
    };
    // A redirect written after the service's own path still counts as the redirect. A "state" that
    // is only part of a longer name such as "xstate" does not count as the state.
    const Case cases[] = {
        {"https://blog.example/2/oauth2/authorize?client_id=1", RedirectKind::kNotRedirect},
        {"http://127.0.0.1:9090/?code=abc&state=5f2a", RedirectKind::kNotRedirect},
        {"http://127.0.0.1:8080/?code=abc&state=5f2a", RedirectKind::kCode},
        {"https://blog.example/2/oauth2/http://127.0.0.1:8080/?code=abc&state=5f2a",
         RedirectKind::kCode},
        {"http://127.0.0.1:8080/?error=access_denied&error_code=21330&state=5f2a",
         RedirectKind::kError},
        {"http://127.0.0.1:8080/?state=5f2a", RedirectKind::kNeither},
        {"http://127.0.0.1:8080/", RedirectKind::kNeither},
        {"http://127.0.0.1:8080/?code=abc", RedirectKind::kForged},
        {"http://127.0.0.1:8080/?code=abc&state=5f2b", RedirectKind::kForged},
        {"http://127.0.0.1:8080/?code=abc&xstate=5f2a", RedirectKind::kForged},
        {"http://127.0.0.1:8080/?error_code=21330", RedirectKind::kForged},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(examineRedirect(c.url, kRedirect, kService, kState).kind, c.kind) << c.url;
    }
}

TEST(ExamineRedirect, HandsOverTheCodeAndTheServiceErrorInformation) {
    auto code = examineRedirect("http://127.0.0.1:8080/?code=a%2Fb&state=5f2a", kRedirect, kService,
                                kState);
    EXPECT_EQ(code.code, "a/b");

    auto error = examineRedirect(
        "http://127.0.0.1:8080/?error=access_denied&error_code=21330&error_description=no%20way"
        "&error_uri=%2F2%2Foauth2%2Fauthorize&state=5f2a",
        kRedirect, kService, kState);
    ASSERT_EQ(error.kind, RedirectKind::kError);
    // Every error field is percent-decoded and handed over as a string, error_code included.
    EXPECT_EQ(error.errorInfo, (nlohmann::json{{"error", "access_denied"},
                                               {"error_code", "21330"},
                                               {"error_description", "no way"},
                                               {"error_uri", "/2/oauth2/authorize"}}));
}

// With an empty expected state, even a redirect that carries an empty state is treated as forged.
TEST(ExamineRedirect, WithoutAnExpectedStateNothingIsAccepted) {
    EXPECT_EQ(
        examineRedirect("http://127.0.0.1:8080/?code=abc&state=", kRedirect, kService, "").kind,
        RedirectKind::kForged);
}

}  // namespace
}  // namespace vexa
