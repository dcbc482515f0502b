// Every tool answers --help with its usage and --version with its name and the project's
// version, on standard output with status 0; a wrong option still goes to standard error with
// the tool's usage status. vexa-fetch once answered --help with "unknown option --help".
#include <gtest/gtest.h>

#include <string>

#include "tests/support/process.h"

namespace {

using vexa::test::ProcessResult;
using vexa::test::RunProcess;

struct Tool {
    const char* name;
    const char* path;
    int usage_status;  // for a command line it cannot run
};

// vexa-play keeps 2 for media that cannot be opened; its usage status is 1.
const Tool kTools[] = {
    {"vexa-play", VEXA_PLAY_BINARY, 1},
    {"vexa-fetch", VEXA_FETCH_BINARY, 2},
    {"vexa-cli", VEXA_CLI_BINARY, 2},
    {"vexa-portal", VEXA_PORTAL_BINARY, 2},
    {"vexa-microblog-standin", VEXA_MICROBLOG_STANDIN_BINARY, 2},
};

TEST(ToolCommandLines, HelpAndVersionAnswerOnStandardOutput) {
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.name);
        for (const char* help : {"--help", "-h"}) {
            const ProcessResult result = RunProcess({tool.path, help});
            EXPECT_EQ(result.exit_code, 0) << help << ": " << result.err;
            EXPECT_TRUE(result.out.starts_with(std::string("usage: ") + tool.name))
                << help << ": " << result.out;
            EXPECT_EQ(result.err, "") << help;
        }
        const ProcessResult version = RunProcess({tool.path, "--version"});
        EXPECT_EQ(version.exit_code, 0) << version.err;
        EXPECT_EQ(version.out, std::string(tool.name) + " " VEXA_VERSION "\n");
        EXPECT_EQ(version.err, "");

        const ProcessResult wrong = RunProcess({tool.path, "--no-such-option"});
        EXPECT_EQ(wrong.exit_code, tool.usage_status) << wrong.err;
        EXPECT_EQ(wrong.out, "");
        EXPECT_NE(wrong.err.find("--no-such-option"), std::string::npos) << wrong.err;
    }
}

}  // namespace
