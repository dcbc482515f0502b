/*
 * Drives VexaPlumo's log-in flows end to end: the authorize page, single sign-on through a URL
 * opener and the token endpoint. TestPage stands in for the presenter, keeping the view and URL it
 * was given and quitting the loop when shown. A StandinServer's Decide plays the user on that
 * page, and the redirect it returns is fed back through examineNavigation. A ScriptedHttpServer
 * supplies exact token answers, and the tests then check the events seen by PlumoRecorder and the
 * stored credentials.
 */
#include "social/vexa_plumo.h"

#include <gtest/gtest.h>

#include "social/plumo_url.h"
#include "tests/social/plumo_test_loop.h"
#include "tests/social/standin_server.h"
#include "tests/support/scripted_http_server.h"

namespace vexa {
namespace {

using test::PlumoRecorder;
using test::RunLoop;
using test::StandinServer;
using test::Transport;
using Clock = VexaPlumo::Clock;

// The configured return address; a navigation to it that carries the log-in's state is the code
// the log-in waits for.
constexpr const char* kRedirect = "http://127.0.0.1:8080/";

// Stands in for the web view: remembers the page it was asked to show.
struct TestPage : AuthorizePagePresenter {
    explicit TestPage(LoopMainQueue& loop) : queue(loop) {}
    // Quitting the loop here lets StartLogIn's RunLoop return as soon as the page is shown.
    void present(VexaPlumoAuthorizeView& shown, const std::string& url) override {
        view = &shown;
        pageUrl = url;
        queue.quit();
    }
    // Clearing view lets tests see that the page was closed once a redirect was handled.
    void dismiss(VexaPlumoAuthorizeView&) override { view = nullptr; }
    void deleteCookies(const std::string& base) override { cookiesDeletedFor = base; }

    LoopMainQueue& queue;
    VexaPlumoAuthorizeView* view = nullptr;
    std::string pageUrl;
    std::string cookiesDeletedFor;
};

// An empty caFile is used with the plain-HTTP scripted servers, where no certificate is checked.
MicroblogConfig ConfigFor(const std::string& base, const std::string& caFile) {
    MicroblogConfig config;
    config.serviceBase = base;
    config.redirectUri = kRedirect;
    config.caFile = caFile;
    return config;
}

class VexaPlumoTest : public ::testing::Test {
protected:
    LoopMainQueue queue_;
    PlumoRecorder recorder_{queue_};
    TestPage page_{queue_};

    static void GiveCredentials(VexaPlumo& plumo, Clock::duration expiresIn) {
        plumo.setUserID("1");
        plumo.setAccessToken("t");
        // A negative expiresIn puts the expiration date in the past, giving stored but expired
        // credentials.
        plumo.setExpirationDate(Clock::now() + expiresIn);
    }

    // Starts a log-in and waits for its page.
    void StartLogIn(VexaPlumo& plumo) {
        plumo.setAuthorizePagePresenter(&page_);
        queue_.post([&plumo] { plumo.logIn(); });
        // A report that came outside the loop has left a quit behind; it ends the first run.
        for (int run = 0; run < 2 && page_.view == nullptr; ++run) {
            RunLoop(queue_);
        }
        ASSERT_NE(page_.view, nullptr);
    }
};

TEST_F(VexaPlumoTest, LogsInThroughTheAuthorizePageOverHttpsAndCallsTheApi) {
    StandinServer server;
    VexaPlumo plumo(ConfigFor(server.base(), server.caFile()), &recorder_, queue_);
    StartLogIn(plumo);
    const std::string& url = page_.pageUrl;
    EXPECT_TRUE(url.starts_with(server.base() + "/2/oauth2/authorize?")) << url;
    EXPECT_EQ(getParamValueFromUrl(url, "client_id"), "9130527461");
    EXPECT_EQ(getParamValueFromUrl(url, "response_type"), "code");
    EXPECT_EQ(getParamValueFromUrl(url, "redirect_uri"), kRedirect);
    EXPECT_EQ(getParamValueFromUrl(url, "display"), "mobile");
    auto state = getParamValueFromUrl(url, "state");
    ASSERT_TRUE(state);
    // The state is 32 characters long and is checked again when the browser returns.
    EXPECT_EQ(state->size(), 32u);
    // The page's cookies are deleted for the service base before the page is shown.
    EXPECT_EQ(page_.cookiesDeletedFor, server.base());

    std::string location = server.Decide(url, true);
    ASSERT_TRUE(location.starts_with(kRedirect)) << location;
    // The same code with another state is somebody else's redirect.
    std::string forged = location.substr(0, location.find("&state=")) + "&state=0123";
    EXPECT_EQ(page_.view->examineNavigation(forged), RedirectKind::kForged);
    VexaPlumoAuthorizeView* view = page_.view;
    EXPECT_EQ(view->examineNavigation(location), RedirectKind::kCode);
    // Handling the code closes the page at once; the token exchange then completes on the loop.
    EXPECT_EQ(page_.view, nullptr);
    RunLoop(queue_);
    ASSERT_EQ(recorder_.events, std::vector<std::string>{"logged in"});
    EXPECT_EQ(plumo.userID(), "1904178193");
    EXPECT_TRUE(plumo.accessToken().starts_with("2.00"));
    EXPECT_TRUE(plumo.refreshToken().starts_with("2.01"));
    EXPECT_TRUE(plumo.isAuthValid());
    // 24 * 365 * 4 hours is about four years, so the expiration must lie further ahead than that.
    EXPECT_GT(*plumo.expirationDate(), Clock::now() + std::chrono::hours(24 * 365 * 4));
    // Replaying the redirect once the log-in has ended changes nothing.
    EXPECT_EQ(view->examineNavigation(location), RedirectKind::kForged);
    // Only one token request was made, so the replayed code was never exchanged a second time.
    EXPECT_EQ(server.standin().TokenRequests(), 1u);

    auto user = plumo.requestWithURL("users/show.json", PlumoParams{{"uid", plumo.userID()}}, "GET",
                                     &recorder_);
    ASSERT_NE(user, nullptr);
    // The request counts as in flight until its answer is handled on the loop.
    EXPECT_EQ(plumo.requestsInFlight(), 1u);
    RunLoop(queue_);
    EXPECT_EQ(recorder_.result.value("screen_name", ""), "Vexa测试用户");
    EXPECT_EQ(plumo.requestsInFlight(), 0u);

    // The ampersand, percent sign and non-ASCII text must reach the service intact, which is why
    // the standin's stored statuses are compared byte for byte.
    plumo.requestWithURL("statuses/update.json", PlumoParams{{"status", std::string("看&听 100%")}},
                         "POST", &recorder_);
    RunLoop(queue_);
    EXPECT_EQ(recorder_.result.value("text", ""), "看&听 100%");
    EXPECT_EQ(server.standin().Statuses(),
              (std::vector<std::pair<std::string, std::string>>{{"1904178193", "看&听 100%"}}));
}

TEST_F(VexaPlumoTest, DenyingOnThePageOrClosingItIsACancel) {
    StandinServer server;
    VexaPlumo plumo(ConfigFor(server.base(), server.caFile()), &recorder_, queue_);
    StartLogIn(plumo);
    std::string location = server.Decide(page_.pageUrl, false);
    // Denying sends the browser back with error_code=21330, which the view reads as an error
    // return and reports as a cancel, not a failure.
    EXPECT_NE(location.find("error_code=21330"), std::string::npos) << location;
    EXPECT_EQ(page_.view->examineNavigation(location), RedirectKind::kError);
    EXPECT_EQ(recorder_.events, std::vector<std::string>{"cancelled"});
    EXPECT_FALSE(plumo.isLoggedIn());

    StartLogIn(plumo);
    // Closing the page without any redirect is reported the same way; neither cancel reaches the
    // token endpoint.
    page_.view->cancel();
    EXPECT_EQ(recorder_.events, (std::vector<std::string>{"cancelled", "cancelled"}));
    EXPECT_EQ(server.standin().TokenRequests(), 0u);
}

// A page that is not a web view of the app names where the browser comes back to; the page
// and the token request both name that address, or the service refuses the code.
TEST_F(VexaPlumoTest, APresenterWithARedirectOfItsOwnLogsInThroughIt) {
    struct OwnReturn : TestPage {
        using TestPage::TestPage;
        // The page and the token request must both carry this address instead of kRedirect.
        std::string redirectUriForLogIn() override { return "http://127.0.0.1:5/callback"; }
    } page(queue_);
    StandinServer server;
    VexaPlumo plumo(ConfigFor(server.base(), server.caFile()), &recorder_, queue_);
    plumo.setAuthorizePagePresenter(&page);
    queue_.post([&plumo] { plumo.logIn(); });
    RunLoop(queue_);
    ASSERT_NE(page.view, nullptr);
    EXPECT_EQ(getParamValueFromUrl(page.pageUrl, "redirect_uri"), "http://127.0.0.1:5/callback");
    const std::string location = server.Decide(page.pageUrl, true);
    ASSERT_TRUE(location.starts_with("http://127.0.0.1:5/callback?code=")) << location;
    EXPECT_EQ(page.view->examineNavigation(location), RedirectKind::kCode);
    RunLoop(queue_);
    EXPECT_EQ(recorder_.events, std::vector<std::string>{"logged in"});
    EXPECT_TRUE(plumo.isAuthValid());
}

// The app's "重新登录" button starts the log-in again from inside the failure report, while
// the page that reported it is still on the stack.
TEST_F(VexaPlumoTest, ALogInStartedFromInsideTheReportOfTheLastOneShowsANewPage) {
    struct Retrying : PlumoRecorder {
        using PlumoRecorder::PlumoRecorder;
        // Starting a new log-in from inside the cancel report, while the first page is still
        // handling its navigation.
        void vexaplumoLogInDidCancel(VexaPlumo& plumo) override {
            PlumoRecorder::vexaplumoLogInDidCancel(plumo);
            plumo.logIn();
        }
    };
    Retrying retrying(queue_);
    StandinServer server;
    VexaPlumo plumo(ConfigFor(server.base(), server.caFile()), &retrying, queue_);
    StartLogIn(plumo);
    VexaPlumoAuthorizeView* first = page_.view;
    const std::string firstPage = page_.pageUrl;
    EXPECT_EQ(first->examineNavigation(server.Decide(firstPage, false)), RedirectKind::kError);
    EXPECT_EQ(retrying.events, std::vector<std::string>{"cancelled"});
    ASSERT_NE(page_.view, nullptr);
    // The second page carries a fresh state, so the first page's return cannot complete it.
    EXPECT_NE(page_.pageUrl, firstPage) << "a new page with a new state";
    page_.view->examineNavigation(server.Decide(page_.pageUrl, true));
    // The cancel's quit came outside the loop and ends the first run.
    for (int run = 0; run < 2 && retrying.events.size() < 2; ++run) {
        RunLoop(queue_);
    }
    EXPECT_EQ(retrying.events, (std::vector<std::string>{"cancelled", "logged in"}));
}

// A remind_in of 0 from the service becomes kDistantFuture, so the credentials never count as
// expired.
TEST_F(VexaPlumoTest, RemindInZeroNeverExpires) {
    microblog::StandinSettings settings;
    settings.remind_in = 0;
    StandinServer server(Transport::kHttps, settings);
    VexaPlumo plumo(ConfigFor(server.base(), server.caFile()), &recorder_, queue_);
    StartLogIn(plumo);
    page_.view->examineNavigation(server.Decide(page_.pageUrl, true));
    RunLoop(queue_);
    ASSERT_EQ(recorder_.events, std::vector<std::string>{"logged in"});
    EXPECT_EQ(plumo.expirationDate(), VexaPlumo::kDistantFuture);
    EXPECT_TRUE(plumo.isAuthValid());
}

TEST_F(VexaPlumoTest, ValidStoredCredentialsSkipThePage) {
    VexaPlumo plumo(ConfigFor("https://127.0.0.1:1", ""), &recorder_, queue_);
    plumo.setAuthorizePagePresenter(&page_);
    GiveCredentials(plumo, std::chrono::hours(1));
    // No loop runs before the check, so valid credentials are reported synchronously and no page
    // is shown.
    plumo.logIn();
    EXPECT_EQ(recorder_.events, std::vector<std::string>{"logged in"});
    EXPECT_EQ(page_.pageUrl, "");
    EXPECT_EQ(plumo.accessToken(), "t");
}

TEST_F(VexaPlumoTest, AnExpiredTokenIsReportedToBothReceiversAndNoRequestIsMade) {
    VexaPlumo plumo(ConfigFor("https://127.0.0.1:1", ""), &recorder_, queue_);
    GiveCredentials(plumo, -std::chrono::seconds(1));
    // Being logged in only means credentials are stored; expiry is checked separately.
    EXPECT_TRUE(plumo.isLoggedIn());
    EXPECT_TRUE(plumo.isAuthorizeExpired());

    LoopMainQueue unused;
    PlumoRecorder caller(unused);
    // The call returns nullptr. The caller's recorder is bound to a queue that never runs, yet its
    // report arrives when queue_ runs, so both reports go through the client's own queue.
    EXPECT_EQ(plumo.requestWithURL("users/show.json", std::nullopt, "GET", &caller), nullptr);
    EXPECT_TRUE(recorder_.events.empty()) << "reported on the main loop, not inside the call";
    RunLoop(queue_);
    EXPECT_EQ(recorder_.events, std::vector<std::string>{"token invalid"});
    EXPECT_EQ(recorder_.error->code, 21315);
    EXPECT_EQ(recorder_.error->description, "Token expired");
    EXPECT_EQ(recorder_.error->domain, "VexaPlumoSDKErrorDomain");
    ASSERT_EQ(caller.events, std::vector<std::string>{"request failed"});
    EXPECT_TRUE(caller.failedWithoutRequest);
    EXPECT_EQ(caller.error->code, 21315);
}

TEST_F(VexaPlumoTest, AServerWithAMismatchedCertificateIsRefused) {
    StandinServer server(Transport::kHttpsMismatchedCertificate);
    VexaPlumo plumo(ConfigFor(server.base(), server.caFile()), &recorder_, queue_);
    GiveCredentials(plumo, std::chrono::hours(1));
    plumo.requestWithURL("users/show.json", std::nullopt, "GET", &recorder_);
    RunLoop(queue_);
    ASSERT_EQ(recorder_.events, std::vector<std::string>{"request failed"});
    EXPECT_EQ(recorder_.error->domain, kPlumoTransportErrorDomain);
    EXPECT_EQ(recorder_.error->code, 60) << recorder_.error->description;  // peer verification
}

// The token endpoint's answers, from a server that says exactly what the test wants.
TEST_F(VexaPlumoTest, BadTokenAnswersFailTheLogInClearly) {
    using test::ScriptedReply;
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::string event;
        int code;
    };
    // Five bytes short of the full answer, so the JSON cannot be complete.
    ScriptedReply cut = ScriptedReply::Ok(R"({"access_token":"x","uid":"1","remind_in":"9"})");
    cut.cut_after = cut.bytes.size() - 5;
    const Case cases[] = {
        {"no token", ScriptedReply::Ok(R"({"uid":"1","remind_in":"100"})"), "log-in failed", 203},
        {"no user", ScriptedReply::Ok(R"({"access_token":"x"})"), "log-in failed", 203},
        {"a list", ScriptedReply::Ok("[1]"), "log-in failed", 203},
        {"garbage", ScriptedReply::Ok("{{{"), "log-in failed", 200},
        {"refused",
         ScriptedReply::Status(400, "Bad Request", "",
                               R"({"error":"invalid_grant","error_code":21325,)"
                               R"("error_description":"used code"})"),
         "log-in failed", 21325},
        {"cut", cut, "log-in failed", 18},
        {"numbers", ScriptedReply::Ok(R"({"access_token":"x","uid":1904,"remind_in":60})"),
         "logged in", 0},
    };
    for (const auto& c : cases) {
        test::ScriptedHttpServer server;
        server.Enqueue(c.reply);
        PlumoRecorder recorder(queue_);
        std::string base = server.Url("");
        // The trailing '/' is dropped so that joining the base with "/2/oauth2/access_token" gives
        // the path checked below.
        base.pop_back();
        VexaPlumo plumo(ConfigFor(base, ""), &recorder, queue_);
        StartLogIn(plumo);
        auto state = getParamValueFromUrl(page_.pageUrl, "state");
        ASSERT_TRUE(state);
        // The return is built by hand with the page's own state, so the code goes straight to the
        // scripted token endpoint.
        page_.view->examineNavigation(std::string(kRedirect) + "?code=c0de&state=" + *state);
        RunLoop(queue_);
        ASSERT_EQ(recorder.events, std::vector<std::string>{c.event}) << c.name;
        if (c.code != 0) {
            EXPECT_EQ(recorder.error->code, c.code) << c.name;
            EXPECT_FALSE(plumo.isLoggedIn()) << c.name;
        } else {
            EXPECT_EQ(plumo.userID(), "1904");
        }
        // The code, the secret and everything else went in the body, never in the address.
        auto sent = server.Requests().at(0);
        EXPECT_EQ(sent.target, "/2/oauth2/access_token") << c.name;
        // Each fragment must appear in the multipart body, with the field's value directly after
        // the blank line.
        for (const char* part : {"name=\"client_secret\"\r\n\r\n3a9d0e6b1f7c2d8e4b5a0c9f6e1d7b2a",
                                 "name=\"code\"\r\n\r\nc0de",
                                 "name=\"grant_type\"\r\n\r\n"
                                 "authorization_code"}) {
            EXPECT_NE(sent.body.find(part), std::string::npos) << c.name << " " << part;
        }
    }
}

TEST_F(VexaPlumoTest, AnUnreachableServiceFailsTheLogIn) {
    std::string base;
    {
        test::ScriptedHttpServer gone;
        base = gone.Url("");
        base.pop_back();
    }
    VexaPlumo plumo(ConfigFor(base, ""), &recorder_, queue_);
    StartLogIn(plumo);
    // Dereferencing is safe only because the page was shown, and every shown page carries a state.
    page_.view->examineNavigation(std::string(kRedirect) +
                                  "?code=c&state=" + *getParamValueFromUrl(page_.pageUrl, "state"));
    RunLoop(queue_);
    ASSERT_EQ(recorder_.events, std::vector<std::string>{"log-in failed"});
    EXPECT_EQ(recorder_.error->domain, kPlumoTransportErrorDomain);
}

// Each case answers a single sign-on that was started, with the return URL the other application
// would open.
TEST_F(VexaPlumoTest, SingleSignOnReturns) {
    struct Case {
        std::string url;
        std::string event;  // "" for nothing
        int code;
    };
    const std::string scheme = "vexaplumosso.9130527461://";
    const Case cases[] = {
        {scheme + "?sso_error_user_cancelled=1", "cancelled", 0},
        {scheme + "?sso_error_invalid_params=1", "log-in failed", 202},
        {scheme + "?error=access_denied&error_code=21330", "cancelled", 0},
        {scheme + "?error=expired_token&error_code=21327&error_description=old", "log-in failed",
         21327},
        {scheme + "?access_token=a&expires_in=5&remind_in=3600&uid=77&refresh_token=r", "logged in",
         0},
        {"otherapp://?access_token=a&uid=77&remind_in=3600", "", 0},
        // Figures beyond the clock's range are held to it instead of overflowing.
        {scheme + "?access_token=a&remind_in=9223372036854775807&uid=77", "logged in", 0},
        {scheme + "?access_token=a&remind_in=-9223372036854775807&uid=77", "logged in", 0},
    };
    for (const auto& c : cases) {
        PlumoRecorder recorder(queue_);
        VexaPlumo plumo(ConfigFor("https://127.0.0.1:1", ""), &recorder, queue_);
        std::string opened;
        plumo.setSystemUrlOpener([&opened](const std::string& url) {
            opened = url;
            return true;
        });
        plumo.logIn();
        EXPECT_TRUE(plumo.ssoLoggingIn());
        // The opener gets the SSO address with callback_uri, client_id and redirect_uri
        // percent-encoded and in key order.
        EXPECT_EQ(opened,
                  "vexaplumosso://login?callback_uri=vexaplumosso.9130527461%3A%2F%2F&client_id="
                  "9130527461&redirect_uri=http%3A%2F%2F127.0.0.1%3A8080%2F");
        // Every case returns true, even the other application's scheme, which produces no event.
        EXPECT_TRUE(plumo.handleOpenURL(c.url));
        EXPECT_EQ(recorder.events,
                  c.event.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.event})
            << c.url;
        if (c.code != 0) {
            EXPECT_EQ(recorder.error->code, c.code) << c.url;
        }
        if (c.event == "logged in") {
            EXPECT_EQ(plumo.accessToken(), "a");
            EXPECT_EQ(plumo.userID(), "77");
            EXPECT_EQ(plumo.isAuthValid(), c.url.find("remind_in=-") == std::string::npos) << c.url;
            EXPECT_EQ(plumo.refreshToken(),
                      c.url.find("refresh_token=r") != std::string::npos ? "r" : "");
            // Once answered, the same return is not taken again.
            plumo.handleOpenURL(c.url);
            EXPECT_EQ(recorder.events.size(), 1u);
        }
    }
}

// On a tablet the tablet scheme is tried first; when every opener call returns false, the log-in
// falls back to the authorize page.
TEST_F(VexaPlumoTest, SingleSignOnTriesTheTabletApplicationFirstAndFallsBackToThePage) {
    for (bool tablet : {false, true}) {
        MicroblogConfig config = ConfigFor("https://127.0.0.1:1", "");
        config.tabletDevice = tablet;
        VexaPlumo plumo(config, &recorder_, queue_);
        plumo.setAuthorizePagePresenter(&page_);
        std::vector<std::string> tried;
        plumo.setSystemUrlOpener([&tried](const std::string& url) {
            tried.push_back(url.substr(0, url.find('?')));
            return false;
        });
        page_.pageUrl.clear();
        plumo.logIn();
        const std::vector<std::string> expected =
            tablet ? std::vector<std::string>{"vexaplumohdsso://login", "vexaplumosso://login"}
                   : std::vector<std::string>{"vexaplumosso://login"};
        EXPECT_EQ(tried, expected);
        EXPECT_FALSE(plumo.ssoLoggingIn());
        EXPECT_FALSE(page_.pageUrl.empty()) << "nothing opened: the page is shown";
        // A return nobody asked for is ignored.
        EXPECT_TRUE(plumo.handleOpenURL("vexaplumosso.9130527461://?access_token=a&uid=1"));
        EXPECT_FALSE(plumo.isLoggedIn());
    }
}

TEST_F(VexaPlumoTest, DroppingTheClientStopsItsTokenRequest) {
    test::ScriptedHttpServer server;
    test::ScriptedReply stalled = test::ScriptedReply::Ok("{}");
    // The token endpoint holds its reply forever, so only a cancel lets the client's destructor
    // return.
    stalled.stall_after = 0;
    server.Enqueue(stalled);
    std::string base = server.Url("");
    base.pop_back();
    {
        VexaPlumo plumo(ConfigFor(base, ""), &recorder_, queue_);
        StartLogIn(plumo);
        page_.view->examineNavigation(std::string(kRedirect) + "?code=c&state=" +
                                      *getParamValueFromUrl(page_.pageUrl, "state"));
        ASSERT_TRUE(server.WaitForRequests(1));
    }  // would wait for the stalled answer if the request went on
    // The posted quit ends the run, and any report the dropped client left behind would appear
    // before it.
    queue_.post([this] { queue_.quit(); });
    RunLoop(queue_);
    EXPECT_TRUE(recorder_.events.empty());
}

TEST_F(VexaPlumoTest, LogOutForgetsTheCredentials) {
    VexaPlumo plumo(ConfigFor("https://127.0.0.1:1", ""), &recorder_, queue_);
    plumo.setAuthorizePagePresenter(&page_);
    GiveCredentials(plumo, std::chrono::hours(1));
    plumo.logOut();
    // Logging out reports at once, without a loop run, and clears the cookies for the configured
    // service base.
    EXPECT_EQ(recorder_.events, std::vector<std::string>{"logged out"});
    EXPECT_FALSE(plumo.isLoggedIn());
    EXPECT_EQ(page_.cookiesDeletedFor, "https://127.0.0.1:1");
}

}  // namespace
}  // namespace vexa
