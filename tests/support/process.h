// Running programs from tests without a shell: ffmpeg, ffprobe, curl, openssl, the web servers
// and the project's own tools. Arguments go to the program as they are, never through a shell.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace vexa::test {

struct ProcessResult {
    // The exit status; 128 + N when signal N ended it; -1 when it could not start.
    int exit_code = -1;
    std::string out;         // stdout (at most 64 MiB; the rest is dropped)
    std::string err;         // stderr, or why it could not start (same cap)
    bool timed_out = false;  // the program was killed at the time-out
};

// Runs argv[0] (looked up in PATH) with stdin from /dev/null and waits for it. At the time-out
// the program and everything it started are killed.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         std::chrono::milliseconds timeout = std::chrono::seconds(120));

// Runs a program in the background until it is stopped. The destructor ends it and every
// process it started (SIGTERM, then SIGKILL after 5 s) and reaps it.
class SpawnedProcess {
public:
    // stdout and stderr are appended to `log_path` ("" discards them). Throws
    // std::runtime_error when the program cannot start.
    explicit SpawnedProcess(const std::vector<std::string>& argv, const std::string& log_path = "");
    ~SpawnedProcess();
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    pid_t pid() const { return pid_; }
    // True while it runs; once it has ended, exit_code() says how (as in ProcessResult).
    bool Running();
    int exit_code() const { return exit_code_; }
    // Ends it as the destructor does and returns how it ended.
    int Stop();
    // Waits for it to end by itself: how it ended, or -1 while it still runs after `limit`.
    int WaitExit(std::chrono::milliseconds limit);

private:
    pid_t pid_;  // owned by the creating thread, like the whole object
    bool reaped_ = false;
    int exit_code_ = -1;
};

// Waits until process `pid` (any, not only a child) has ended, at most `limit`, on what the
// kernel reports: true once it ended (a child of ours stays to be reaped), false after `limit`.
bool WaitForProcessEnd(pid_t pid, std::chrono::milliseconds limit);

// Every thread's stack of this process as gdb prints them, for a test that gave up waiting to
// say where the program stood; or why there are none (no gdb, not allowed to attach).
std::string ThreadStacksOfThisProcess();

// The full path of an executable found in PATH, /usr/sbin or /sbin; "" when there is none.
std::string FindExecutable(const std::string& name);

}  // namespace vexa::test
