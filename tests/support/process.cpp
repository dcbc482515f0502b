/*
 * Runs external programs for tests through posix_spawn with no shell, each in a process group of
 * its own, so that a time-out or a stop can signal the program and everything it started.
 * RunProcess connects stdout and stderr to pipes and polls both until they close or a deadline
 * passes. It then waits for the exit with WaitForProcessEnd and reaps the process, killing the
 * group on time-out. SpawnedProcess starts a background program that writes to a log file and
 * keeps reaped_ and exit_code_, so that Running, Stop, WaitExit and the destructor never wait on
 * an already reaped pid. ThreadStacksOfThisProcess uses SpawnedProcess to run gdb against this
 * very process.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/log/error_text.h"

// The POSIX process environment; passing it gives each program this process's environment as it
// stands at spawn time.
extern char** environ;

namespace vexa::test {
namespace {

// The cap applies to each stream separately.
constexpr size_t kMaxCapture = 64 * 1024 * 1024;
// How long Stop lets the group handle SIGTERM before it sends SIGKILL.
constexpr std::chrono::seconds kTermGrace{5};

using Clock = std::chrono::steady_clock;

// Maps a wait status the way a shell does: exit 3 gives 3, death by SIGKILL (9) gives 137, and any
// other status gives -1.
int ExitCodeOf(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}

// The pointers borrow the strings' storage, so `argv` must outlive the vector. The trailing
// nullptr ends the list, as posix_spawn requires.
std::vector<char*> ArgvPointers(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const std::string& arg : argv) {
        pointers.push_back(const_cast<char*>(arg.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Starts argv in a process group of its own, so a kill reaches what it starts too. The file
// actions set up its stdio; returns the pid or -errno.
pid_t Spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions) {
    // An empty argv is refused before anything is set up; RunProcess turns this into a "(nothing)"
    // message.
    if (argv.empty()) {
        return -EINVAL;
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group 0 makes the child's group id equal to its pid, which is why kill(-pid, ...) elsewhere
    // reaches the whole group.
    posix_spawnattr_setpgroup(&attributes, 0);
    // The test's blocked or ignored signals (SIGPIPE, for one) must not leak into the program.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // Looking the program up here means a missing program comes back as ENOENT without any spawn
    // attempt.
    std::string path = FindExecutable(argv[0]);
    pid_t pid = -1;
    auto pointers = ArgvPointers(argv);
    int error = path.empty() ? ENOENT
                             : posix_spawn(&pid, path.c_str(), actions, &attributes,
                                           pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    // Packing the error as a negative errno keeps the pid and the failure in one value; callers
    // check for < 0.
    return error == 0 ? pid : -error;
}

// Kills the group at once and reaps the leader; returns how it ended.
int KillAndReap(pid_t pid) {
    ::kill(-pid, SIGKILL);
    int status = 0;
    // The loop repeats only when a signal interrupts the wait; the SIGKILL above keeps the wait
    // short.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return ExitCodeOf(status);
}

// Does one read per poll wake-up. EINTR and EAGAIN leave the stream open, while end-of-file or any
// other error marks it closed.
void Drain(int fd, std::string& into, bool& open) {
    char chunk[65536];
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (n <= 0) {
        open = false;
        return;
    }
    // Past the cap the data is still read but dropped, so the program never blocks on a full pipe.
    // With 64 MiB minus 1 KiB held and a 64 KiB read, only 1 KiB is kept.
    into.append(chunk, std::min(static_cast<size_t>(n), kMaxCapture - into.size()));
}

}  // namespace

// A name containing '/' is checked as given. Otherwise the search runs through PATH (or
// "/usr/bin:/bin" when PATH is unset), then /usr/sbin and /sbin, and the first regular file this
// process may execute wins.
std::string FindExecutable(const std::string& name) {
    auto executable = [](const std::string& path) {
        struct stat info;
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
               ::access(path.c_str(), X_OK) == 0;
    };
    if (name.find('/') != std::string::npos) {
        return executable(name) ? name : "";
    }
    const char* env_path = std::getenv("PATH");
    std::string dirs =
        std::string(env_path != nullptr ? env_path : "/usr/bin:/bin") + ":/usr/sbin:/sbin";
    size_t start = 0;
    // Empty pieces are skipped and the npos break ends the loop: "/a::/b" tries "/a", skips "",
    // then tries "/b".
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
        if (!dir.empty() && executable(dir + "/" + name)) {
            return dir + "/" + name;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return "";
}

// The pipes are O_CLOEXEC, so the program gets only the copies dup2 places on fds 1 and 2, and
// stdin reads /dev/null.
ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
    ProcessResult result;
    int out_pipe[2], err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
        result.err = "pipe: " + errorText(errno);
        return result;
    }
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        result.err = "pipe: " + errorText(errno);
        ::close(out_pipe[0]);
        ::close(out_pipe[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // Right after the spawn the parent closes its write ends, so each read end reports end-of-file
    // once every holder of the program's output has closed it.
    pid_t pid = Spawn(argv, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (pid < 0) {
        result.err = "cannot start " + (argv.empty() ? std::string("(nothing)") : argv[0]) + ": " +
                     errorText(-pid);
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        return result;
    }

    // A single deadline covers both reading the output and waiting for the exit.
    const auto deadline = Clock::now() + timeout;
    bool out_open = true, err_open = true;
    while (out_open || err_open) {
        // Rounding up turns 0.3 ms left into 1 ms instead of 0, so the time-out is not declared
        // before the deadline.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            break;
        }
        // A closed stream's slot gets fd -1, which poll ignores.
        pollfd fds[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                         {err_open ? err_pipe[0] : -1, POLLIN, 0}};
        // A poll that times out or is interrupted loops back so the deadline is checked again.
        if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        if (fds[0].revents != 0) {
            Drain(out_pipe[0], result.out, out_open);
        }
        if (fds[1].revents != 0) {
            Drain(err_pipe[0], result.err, err_open);
        }
    }
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    // After a time-out the group is killed, so exit_code becomes 128 + SIGKILL (137).
    if (result.timed_out) {
        result.exit_code = KillAndReap(pid);
        return result;
    }
    // Both pipes closed: the program has ended or closed its output; give it until the deadline.
    if (!WaitForProcessEnd(pid,
                           std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()))) {
        result.timed_out = true;
        result.exit_code = KillAndReap(pid);
        return result;
    }
    int status = 0;
    // This waitpid reaps the child that WaitForProcessEnd saw end; if it fails, the result is -1.
    result.exit_code = ::waitpid(pid, &status, 0) == pid ? ExitCodeOf(status) : -1;
    return result;
}

// Actions run in order: fd 1 is opened on the log (create, append, mode 0644) before fd 2
// duplicates it, so stderr and stdout land in the same file.
SpawnedProcess::SpawnedProcess(const std::vector<std::string>& argv, const std::string& log_path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const char* log = log_path.empty() ? "/dev/null" : log_path.c_str();
    posix_spawn_file_actions_addopen(&actions, 1, log, O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_ = Spawn(argv, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ < 0) {
        throw std::runtime_error("cannot start " +
                                 (argv.empty() ? std::string("(nothing)") : argv[0]) + ": " +
                                 errorText(-pid_));
    }
}

SpawnedProcess::~SpawnedProcess() {
    Stop();
}

// Checks for an exit without blocking. Once the child is reaped, its exit code is cached and its
// group gets SIGKILL. reaped_ keeps later calls from waiting on a pid that may since belong to
// another process.
bool SpawnedProcess::Running() {
    if (reaped_) {
        return false;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        exit_code_ = ExitCodeOf(status);
        // Whatever it started dies with it.
        ::kill(-pid_, SIGKILL);
        return false;
    }
    return true;
}

// Sends SIGTERM to the group and waits up to 5 s, then falls back to KillAndReap. The last SIGKILL
// also catches group members that outlived the leader. A shell that dies from SIGTERM returns 143.
int SpawnedProcess::Stop() {
    if (!Running()) {
        return exit_code_;
    }
    ::kill(-pid_, SIGTERM);
    if (WaitForProcessEnd(pid_, kTermGrace)) {
        Running();  // reaps it
    } else {
        exit_code_ = KillAndReap(pid_);
        reaped_ = true;
    }
    ::kill(-pid_, SIGKILL);
    return exit_code_;
}

// Sends no signal. It returns -1 while the program still runs after `limit`, and otherwise reaps
// it through Running().
int SpawnedProcess::WaitExit(std::chrono::milliseconds limit) {
    if (Running() && !WaitForProcessEnd(pid_, limit)) {
        return -1;
    }
    Running();  // reaps it
    return exit_code_;
}

// Opens a pidfd through syscall and polls it with the time left, clamped at 0. After an EINTR the
// time left is worked out again.
bool WaitForProcessEnd(pid_t pid, std::chrono::milliseconds limit) {
    // A process's descriptor turns readable once it has ended; one that cannot be had
    // (ESRCH) is of a process already gone.
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (process < 0) {
        if (errno == ESRCH) {
            return true;
        }
        throw std::runtime_error("pidfd_open: " + errorText(errno));
    }
    const auto deadline = Clock::now() + limit;
    int ready = 0;
    do {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ended{process, POLLIN, 0};
        ready = ::poll(&ended, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
    } while (ready < 0 && errno == EINTR);
    ::close(process);
    // A poll result of 0 means `limit` ran out before the process ended.
    return ready > 0;
}

std::string ThreadStacksOfThisProcess() {
    if (FindExecutable("gdb").empty()) {
        return "(no gdb to show the threads' stacks)";
    }
    // gdb writes to a file, not a pipe: this process, which would read the pipe, stands still
    // while gdb is attached, and a full pipe would hold both for good.
    char log[] = "/tmp/vexa-stacks-XXXXXX";
    // mkstemp fills in the X's and creates the file; only its name is kept, and gdb's output is
    // appended to it.
    const int fd = mkstemp(log);
    if (fd < 0) {
        return std::string("(no file for the stacks: ") + errorText(errno) + ")";
    }
    close(fd);
    int status = -1;
    {
        SpawnedProcess gdb({"gdb", "-nx", "-batch", "-p", std::to_string(getpid()), "-ex",
                            "thread apply all backtrace 30"},
                           log);
        // If gdb is still running after 120 s, status becomes -1, and leaving the scope stops gdb.
        status = gdb.WaitExit(std::chrono::seconds(120));
    }
    std::ifstream in(log);
    std::string stacks((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(log);
    // On a non-zero status, gdb's own output is returned as the reason there are no stacks.
    return status == 0 ? stacks : "(gdb could not show the stacks: " + stacks + ")";
}

}  // namespace vexa::test
