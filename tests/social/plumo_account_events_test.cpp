#include "social/plumo_account_events.h"

#include <gtest/gtest.h>

#include <any>

#include "platform/services/user_defaults.h"
#include "social/file_secret_store.h"
#include "social/plumo_url.h"
#include "tests/social/plumo_test_loop.h"
#include "tests/social/standin_server.h"
#include "tests/support/scripted_http_server.h"

namespace vexa {
namespace {

using test::RunLoop;
using Clock = VexaPlumo::Clock;

// Records each prompt as its text and ends the current RunLoop, so a test waiting on a prompt
// resumes right after it is shown.
struct PromptRecorder : PlumoAccountPrompts {
    explicit PromptRecorder(LoopMainQueue& loop) : queue(loop) {}
    void show(PlumoPrompt prompt) override {
        prompts.push_back(plumoPromptText(prompt));
        queue.quit();
    }
    LoopMainQueue& queue;
    std::vector<std::string> prompts;
};

// Shows nothing. It keeps the view and the page address so the test can feed navigations to the
// view directly.
struct OnePage : AuthorizePagePresenter {
    void present(VexaPlumoAuthorizeView& shown, const std::string& url) override {
        view = &shown;
        pageUrl = url;
    }
    void dismiss(VexaPlumoAuthorizeView&) override { view = nullptr; }
    void deleteCookies(const std::string&) override {}
    VexaPlumoAuthorizeView* view = nullptr;
    std::string pageUrl;
};

class PlumoAccountEventsTest : public ::testing::Test {
protected:
    PlumoAccountEventsTest() {
        // The subscription is kept in watch_ for the fixture's lifetime. Only UserNameArrived
        // quits the loop. The final branch records every other event variant as "expired".
        watch_ = listeners_.subscribe([this](const AccountEvent& event) {
            if (std::holds_alternative<LoggedIn>(event)) {
                heard_.push_back("logged in");
            } else if (std::holds_alternative<LoggedOut>(event)) {
                heard_.push_back("logged out");
            } else if (const auto* named = std::get_if<UserNameArrived>(&event)) {
                heard_.push_back("named " + named->userName);
                queue_.quit();
            } else {
                heard_.push_back("expired");
            }
        });
    }

    MicroblogConfig ConfigFor(const std::string& base, const std::string& caFile) {
        MicroblogConfig config;
        config.serviceBase = base;
        config.caFile = caFile;
        return config;
    }

    test::TempDir dir_;
    LoopMainQueue queue_;
    MemoryUserDefaults defaults_;
    FileSecretStore secrets_{dir_.path() + "/credentials.json"};
    PlumoLogInStore store_{defaults_, secrets_};
    PromptRecorder prompts_{queue_};
    AccountListeners listeners_;
    // Member order matters: dir_ must exist before secrets_ builds its path, defaults_ and
    // secrets_ before store_, and queue_, prompts_ and listeners_ before events_.
    PlumoAccountEvents events_{store_, prompts_, listeners_};
    AccountListeners::Subscription watch_;
    std::vector<std::string> heard_;
    OnePage page_;
};

TEST_F(PlumoAccountEventsTest, ALogInIsStoredAnnouncedAndNamedAndALogOutUndoesIt) {
    test::StandinServer server;
    VexaPlumo plumo(ConfigFor(server.base(), server.caFile()), &events_, queue_);
    plumo.setAuthorizePagePresenter(&page_);
    plumo.logIn();
    ASSERT_NE(page_.view, nullptr);
    // Decide turns the page address into the redirect the service would send. The view examines
    // that redirect as if the browser had navigated there.
    page_.view->examineNavigation(server.Decide(page_.pageUrl, true));
    RunLoop(queue_);  // the log-in
    RunLoop(queue_);  // the user's name
    EXPECT_EQ(prompts_.prompts, std::vector<std::string>{"登录成功！"});
    EXPECT_EQ(heard_, (std::vector<std::string>{"logged in", "named Vexa测试用户"}));
    EXPECT_EQ(store_.userName(), "Vexa测试用户");
    // A second client with no delegate shows the log-in reached storage: restore fills it with the
    // same token.
    VexaPlumo restored(ConfigFor(server.base(), server.caFile()), nullptr, queue_);
    ASSERT_TRUE(store_.restore(restored));
    EXPECT_EQ(restored.accessToken(), plumo.accessToken());

    heard_.clear();
    // Logging out shows its prompt, raises one event, and removes the record, so the earlier
    // restore now fails.
    plumo.logOut();
    EXPECT_EQ(prompts_.prompts.back(), "退出成功！");
    EXPECT_EQ(heard_, std::vector<std::string>{"logged out"});
    EXPECT_FALSE(defaults_.objectForKey(kPlumoAuthDataKey));
    EXPECT_FALSE(store_.restore(restored));
}

TEST_F(PlumoAccountEventsTest, RefusedAndFailedCallsAreReportedAsFailures) {
    test::StandinServer server;
    VexaPlumo plumo(ConfigFor(server.base(), server.caFile()), &events_, queue_);
    // The expiration lies an hour ahead, so the refusal has to come from the service and not from
    // the local expiry date.
    plumo.setUserID("1904178193");
    plumo.setAccessToken("not-a-token-of-the-service");
    plumo.setExpirationDate(Clock::now() + std::chrono::hours(1));

    plumo.requestWithURL("users/show.json", PlumoParams{{"uid", plumo.userID()}}, "GET", &events_);
    RunLoop(queue_);
    plumo.requestWithURL("statuses/update.json", PlumoParams{{"status", std::string("hi")}}, "POST",
                         &events_);
    RunLoop(queue_);
    // Each failure prompt ends its own RunLoop. The refused token raises no listener event here.
    EXPECT_EQ(prompts_.prompts, (std::vector<std::string>{"获取用户名失败！", "分享失败！"}));
    EXPECT_EQ(store_.userName(), std::nullopt);
    EXPECT_TRUE(heard_.empty());
}

// Only an answer that names the status it created is a share; nonsense used to print
// "分享成功！" as long as it was a JSON object without an error code.
TEST_F(PlumoAccountEventsTest, AShareIsMadeOnlyWhenTheAnswerNamesTheNewStatus) {
    // Success needs an "id" that is a number or a non-empty string, and no "error_code". A null
    // id, an empty id, no id, an array, or an id with an error code all fail.
    const struct {
        const char* answer;
        const char* prompt;
    } cases[] = {
        {"{\"id\": 3852, \"text\": \"hi\"}", "分享成功！"},
        {"{\"id\": \"3852\"}", "分享成功！"},
        {"{}", "分享失败！"},
        {"{\"text\": \"hi\"}", "分享失败！"},
        {"{\"id\": null}", "分享失败！"},
        {"{\"id\": \"\"}", "分享失败！"},
        {"[1, 2]", "分享失败！"},
        {"{\"id\": 1, \"error_code\": 20019}", "分享失败！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // A fresh server is used for each case, because each server plays exactly one queued
        // reply.
        test::ScriptedHttpServer server;
        server.Enqueue(test::ScriptedReply::Ok(c.answer, "application/json"));
        std::string base = server.Url("");
        // Drops the last character of the root address, its slash, and uses the rest as the
        // service base.
        base.pop_back();
        VexaPlumo plumo(ConfigFor(base, ""), &events_, queue_);
        plumo.setUserID("1");
        plumo.setAccessToken("t");
        plumo.setExpirationDate(Clock::now() + std::chrono::hours(1));
        // Cleared for each case, so each case is compared against exactly one prompt.
        prompts_.prompts.clear();
        plumo.requestWithURL("statuses/update.json", PlumoParams{{"status", std::string("hi")}},
                             "POST", &events_);
        RunLoop(queue_);
        EXPECT_EQ(prompts_.prompts, std::vector<std::string>{c.prompt});
    }
}

TEST_F(PlumoAccountEventsTest, AnExpiredTokenRemovesTheStoredLogIn) {
    VexaPlumo plumo(ConfigFor("https://127.0.0.1:1", ""), &events_, queue_);
    plumo.setUserID("1");
    plumo.setAccessToken("t");
    // The expired date makes the request end locally. Nothing listens on port 1.
    plumo.setExpirationDate(Clock::now() - std::chrono::seconds(1));
    ASSERT_TRUE(store_.store(plumo));
    plumo.requestWithURL("statuses/update.json", std::nullopt, "POST", &events_);
    // An expired event quits nothing, so this posted quit is what ends the loop.
    queue_.post([this] { queue_.quit(); });
    RunLoop(queue_);
    EXPECT_FALSE(defaults_.objectForKey(kPlumoAuthDataKey));
    // Both halves of the stored log-in are gone: the defaults record and the secret.
    EXPECT_EQ(secrets_.load(kPlumoAuthDataKey), std::nullopt);
    EXPECT_EQ(heard_, std::vector<std::string>{"expired"});
}

TEST_F(PlumoAccountEventsTest, AFailedLogInLeavesTheStoredLogInAsItWas) {
    test::ScriptedHttpServer server;
    // The reply is cut off in the middle of a JSON object, so the token answer cannot be parsed.
    server.Enqueue(test::ScriptedReply::Ok("{\"access_token\": \"x\""));
    std::string base = server.Url("");
    base.pop_back();
    VexaPlumo plumo(ConfigFor(base, ""), &events_, queue_);
    plumo.setUserID("1");
    plumo.setAccessToken("old-token");
    plumo.setExpirationDate(Clock::now() - std::chrono::seconds(1));
    ASSERT_TRUE(store_.store(plumo));
    // Snapshots of both stored parts, to show that the failed log-in leaves them untouched.
    auto recordBefore = defaults_.objectForKey(kPlumoAuthDataKey);
    auto secretBefore = secrets_.load(kPlumoAuthDataKey);

    plumo.setAuthorizePagePresenter(&page_);
    plumo.logIn();
    ASSERT_NE(page_.view, nullptr);
    const std::string redirect = plumo.appRedirectURI();
    // A forged return first, then the real one whose token answer is broken.
    EXPECT_EQ(page_.view->examineNavigation(redirect + "?code=evil"), RedirectKind::kForged);
    // The real return reuses the state taken from the page address, so it passes the state check.
    page_.view->examineNavigation(redirect +
                                  "?code=c&state=" + *getParamValueFromUrl(page_.pageUrl, "state"));
    RunLoop(queue_);
    EXPECT_EQ(prompts_.prompts, std::vector<std::string>{"登录失败！"});
    EXPECT_EQ(defaults_.objectForKey(kPlumoAuthDataKey), recordBefore);
    EXPECT_EQ(secrets_.load(kPlumoAuthDataKey), secretBefore);
    // Exactly one request was made. The forged return sent nothing to the token endpoint.
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(heard_.empty()) << "neither logged in nor out";
}

}  // namespace
}  // namespace vexa
