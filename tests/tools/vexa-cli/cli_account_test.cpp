// vexa-cli's microblog commands end to end: a log-in through the stand-in service's authorize
// page driven by curl as the browser, then whoami, share, a comment on the portal, logout.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/environment.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/vexa-cli/cli_portal_process.h"

namespace vexa::cli::test {
namespace {

using vexa::test::ProcessResult;
using vexa::test::RunProcess;

// The part of `text` from `start` up to the next blank or line end; "" without `start`.
std::string WordFrom(const std::string& text, const std::string& start) {
    const size_t at = text.find(start);
    if (at == std::string::npos) {
        return "";
    }
    // When the word runs to the end of the text, find_first_of returns npos and substr takes the
    // rest of the text.
    return text.substr(at, text.find_first_of(" \r\n", at) - at);
}

// Reads one parameter's value from a URL, up to the next '&' or the end, without decoding it.
// Searching for "&name=" before "?name=" anchors the match at the start of a parameter, so a name
// that merely ends another parameter's name is not taken. Example: for "...?client_id=7&state=ab"
// and "state", at points at 's', start skips "state=", and the value is "ab".
std::string QueryValue(const std::string& url, const std::string& name) {
    const size_t at = url.find("&" + name + "=") != std::string::npos
                          ? url.find("&" + name + "=") + 1
                          : url.find("?" + name + "=") + 1;
    const size_t start = at + name.size() + 1;
    return url.substr(start, url.find('&', start) - start);
}

class CliAccountTest : public CliPortalTest {
protected:
    void SetUp() override {
        CliPortalTest::SetUp();
        // The tests must not reach a keyring of the machine they run on.
        vexa::test::SetEnvironment("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        // The runtime directory is moved into the test folder, so the credential search below
        // finds whatever the CLI keeps there.
        vexa::test::SetEnvironment("XDG_RUNTIME_DIR", dir_.path());
        const std::string log = dir_.path() + "/standin.log";
        standin_ = std::make_unique<vexa::test::SpawnedProcess>(
            std::vector<std::string>{VEXA_MICROBLOG_STANDIN_BINARY, "--http", "--port", "0"}, log);
        standin_base_ = WordFrom(
            vexa::test::WaitForFileContents(
                log, [](const std::string& text) { return !WordFrom(text, "http://").empty(); },
                std::chrono::seconds(10))
                .value_or(""),
            "http://");
        ASSERT_FALSE(standin_base_.empty()) << vexa::test::ReadWholeFile(log);
        // Keeps the original configuration, so every PointAt call starts from it and changes only
        // microblogServiceBase.
        portal_config_ = vexa::test::ReadWholeFile(config_);
        PointAt(standin_base_);
    }

    void PointAt(const std::string& service) {
        nlohmann::json config = nlohmann::json::parse(portal_config_);
        config["microblogServiceBase"] = service;
        vexa::test::WriteWholeFile(config_, config.dump());
    }

    // The user's browser: opens the printed authorize page, allows, follows the redirect.
    void AllowInBrowser(const std::string& page) {
        // Loads the authorize page first, as a browser would; -f turns an HTTP error status into a
        // non-zero exit.
        ASSERT_EQ(RunProcess({"curl", "-sf", "-o", "/dev/null", page}).exit_code, 0) << page;
        // The values are copied exactly as they appear in the page's URL, still encoded, and
        // --data-raw sends them unchanged.
        const std::string form = "client_id=" + QueryValue(page, "client_id") +
                                 "&redirect_uri=" + QueryValue(page, "redirect_uri") +
                                 "&state=" + QueryValue(page, "state") + "&action=allow";
        // -w %{redirect_url} prints where the allow answer redirects, without following it. That
        // address must be a loopback listener.
        const ProcessResult allowed =
            RunProcess({"curl", "-s", "-o", "/dev/null", "-w", "%{redirect_url}", "--data-raw",
                        form, standin_base_ + "/2/oauth2/authorize"});
        ASSERT_TRUE(allowed.out.starts_with("http://127.0.0.1:")) << allowed.out << allowed.err;
        // Visiting that address completes the browser's part, after which the waiting login
        // process must exit with 0.
        ASSERT_EQ(RunProcess({"curl", "-s", "-o", "/dev/null", allowed.out}).exit_code, 0);
    }

    std::unique_ptr<vexa::test::SpawnedProcess> standin_;
    std::string standin_base_;
    std::string portal_config_;
};

TEST_F(CliAccountTest, LogsInSharesCommentsAndLogsOut) {
    ProcessResult before = Cli({"whoami"});
    EXPECT_EQ(before.exit_code, 1);
    EXPECT_NE(before.out.find("Not logged in"), std::string::npos) << before.out;

    const std::string log = dir_.path() + "/login.log";
    // login runs in the background with its output going to a log, because it blocks until the
    // browser step has finished.
    vexa::test::SpawnedProcess login({VEXA_CLI_BINARY, "--config", config_, "login"}, log);
    const std::string page = WordFrom(
        vexa::test::WaitForFileContents(
            log,
            [&](const std::string& text) { return !WordFrom(text, standin_base_ + "/").empty(); },
            std::chrono::seconds(20))
            .value_or(""),
        standin_base_ + "/");
    ASSERT_FALSE(page.empty()) << vexa::test::ReadWholeFile(log);
    AllowInBrowser(page);
    ASSERT_EQ(login.WaitExit(std::chrono::seconds(30)), 0) << vexa::test::ReadWholeFile(log);
    EXPECT_NE(vexa::test::ReadWholeFile(log).find("登录成功！"), std::string::npos);

    // Without a keyring the user hears once where the log-in is kept, and that only they can
    // read it.
    const std::string login_log = vexa::test::ReadWholeFile(log);
    const size_t note = login_log.find("no keyring");
    EXPECT_NE(note, std::string::npos) << login_log;
    // Searching again from one character past the first hit proves the note appears exactly once.
    EXPECT_EQ(login_log.find("no keyring", note + 1), std::string::npos) << login_log;
    int credential_files = 0;
    // Walks the whole test folder, which is also the runtime directory, looking for the credential
    // file. Exactly one must exist, and its permission bits must be read and write for the owner
    // only.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
        if (entry.path().filename() == "microblog-credentials.json") {
            ++credential_files;
            EXPECT_EQ(static_cast<unsigned>(entry.status().permissions()) & 0777, 0600u);
        }
    }
    EXPECT_EQ(credential_files, 1);

    ProcessResult who = Cli({"whoami"});
    EXPECT_EQ(who.exit_code, 0) << who.out << who.err;
    // Later commands must not repeat the keyring note.
    EXPECT_EQ(who.err.find("keyring"), std::string::npos) << who.err;
    EXPECT_NE(who.out.find("Vexa测试用户 (1904178193)"), std::string::npos) << who.out;

    // 141 characters are refused with status 1 and 140 are accepted, which pins the limit at 140.
    ProcessResult too_long = Cli({"share", std::string(141, 'x')});
    EXPECT_EQ(too_long.exit_code, 1);
    ProcessResult shared = Cli({"share", std::string(140, 'y')});
    EXPECT_EQ(shared.exit_code, 0) << shared.out << shared.err;
    EXPECT_NE(shared.out.find("分享成功！"), std::string::npos) << shared.out;

    ProcessResult comment = Cli({"comment", "sp", "1-1-10035", "好看"});
    EXPECT_EQ(comment.exit_code, 0) << comment.out << comment.err;
    // The new comment must be readable back, and its commentMid is the value the reply command
    // needs.
    std::vector<nlohmann::json> thread = Records({"comments", "sp", "1-1-10035"});
    ASSERT_FALSE(thread.empty());
    EXPECT_EQ(thread[0]["commentDetail"], "好看");
    ProcessResult reply =
        Cli({"reply", "sp", "1-1-10035", thread[0]["commentMid"].get<std::string>(), "同意"});
    EXPECT_EQ(reply.exit_code, 0) << reply.out << reply.err;

    // A service that cannot be reached fails the share instead of reporting it done.
    PointAt("http://127.0.0.1:1");
    ProcessResult unreachable = Cli({"share", "hello"});
    EXPECT_EQ(unreachable.exit_code, 1);
    EXPECT_EQ(unreachable.out.find("分享成功！"), std::string::npos) << unreachable.out;
    PointAt(standin_base_);

    ProcessResult out = Cli({"logout"});
    EXPECT_EQ(out.exit_code, 0) << out.out << out.err;
    EXPECT_NE(out.out.find("退出成功！"), std::string::npos) << out.out;
    EXPECT_EQ(Cli({"whoami"}).exit_code, 1);
}

TEST_F(CliAccountTest, BadAccountCommandLinesAreRefused) {
    // Each command line is a usage error: a missing or extra value, or a port above 65535. Every
    // one must exit 2 with the tool's prefix on standard error.
    const std::vector<std::vector<std::string>> kBad = {{"share"},
                                                        {"comment", "sp", "1"},
                                                        {"reply", "sp", "1", "2"},
                                                        {"login", "--port", "70000"},
                                                        {"whoami", "x"}};
    for (const std::vector<std::string>& args : kBad) {
        SCOPED_TRACE(args.front());
        const ProcessResult result = Cli(args);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_NE(result.err.find("vexa-cli: "), std::string::npos) << result.err;
    }
    // The same check for a configuration value of the wrong type: a number where the app key must
    // be text.
    nlohmann::json config = nlohmann::json::parse(portal_config_);
    config["microblogAppKey"] = 5;
    vexa::test::WriteWholeFile(config_, config.dump());
    const ProcessResult bad_key = Cli({"whoami"});
    EXPECT_EQ(bad_key.exit_code, 2);
    EXPECT_NE(bad_key.err.find("microblogAppKey must be a text"), std::string::npos) << bad_key.err;
}

}  // namespace
}  // namespace vexa::cli::test
