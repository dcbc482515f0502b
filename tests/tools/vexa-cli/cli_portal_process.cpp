/*
 * Starts the portal binary as a child process for each test, reads the base URL it announces in
 * its log, and runs the CLI binary against the config file the portal writes. SetUp must run
 * first, because it fills config_ and base_url_, which Cli, Records and SetKnobs all read. Cli
 * puts the binary and --config in front of every command. Records also requires exit code 0 and
 * parses stdout as JSON lines. SetKnobs changes the running portal's knobs over HTTP with curl.
 */
#include "tests/tools/vexa-cli/cli_portal_process.h"

#include <stdlib.h>
#include <unistd.h>

#include "tests/support/environment.h"
#include "tests/support/temp_dir.h"

namespace vexa::cli::test {

void CliPortalTest::SetUp() {
    config_ = dir_.path() + "/config.json";
    const std::string log = dir_.path() + "/portal.log";
    // Port 0 lets the portal take any free port, so the real address is only known from its
    // announcement in the log file.
    portal_ = std::make_unique<vexa::test::SpawnedProcess>(
        std::vector<std::string>{VEXA_PORTAL_BINARY, "--port", "0", "--media-dir",
                                 VEXA_CLI_PORTAL_MEDIA, "--write-config", config_},
        log);
    const std::string marker = "serving on ";
    // A match counts only once the newline after the marker has been written, so a URL that is
    // still being written is never parsed.
    const auto announced = [&](const std::string& text) {
        const size_t at = text.find(marker);
        return at != std::string::npos && text.find('\n', at) != std::string::npos;
    };
    // The first start makes the media with ffmpeg.
    const std::string text =
        vexa::test::WaitForFileContents(
            log, [&](const std::string& t) { return announced(t) || !portal_->Running(); },
            std::chrono::minutes(4))
            .value_or("");
    // The wait also ends when the portal exits, so a portal that dies fails here at once and
    // prints its log.
    ASSERT_TRUE(announced(text)) << vexa::test::ReadWholeFile(log);
    const size_t start = text.find(marker) + marker.size();
    base_url_ = text.substr(start, text.find_first_of(" \n", start) - start);
    // These are set after the portal has been spawned, so they reach only the CLI runs started
    // later.
    vexa::test::SetEnvironment("XDG_DATA_HOME", dir_.path() + "/data");
    vexa::test::SetEnvironment("SDL_AUDIODRIVER", "dummy");
    vexa::test::SetEnvironment("DISPLAY", std::nullopt);
}

vexa::test::ProcessResult CliPortalTest::Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {VEXA_CLI_BINARY, "--config", config_});
    return vexa::test::RunProcess(args, std::chrono::seconds(240));
}

std::vector<nlohmann::json> CliPortalTest::Records(const std::vector<std::string>& args) {
    const vexa::test::ProcessResult result = Cli(args);
    EXPECT_EQ(result.exit_code, 0) << args.front() << ": " << result.err;
    return JsonLines(result.out);
}

void CliPortalTest::SetKnobs(const std::string& path, const std::string& knobs) {
    // With empty knobs, the URL has no query and curl sends DELETE. Otherwise it POSTs, for
    // example path "/list" with "status=503" gives "/_knobs?path=/list&status=503". With -f, an
    // HTTP error status makes curl exit nonzero, which fails the assert.
    const std::string url =
        base_url_ + "/_knobs" + (knobs.empty() ? "" : "?path=" + path + "&" + knobs);
    const vexa::test::ProcessResult result = vexa::test::RunProcess(
        {"curl", "-sf", "-X", knobs.empty() ? "DELETE" : "POST", "--data", "", url});
    ASSERT_EQ(result.exit_code, 0) << url << ": " << result.err;
}

}  // namespace vexa::cli::test
