/*
 * Helpers for tests that need a real, small filesystem. ScratchFolder makes a unique folder under
 * the system temp directory and removes it with its contents on destruction. runOnSmallFilesystem
 * forks a child that enters a private mount namespace, through a user namespace when not root. The
 * child mounts a size-limited tmpfs on a scratch folder, runs the scenario and sends its text
 * through a pipe, while the parent reads the text and the exit status. remountReadOnly and
 * fillFilesystem are for the scenario to call inside that child.
 */
#include "tests/platform/services/scratch_filesystem.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/log/error_text.h"

namespace vexa::test {
namespace {

// Exit code that marks a failed mount setup, which the parent turns into ran = false; scenario
// outcomes exit with 0 or 1.
constexpr int kCannotMount = 77;

// Must be called right after the failing call, before anything else can change errno.
std::string errnoText(const char* what) {
    return std::string(what) + ": " + errorText(errno);
}

bool writeText(const char* path, const std::string& text) {
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // A single write; a short write counts as failure.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Root gets a private mount namespace directly; anybody else through a user namespace.
std::string enterPrivateMounts() {
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0) {
            return errnoText("unshare(CLONE_NEWNS)");
        }
    } else {
        // Read before unshare, because inside the new user namespace the ids show as unmapped
        // until the maps are written.
        uid_t uid = ::geteuid();
        gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return errnoText("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
        }
        // setgroups must be "deny" before an unprivileged process may write gid_map. The maps make
        // the outer user root inside, which allows the mounts below.
        if (!writeText("/proc/self/setgroups", "deny") ||
            !writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return errnoText("writing the user namespace's id maps");
        }
    }
    // Recursively private, so the tmpfs and any remount stay invisible outside the child.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return errnoText("making mounts private");
    }
    return "";
}

// _exit skips atexit handlers and static destructors in the child's copy of the test program.
void sendAndExit(int fd, int code, const std::string& text) {
    ssize_t written = ::write(fd, text.data(), text.size());
    (void)written;  // the parent reports a missing text as a failure anyway
    ::_exit(code);
}

}  // namespace

ScratchFolder::ScratchFolder() {
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs the string's writable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "vexa-store-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // A test may have left a folder without write permission behind.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

SmallFilesystemOutcome runOnSmallFilesystem(
    std::size_t bytes, const std::function<std::string(const std::filesystem::path&)>& scenario) {
    // Made before the fork, so both processes share the path. The child _exits without running
    // this destructor, so only the parent removes the folder.
    ScratchFolder mountPoint;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return {false, errnoText("pipe")};
    }
    // Flushes stdio so buffered output copied into the child cannot be written a second time.
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return {false, errnoText("fork")};
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        // The tmpfs exists only in the child's namespace; the parent keeps seeing an empty folder.
        std::string failure = enterPrivateMounts();
        if (failure.empty() &&
            ::mount("tmpfs", mountPoint.path().c_str(), "tmpfs", 0,
                    ("size=" + std::to_string(bytes) + ",mode=0700").c_str()) != 0) {
            failure = errnoText("mounting a tmpfs");
        }
        if (!failure.empty()) {
            sendAndExit(pipeFds[1], kCannotMount, failure);
        }
        std::string result = scenario(mountPoint.path());
        sendAndExit(pipeFds[1], result.empty() ? 0 : 1, result);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[512];
    // Reads to EOF, which comes once the child's write end closes at exit. EINTR is retried and
    // other errors stop the read.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Setup failed, so the child's text explains why the mount is unavailable.
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotMount) {
        return {false, text};
    }
    if (!WIFEXITED(status)) {
        return {true, "the scenario's process died (status " + std::to_string(status) + ")"};
    }
    // A nonzero exit with no text still yields a nonempty detail, so it is never read as success.
    if (WEXITSTATUS(status) != 0 && text.empty()) {
        text = "the scenario failed without saying why";
    }
    return {true, WEXITSTATUS(status) == 0 ? "" : text};
}

std::string remountReadOnly(const std::filesystem::path& mountPoint) {
    if (::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        return errnoText("remounting read-only");
    }
    return "";
}

// Writes 4 KiB blocks until write fails. ENOSPC is the expected end and gives "", while any other
// error is reported.
std::string fillFilesystem(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errnoText("creating the filler file");
    }
    std::vector<char> block(4096, 'x');
    for (;;) {
        ssize_t written = ::write(fd, block.data(), block.size());
        if (written < 0) {
            int err = errno;
            ::close(fd);
            return err == ENOSPC ? "" : std::string("filling the disk: ") + errorText(err);
        }
    }
}

}  // namespace vexa::test
