/*
 * Checks Utility's launch cleanup and backup marking inside a temporary store folder, after
 * Setting::checkDatabaseVersion has run. On first launch, clean() returns a running thread that
 * deletes the downloading folder and stores the launch time under the config key "(null)". On
 * later launches it returns a thread that cannot be joined and leaves downloads in place. Backup
 * marking writes CACHEDIR.TAG into a folder that exists and reports false for one that does not.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <string>

#include "data/utility.h"
#include "store/setting.h"
#include "tests/store/store_test_folder.h"

namespace vexa {
namespace {

TEST(UtilityClean, FirstLaunchDeletesTheDownloadsOnlyOnceAndStoresTheLaunchTime) {
    test::StoreTestFolder folder;
    Setting::checkDatabaseVersion();
    const std::filesystem::path downloads = Setting::getDownloadingFolder();
    std::filesystem::create_directories(downloads / "7");
    std::ofstream(downloads / "7" / "1.m3u8") << "#EXTM3U\n";

    const auto before = static_cast<long long>(std::time(nullptr));
    // The deletion runs on the returned thread, so it must be joined before the folder is checked.
    std::thread first = Utility::clean();
    ASSERT_TRUE(first.joinable());
    first.join();
    EXPECT_FALSE(std::filesystem::exists(downloads));
    const long long stored = std::stoll(Setting::getConfig("(null)", "0"));
    EXPECT_GE(stored, before);
    EXPECT_LE(stored, static_cast<long long>(std::time(nullptr)));

    // Later launches keep what was downloaded since.
    std::filesystem::create_directories(downloads / "8");
    std::thread later = Utility::clean();
    EXPECT_FALSE(later.joinable());
    EXPECT_TRUE(std::filesystem::exists(downloads / "8"));
}

TEST(UtilityClean, FirstLaunchWithoutDownloadsFolderIsFine) {
    test::StoreTestFolder folder;
    Setting::checkDatabaseVersion();
    std::thread cleaning = Utility::clean();
    // The returned thread is joined only if it can be, which covers both outcomes of clean().
    if (cleaning.joinable()) {
        cleaning.join();
    }
    EXPECT_FALSE(Setting::getConfig("(null)", "").empty());
}

TEST(UtilityBackup, MarksFoldersAndReportsWhatCannotBeMarked) {
    test::StoreTestFolder folder;
    const std::filesystem::path target = folder.path() / "Download";
    std::filesystem::create_directories(target);
    EXPECT_TRUE(Utility::addSkipBackupAttributeToItemAtURL(target));
    EXPECT_TRUE(std::filesystem::exists(target / "CACHEDIR.TAG"));
    EXPECT_FALSE(Utility::addSkipBackupAttributeToItemAtURL(folder.path() / "missing"));
}

}  // namespace
}  // namespace vexa
