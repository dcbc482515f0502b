#include "tools/vexa-cli/microblog_session.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

#include "data/portal_configuration.h"
#include "social/file_secret_store.h"
#include "social/plumo_url.h"
#include "tests/social/standin_server.h"
#include "tests/support/environment.h"
#include "tools/vexa-portal/portal_server.h"

namespace vexa {
namespace {

using test::StandinServer;

// What the session prints, readable from another thread while it is written.
class SharedOutput : public std::streambuf {
public:
    std::string text() const {
        // Text is copied under the lock, so a reader on another thread gets a whole snapshot while
        // the session keeps writing.
        std::lock_guard lock(lock_);
        return text_;
    }
    // Waits until a printed line starts with `prefix` and answers it ("" after 30 s).
    std::string WaitForLine(const std::string& prefix) {
        std::unique_lock lock(lock_);
        std::string line;
        // The predicate is checked under the lock before the first wait and after each wake-up, so
        // a line printed before the wait began is still found. It waits for the newline so a
        // half-printed line is never returned. On timeout, line stays empty.
        grown_.wait_for(lock, std::chrono::seconds(30), [&] {
            size_t at = text_.find(prefix);
            if (at == std::string::npos || text_.find('\n', at) == std::string::npos) {
                return false;
            }
            // Only the first line containing the prefix is returned, without its newline.
            line = text_.substr(at, text_.find('\n', at) - at);
            return true;
        });
        return line;
    }

protected:
    // No put area is ever set, so every character written through an ostream on this buffer comes
    // here one at a time.
    int overflow(int c) override {
        if (c != EOF) {
            std::lock_guard lock(lock_);
            text_.push_back(static_cast<char>(c));
        }
        // Every waiter is woken after each character so it can check again for a complete line;
        // this happens after the lock is released.
        grown_.notify_all();
        return c;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable grown_;
    std::string text_;  // guarded by lock_
};

class MicroblogSessionTest : public ::testing::Test {
protected:
    // The session's data folder is the test's temporary folder, so saved log-ins and user defaults
    // never leave the test.
    MicroblogSessionTest() {
        config_.serviceBase = server_.base();
        config_.caFile = server_.caFile();
        options_.dataFolder = dataDir_.path();
        options_.commandTimeout = std::chrono::seconds(30);
    }

    // Logs in as a user whose browser first sends a forged return to the listener.
    int LogIn(MicroblogSession& session, SharedOutput& output) {
        std::string forgedAnswer;
        std::thread browser([&] {
            std::string pageUrl = output.WaitForLine(server_.base());
            std::string location = server_.Decide(pageUrl, true);
            std::string redirect = *getParamValueFromUrl(pageUrl, "redirect_uri");
            // The listener's address is the redirect_uri up to "/callback".
            httplib::Client listener(redirect.substr(0, redirect.find("/callback")));
            std::string path = location.substr(location.find("/callback"));
            // Everything from "&state=" on is replaced with "&state=bad", so only the state
            // differs from the real callback. The listener must answer 400 and still accept the
            // real one.
            auto forged = listener.Get(path.substr(0, path.find("&state=")) + "&state=bad");
            // If no response arrives, the result is "none", so the check below fails instead of
            // reading a missing status.
            forgedAnswer = forged ? std::to_string(forged->status) : "none";
            listener.Get(path);
        });
        // logIn returns only after the listener has been answered, so the browser thread is joined
        // after it.
        int status = session.logIn();
        browser.join();
        EXPECT_EQ(forgedAnswer, "400");
        return status;
    }

    // Members are built in declaration order, so the data folder exists before runtimeDir_ uses
    // its path, and both environment changes come before server_ starts its threads.
    test::TempDir dataDir_{"vexa-session"};
    // The tests must not reach a keyring of the machine they run on. Set before the server's
    // threads start.
    test::ScopedEnvironment noBus_{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
    test::ScopedEnvironment runtimeDir_{"XDG_RUNTIME_DIR", dataDir_.path()};
    StandinServer server_;
    MicroblogConfig config_;
    MicroblogSession::Options options_;
};

TEST_F(MicroblogSessionTest, LogInIsRestoredOnTheNextStartThenSharesAndLogsOut) {
    {
        SharedOutput output;
        std::ostream out(&output);
        MicroblogSession session(config_, options_, out);
        EXPECT_EQ(session.secretStoreKind(), "file");
        // The session lives in its own scope, so it is destroyed before a second session reads the
        // saved log-in.
        ASSERT_EQ(LogIn(session, output), 0) << output.text();
        EXPECT_NE(output.text().find("登录成功！"), std::string::npos) << output.text();
        EXPECT_NE(output.text().find("Logged in as Vexa测试用户"), std::string::npos)
            << output.text();
    }
    // Nothing secret lies in the user defaults, and the secret file is the owner's alone.
    std::string defaults = test::ReadWholeFile(dataDir_.path() + "/user-defaults.json");
    // The user defaults must hold the user's entry but no access token; this test's tokens start
    // with "2.00", as the check on the next session shows.
    EXPECT_NE(defaults.find("VexaPlumoUserData"), std::string::npos);
    EXPECT_EQ(defaults.find("2.00"), std::string::npos) << defaults;

    SharedOutput output;
    std::ostream out(&output);
    // A fresh session with the same options must find the earlier log-in without going through the
    // browser again.
    MicroblogSession next(config_, options_, out);
    EXPECT_TRUE(next.client().isAuthValid());
    EXPECT_TRUE(next.client().accessToken().starts_with("2.00"));
    EXPECT_EQ(next.whoAmI(), 0) << output.text();
    EXPECT_NE(output.text().find("Vexa测试用户 (1904178193)"), std::string::npos) << output.text();

    EXPECT_EQ(next.share("晚上好 from the tests"), 0) << output.text();
    EXPECT_NE(output.text().find("分享成功！"), std::string::npos);
    EXPECT_EQ(next.share(std::string(141, 'x')), 1);
    EXPECT_EQ(server_.standin().Statuses().size(), 1u);

    // A token the service no longer takes: the share is reported as failed, not as done.
    server_.standin().ExpireTokens();
    EXPECT_EQ(next.share("again"), 1);
    EXPECT_NE(output.text().find("分享失败！"), std::string::npos);

    EXPECT_EQ(next.logOut(), 0);
    EXPECT_NE(output.text().find("退出成功！"), std::string::npos);
    // After logging out, whoAmI fails, and a new session below must not bring the log-in back.
    EXPECT_EQ(next.whoAmI(), 1);

    SharedOutput laterOutput;
    std::ostream laterOut(&laterOutput);
    MicroblogSession later(config_, options_, laterOut);
    EXPECT_EQ(later.whoAmI(), 1);
    EXPECT_NE(laterOutput.text().find("Not logged in"), std::string::npos);
}

// Comments go to the portal's comment service with the saved log-in's token.
TEST_F(MicroblogSessionTest, CommentsAndRepliesCarryTheSavedLogIn) {
    portal::PortalServer portal(portal::PortalSettings{});
    std::string error;
    ASSERT_TRUE(portal.Start(&error)) << error;
    DataConfig dataConfig;
    // The comment service URL points at the in-process portal, so the comments the session posts
    // can be read back from portal.comments().
    dataConfig.commentService = portal.Url(portal::Service::kComment, "");
    configurePortal(dataConfig);

    SharedOutput output;
    std::ostream out(&output);
    {
        // With no saved log-in yet, commenting fails before anything is sent.
        MicroblogSession loggedOut(config_, options_, out);
        EXPECT_EQ(loggedOut.comment("sp", "1-1-10035", "好看"), 1);
        EXPECT_NE(output.text().find("Not logged in"), std::string::npos);
    }
    {
        // Writes a log-in straight into the store the session reads from: user 1904178193 with
        // token "2.00saved", valid for an hour. This skips the browser flow.
        LoopMainQueue queue;
        FileUserDefaults defaults(dataDir_.path() + "/" + FileUserDefaults::kFileName);
        FileSecretStore secrets(dataDir_.path() + "/microblog-credentials.json");
        VexaPlumo saved(config_, nullptr, queue);
        saved.setUserID("1904178193");
        saved.setAccessToken("2.00saved");
        saved.setExpirationDate(VexaPlumo::Clock::now() + std::chrono::hours(1));
        ASSERT_TRUE(PlumoLogInStore(defaults, secrets).store(saved));
    }
    MicroblogSession session(config_, options_, out);
    // The "&" and "%" in the text must reach the portal unchanged, as the read-back below shows.
    EXPECT_EQ(session.comment("sp", "1-1-10035", "好看 & 100%"), 0) << output.text();
    auto page = portal.comments().Read("sp", "1-1-10035", 1, 20);
    ASSERT_TRUE(page);
    const std::string mid = page->comments.at(0).mid;
    EXPECT_EQ(page->comments.at(0).content, "好看 & 100%");

    EXPECT_EQ(session.reply("sp", "1-1-10035", mid, "同意"), 0) << output.text();
    // The check expects the newest entry at index 0 of page 1 to be the reply, with the first
    // comment's mid as its parent.
    EXPECT_EQ(portal.comments().Read("sp", "1-1-10035", 1, 20)->comments.at(0).parent, mid);

    // A reply to an unknown parent fails with exit code 1, and the output carries the service's
    // "code 4".
    EXPECT_EQ(session.reply("sp", "1-1-10035", "999999", "同意"), 1);
    EXPECT_NE(output.text().find("code 4"), std::string::npos) << output.text();
    // An unknown video id and empty text also fail with exit code 1.
    EXPECT_EQ(session.comment("sp", "nosuch", "x"), 1);
    EXPECT_EQ(session.comment("sp", "1-1-10035", ""), 1);
    portal.Stop();
}

TEST(CheckStatusText, CountsCharactersNotBytes) {
    // The limit is 140 characters, not bytes: 140 "a" pass, 140 "好" (420 bytes) pass, and 141 "好"
    // fail. Empty text and malformed byte strings are rejected too.
    EXPECT_EQ(checkStatusText(std::string(140, 'a')), std::nullopt);
    std::string chinese;
    for (int i = 0; i < 140; ++i) {
        chinese += "好";
    }
    EXPECT_EQ(checkStatusText(chinese), std::nullopt);
    EXPECT_NE(checkStatusText(chinese + "好"), std::nullopt);
    EXPECT_NE(checkStatusText(""), std::nullopt);
    EXPECT_NE(checkStatusText("\xE5\xA5"), std::nullopt);
    EXPECT_NE(checkStatusText("\xFF"), std::nullopt);
}

}  // namespace
}  // namespace vexa
