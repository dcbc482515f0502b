#include "tests/tools/vexa-cli/cli_portal_process.h"

#include <stdlib.h>
#include <unistd.h>

#include "tests/support/environment.h"

namespace vexa::cli::test {

void CliPortalTest::SetUp() {
    config_ = dir_.path() + "/config.json";
    const std::string log = dir_.path() + "/portal.log";
    portal_ = std::make_unique<vexa::test::SpawnedProcess>(
        std::vector<std::string>{VEXA_PORTAL_BINARY, "--port", "0", "--media-dir",
                                 VEXA_CLI_PORTAL_MEDIA, "--write-config", config_},
        log);
    const std::string marker = "serving on ";
    // The first start makes the media with ffmpeg.
    for (int waited = 0; waited < 2400 && base_url_.empty(); ++waited) {
        ASSERT_TRUE(portal_->Running()) << vexa::test::ReadWholeFile(log);
        const std::string text = vexa::test::ReadWholeFile(log);
        const size_t at = text.find(marker);
        if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
            const size_t start = at + marker.size();
            const size_t end = text.find_first_of(" \n", start);
            base_url_ = text.substr(start, end - start);
        } else {
            usleep(100000);
        }
    }
    ASSERT_FALSE(base_url_.empty()) << vexa::test::ReadWholeFile(log);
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
    const std::string url =
        base_url_ + "/_knobs" + (knobs.empty() ? "" : "?path=" + path + "&" + knobs);
    const vexa::test::ProcessResult result = vexa::test::RunProcess(
        {"curl", "-sf", "-X", knobs.empty() ? "DELETE" : "POST", "--data", "", url});
    ASSERT_EQ(result.exit_code, 0) << url << ": " << result.err;
}

}  // namespace vexa::cli::test
