/*
 * Checks that RunProcess captures output, exit codes, start failures and time-outs, and that
 * SpawnedProcess stops its program together with a background child.
 */
#include "tests/support/process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace vexa::test {
namespace {

TEST(RunProcess, CapturesOutputErrorAndExitCodeWithoutAShell) {
    ProcessResult result = RunProcess(
        {"sh", "-c", "printf '%s' \"out $1\"; printf err >&2; exit 3", "sh", "a b;$(x)"});
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(result.out, "out a b;$(x)");
    EXPECT_EQ(result.err, "err");
    EXPECT_FALSE(result.timed_out);
}

TEST(RunProcess, ReportsAProgramThatCannotStart) {
    ProcessResult result = RunProcess({"vexa-no-such-program"});
    EXPECT_EQ(result.exit_code, -1);
    EXPECT_NE(result.err.find("vexa-no-such-program"), std::string::npos);
    EXPECT_EQ(RunProcess({}).exit_code, -1);
}

TEST(RunProcess, KillsTheProgramAndWhatItStartedAtTheTimeOut) {
    // The background sleep keeps the output pipes open, so reading ends only when the group is
    // killed at 200 ms.
    ProcessResult result =
        RunProcess({"sh", "-c", "sleep 30 & sleep 30"}, std::chrono::milliseconds(200));
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.exit_code, 128 + SIGKILL);
}

// A missing or unreadable stat file means the process is gone, and a state field of "Z" means a
// zombie, which also counts as gone.
bool ProcessGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string fields[3];
    return !(stat >> fields[0] >> fields[1] >> fields[2]) || fields[2] == "Z";
}

TEST(SpawnedProcess, StopEndsTheProgramAndItsChildren) {
    TempDir temp;
    const std::string pid_file = temp.path() + "/child.pid";
    SpawnedProcess process({"sh", "-c", "sleep 300 & echo $! > " + pid_file + "; wait"});
    const std::optional<std::string> line = WaitForFirstLine(pid_file, std::chrono::seconds(5));
    ASSERT_TRUE(line.has_value());
    const pid_t child = std::stoi(*line);
    EXPECT_FALSE(ProcessGone(child));
    EXPECT_TRUE(process.Running());
    // The shell dies from SIGTERM, so the result is 128 + 15.
    EXPECT_EQ(process.Stop(), 128 + SIGTERM);
    EXPECT_FALSE(process.Running());
    EXPECT_TRUE(WaitForProcessEnd(child, std::chrono::seconds(5)));
    EXPECT_TRUE(ProcessGone(child));
}

TEST(SpawnedProcess, ThrowsWhenTheProgramIsMissing) {
    EXPECT_THROW(SpawnedProcess({"vexa-no-such-program"}), std::runtime_error);
}

}  // namespace
}  // namespace vexa::test
