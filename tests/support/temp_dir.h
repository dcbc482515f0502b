// A private folder under $TMPDIR (or /tmp) that is removed with everything in it.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::test {

class TempDir {
public:
    explicit TempDir(std::string_view prefix = "vexa-test");  // throws std::runtime_error
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes `contents` to path()/relative, creating the folders on the way; returns the path.
    std::string WriteFile(std::string_view relative, std::string_view contents) const;

private:
    std::string path_;
};

// Writes a whole file, creating its folders; throws std::runtime_error on failure.
void WriteWholeFile(const std::string& path, std::string_view contents);
// Reads a whole file; "" when it does not exist.
std::string ReadWholeFile(const std::string& path);
// Waits until the file at `path` holds contents for which `done` holds, at most `limit`,
// reading it again at each change the kernel reports in its folder (a write, a file made or
// renamed into it): those contents, or none after `limit`.
std::optional<std::string> WaitForFileContents(const std::string& path,
                                               const std::function<bool(const std::string&)>& done,
                                               std::chrono::milliseconds limit);
// The first whole line a program writes to `path` (its log), without the newline.
std::optional<std::string> WaitForFirstLine(const std::string& path,
                                            std::chrono::milliseconds limit);

}  // namespace vexa::test
