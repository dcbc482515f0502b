/*
 * Tests FileUserDefaults, a JSON key store in one file. Values must survive reopening, in a 0600
 * file inside a 0700 folder, with nothing else left beside it. An unreadable file must give a
 * clear loadError and be moved aside to ".corrupt" at the first save. Nesting up to
 * kUserDefaultsMaxDepth must round-trip. A save failing on a full disk must leave value and file
 * untouched; that test runs on a 256 KiB tmpfs in a child and is skipped where none can be
 * mounted.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "platform/services/file_user_defaults.h"
#include "tests/platform/services/scratch_filesystem.h"

namespace vexa {
namespace {

// Whole file as raw bytes; a missing file gives "".
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts the entries directly in folder, used to catch temporary or leftover files.
size_t filesIn(const std::filesystem::path& folder) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                             std::filesystem::directory_iterator()));
}

// Escaped quotes and a non-ASCII letter check that strings round-trip byte for byte.
const nlohmann::json kAuthData = {{"AccessTokenKey", "token \"quoted\" é"},
                                  {"ExpirationDateKey", 1700000000},
                                  {"UserIDKey", "12345"}};

TEST(FileUserDefaultsTest, ValuesPersistInAnOwnerOnlyFileWithNothingLeftBeside) {
    test::ScratchFolder folder;
    // The "data" folder does not exist yet, so the store must create it, with mode 0700.
    std::filesystem::path path = folder.path() / "data" / FileUserDefaults::kFileName;
    {
        FileUserDefaults defaults(path);
        EXPECT_EQ(defaults.loadError(), "");
        ASSERT_TRUE(defaults.setObject(kAuthData, "VexaPlumoAuthData")) << defaults.lastError();
        ASSERT_TRUE(defaults.setObject({{"UserName", "someone"}}, "VexaPlumoUserData"));
        ASSERT_TRUE(defaults.removeObjectForKey("VexaPlumoUserData"));
    }
    FileUserDefaults reopened(path);
    EXPECT_EQ(reopened.objectForKey("VexaPlumoAuthData"), kAuthData);
    EXPECT_FALSE(reopened.objectForKey("VexaPlumoUserData").has_value());

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Only the store file: saving left no temporary file behind.
    EXPECT_EQ(filesIn(path.parent_path()), 1u);

    // A file from before they were owner-only is made so as soon as it is opened.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // Merely opening the file is expected to tighten its mode back to 0600.
    EXPECT_EQ(FileUserDefaults(path).objectForKey("VexaPlumoAuthData"), kAuthData);
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(FileUserDefaultsTest, UnreadableFileIsAClearErrorAndIsKeptAsideAtTheFirstSave) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"not JSON", "{\"VexaPlumoAuthData\": {", "not valid JSON"},
        {"not an object", "[1, 2, 3]", "does not hold a JSON object"},
        {"too deep", std::string(100, '[') + std::string(100, ']'), "nested deeper"},
        {"too large", std::string(kUserDefaultsMaxBytes + 1, ' '), "larger than"},
        {"invalid UTF-8", "{\"k\": \"\xff\xfe\"}", "not valid JSON"},
    };
    // Each case writes raw bytes at 0644 and expects loadError to contain the case's phrase and
    // the store to be empty. A save must then move the bytes unchanged to path + ".corrupt" at
    // 0600 and write a readable file. "too large" is one byte over kUserDefaultsMaxBytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScratchFolder folder;
        std::filesystem::path path = folder.path() / FileUserDefaults::kFileName;
        std::ofstream(path, std::ios::binary) << c.bytes;
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);

        FileUserDefaults defaults(path);
        EXPECT_NE(defaults.loadError().find(c.error), std::string::npos) << defaults.loadError();
        EXPECT_FALSE(defaults.objectForKey("k").has_value());
        ASSERT_TRUE(defaults.setObject("v", "k")) << defaults.lastError();
        EXPECT_EQ(fileBytes(path.string() + ".corrupt"), c.bytes);
        struct stat info {};
        ASSERT_EQ(::stat((path.string() + ".corrupt").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << "what it may hold is still the owner's";
        EXPECT_EQ(FileUserDefaults(path).objectForKey("k"), "v");
    }
}

TEST(FileUserDefaultsTest, DeeplyNestedButAllowedValuesRoundTrip) {
    test::ScratchFolder folder;
    std::filesystem::path path = folder.path() / FileUserDefaults::kFileName;
    nlohmann::json nested = "leaf";
    // Wraps the leaf kUserDefaultsMaxDepth - 1 times; with a limit of 3 that gives [["leaf"]].
    for (int depth = 1; depth < kUserDefaultsMaxDepth; ++depth) {
        nested = nlohmann::json::array({nested});
    }
    ASSERT_TRUE(FileUserDefaults(path).setObject(nested, "deep"));
    FileUserDefaults reopened(path);
    EXPECT_EQ(reopened.loadError(), "");
    EXPECT_EQ(reopened.objectForKey("deep"), nested);
}

TEST(FileUserDefaultsTest, FullDiskKeepsTheStoredValues) {
    // Runs in the forked child, so failures are returned as text instead of asserted.
    auto outcome = test::runOnSmallFilesystem(256 * 1024, [](const std::filesystem::path& mount) {
        std::filesystem::path path = mount / FileUserDefaults::kFileName;
        FileUserDefaults defaults(path);
        if (!defaults.setObject(kAuthData, "VexaPlumoAuthData")) {
            return "setting up: " + defaults.lastError();
        }
        std::string before = fileBytes(path);
        if (std::string error = test::fillFilesystem(mount / "filler"); !error.empty()) {
            return error;
        }
        // A 64 KiB value cannot fit on the filled disk, so this save has to fail.
        if (defaults.setObject(std::string(64 * 1024, 'x'), "VexaPlumoAuthData")) {
            return std::string("a save on a full disk reported success");
        }
        // The error text is expected to carry the system's message for ENOSPC.
        if (defaults.lastError().find("No space left") == std::string::npos) {
            return "unclear error: " + defaults.lastError();
        }
        if (defaults.objectForKey("VexaPlumoAuthData") != kAuthData || fileBytes(path) != before) {
            return std::string("the stored value changed");
        }
        // With the filler gone, only the store file should remain; a temporary file from the
        // failed save would make two.
        std::filesystem::remove(mount / "filler");
        if (filesIn(mount) != 1) {
            return std::string("a temporary file was left behind");
        }
        return std::string();
    });
    // ran is false only when the tmpfs could not be set up, so the test skips instead of failing.
    if (!outcome.ran) {
        GTEST_SKIP() << "no private tmpfs on this machine: " << outcome.detail;
    }
    EXPECT_EQ(outcome.detail, "");
}

}  // namespace
}  // namespace vexa
