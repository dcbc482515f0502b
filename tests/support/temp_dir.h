// A private folder under $TMPDIR (or /tmp) that is removed with everything in it.
#pragma once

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

}  // namespace vexa::test
