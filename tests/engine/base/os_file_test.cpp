/*
 * Tests the os_ file wrappers against plain POSIX behaviour. Each test in the fixture gets a fresh
 * directory under /tmp, made by mkdtemp and removed with all its contents afterwards. The tests
 * cover the fopen modes, close-on-exec descriptors and permission bits, null paths, and
 * os_strndup's length and NUL limits.
 */
#include "engine/base/os_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class OsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the Xs in this writable buffer.
        char pattern[] = "/tmp/vexa-os-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const char* name) const { return (dir_ / name).string(); }
    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path dir_;
};

TEST_F(OsFile, OpenModes) {
    const std::string missing = Path("missing");
    // Read modes never create a missing file, which the exists check confirms.
    EXPECT_EQ(os_fopen(missing.c_str(), "r+"), nullptr);
    EXPECT_EQ(os_fopen(missing.c_str(), "rb"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(missing));

    const std::string created = Path("created");
    FILE* f = os_fopen(created.c_str(), "w+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::filesystem::file_size(created), 0u);
    std::fputs("abc", f);
    std::rewind(f);
    char back[4] = {};
    // Rewinding is needed between the write and the read on one stream.
    EXPECT_EQ(std::fread(back, 1, 3, f), 3u);  // "+" made it readable too
    EXPECT_STREQ(back, "abc");
    EXPECT_EQ(std::fclose(f), 0);

    const std::string truncated = Path("truncated");
    Write(truncated, "old content");
    f = os_fopen(truncated.c_str(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(Read(truncated), "");

    const std::string appended = Path("appended");
    Write(appended, "0123");
    f = os_fopen(appended.c_str(), "a");
    ASSERT_NE(f, nullptr);
    // Append mode puts the position at the old end when the file is opened, not only when writing.
    EXPECT_EQ(std::ftell(f), 4);  // positioned at the old end
    std::fputs("45", f);
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(Read(appended), "012345");

    const std::string updated = Path("updated");
    Write(updated, "hello");
    f = os_fopen(updated.c_str(), "r+");
    ASSERT_NE(f, nullptr);
    std::fputs("J", f);
    EXPECT_EQ(std::fclose(f), 0);
    // r+ writes from the start without truncating, so only the first byte changes.
    EXPECT_EQ(Read(updated), "Jello");
}

TEST_F(OsFile, DescriptorsAreCloseOnExec) {
    const std::string path = Path("cloexec");
    const int fd = os_open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // Without close-on-exec, a child process started with exec would inherit the descriptor.
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    close(fd);
    // The mode 0600 passed to os_open must give exactly owner read and write.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    FILE* f = os_fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_NE(fcntl(fileno(f), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(std::fclose(f), 0);
}

TEST_F(OsFile, NullPathFailsWithNoSuchFile) {
    errno = 0;
    // A null path is reported as ENOENT rather than crashing.
    EXPECT_EQ(os_open(nullptr, O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    struct stat info {};
    errno = 0;
    EXPECT_EQ(os_stat(nullptr, &info), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(os_fopen(nullptr, "r"), nullptr);
}

TEST(OsStrndup, CopiesAtMostNBytesAndStopsAtNul) {
    struct Case {
        const char* text;
        size_t n;
        const char* expected;
    };
    const char embedded[] = {'a', 'b', '\0', 'c', 'd'};
    // `embedded` has a NUL inside its five bytes, so the copy stops at "ab". n = 0 gives an empty
    // string that is still allocated and freed.
    const Case cases[] = {
        {"hello", 3, "hel"}, {"hello", 5, "hello"}, {"hello", 50, "hello"},
        {"", 4, ""},         {"x", 0, ""},          {embedded, 5, "ab"},
    };
    for (const auto& c : cases) {
        char* copy = os_strndup(c.text, c.n);
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy, c.expected);
        // Copies are released with std::free, so os_strndup must allocate with malloc.
        std::free(copy);
    }
}

}  // namespace
