/*
 * Creates and removes a private test folder, reads and writes whole files, and waits for a file to
 * reach some contents. TempDir makes a unique folder with mkdtemp in its constructor and deletes
 * it recursively in its destructor, and its WriteFile goes through WriteWholeFile.
 * WaitForFileContents watches the file's parent folder with inotify and then loops: it reads the
 * file, tests the text with the caller's predicate, and polls the watch until the next change or
 * the deadline. WaitForFirstLine is that wait with a newline as the goal.
 */
#include "tests/support/temp_dir.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/log/error_text.h"

namespace vexa::test {

TempDir::TempDir(std::string_view prefix) {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. For example, with TMPDIR unset and the prefix
    // "vexa-web", the pattern is /tmp/vexa-web-XXXXXX, and mkdtemp replaces the six X characters.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" +
                          std::string(prefix) + "-XXXXXX";
    // mkdtemp rewrites the X characters in place, so the pattern is copied into a writable,
    // NUL-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("cannot create a temp folder " + pattern + ": " +
                                 errorText(errno));
    }
    path_ = buffer.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing, so a folder that cannot be
    // removed is left in place without any report.
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::WriteFile(std::string_view relative, std::string_view contents) const {
    std::string path = path_ + "/" + std::string(relative);
    WriteWholeFile(path, contents);
    return path;
}

void WriteWholeFile(const std::string& path, std::string_view contents) {
    // Creates every missing folder above the file first, so a relative name with subfolders such
    // as "a/b/c.txt" works.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // flush returns the stream, and it tests false when either the open or the write failed, so
    // this one check covers both.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    // A file that cannot be opened yields no characters, so the result is "", which is what the
    // header promises for a missing file.
    contents << in.rdbuf();
    return contents.str();
}

std::optional<std::string> WaitForFileContents(const std::string& path,
                                               const std::function<bool(const std::string&)>& done,
                                               std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The descriptor is non-blocking so that the drain loop below stops once the queue is empty
    // instead of waiting for more events.
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0) {
        throw std::runtime_error("inotify_init1: " + errorText(errno));
    }
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A path with no folder part watches the current directory. Watching the folder rather than
    // the file also reports a file that does not exist yet being created there or renamed into it.
    if (::inotify_add_watch(watch, folder.empty() ? "." : folder.c_str(),
                            IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO) < 0) {
        // errno is saved before close, because close may overwrite it.
        const int error = errno;
        ::close(watch);
        throw std::runtime_error("inotify_add_watch " + folder + ": " + errorText(error));
    }
    std::optional<std::string> found;
    for (;;) {
        // Read after the watch is set: a change from then on wakes the poll below.
        std::string contents = ReadWholeFile(path);
        if (done(contents)) {
            found = std::move(contents);
            break;
        }
        // The remaining time is rounded up, so 0.3 ms left becomes a 1 ms poll rather than a 0 ms
        // poll that would return at once.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{watch, POLLIN, 0};
        // Either a spent deadline or a poll timeout ends the wait with found still empty. A poll
        // that returns -1 falls through to another read of the file.
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) == 0) {
            break;
        }
        // Events are drained without being inspected: any change in the folder leads to one more
        // read of the file.
        alignas(inotify_event) char events[4096];
        while (::read(watch, events, sizeof events) > 0) {
        }
    }
    ::close(watch);
    return found;
}

std::optional<std::string> WaitForFirstLine(const std::string& path,
                                            std::chrono::milliseconds limit) {
    std::optional<std::string> contents = WaitForFileContents(
        path, [](const std::string& text) { return text.find('\n') != std::string::npos; }, limit);
    if (contents) {
        // The predicate guaranteed a newline, so find cannot return npos here. For example,
        // "ready\nmore" becomes "ready".
        contents->resize(contents->find('\n'));
    }
    return contents;
}

}  // namespace vexa::test
