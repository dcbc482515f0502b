// Places for tests to write: a private temporary folder, and a small file system of its own
// (a tmpfs in a private mount namespace of a child process) where a full disk or a
// read-only mount can be made for real.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace vexa::test {

class ScratchFolder {
public:
    ScratchFolder();  // aborts the test program when no temporary folder can be made
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct SmallFilesystemOutcome {
    bool ran = false;    // false: this machine cannot mount one; `detail` says why
    std::string detail;  // when ran: the scenario's failure text, "" for success
};

// Runs `scenario` in a forked child that sees a fresh tmpfs of `bytes` mounted on a new
// folder. The scenario returns "" on success or what went wrong. The child never returns
// into the test program; gtest assertions do not work inside it.
SmallFilesystemOutcome runOnSmallFilesystem(
    std::size_t bytes, const std::function<std::string(const std::filesystem::path&)>& scenario);

// Inside the scenario: makes the mount read-only. "" or the reason it failed.
std::string remountReadOnly(const std::filesystem::path& mountPoint);
// Inside the scenario: writes a file until the disk is full; "" or the reason it failed.
std::string fillFilesystem(const std::filesystem::path& file);

}  // namespace vexa::test
