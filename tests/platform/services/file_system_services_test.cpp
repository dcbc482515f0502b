/*
 * Tests the platform file-system probes against scratch trees instead of the live machine. The
 * probes covered are free space on a private 1 MiB tmpfs, the backup-exclusion tag (judged by GNU
 * tar), the hardware address picked from a fake /sys/class/net, the app data folder chosen from an
 * override and environment variables, and the battery state read from a fake power_supply folder.
 * Table-driven cases rebuild their fake tree for each case, so files from one case cannot sway the
 * next.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/services/app_data_folder.h"
#include "platform/services/backup_exclusion.h"
#include "platform/services/battery.h"
#include "platform/services/free_space.h"
#include "platform/services/hardware_address.h"
#include "tests/platform/services/fake_network_tree.h"
#include "tests/support/environment.h"

namespace vexa {
namespace {

// Returns everything the command wrote to stdout, or an empty string if the pipe cannot be opened.
// stderr appears only when the command redirects it, as the tar listing does.
std::string commandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[4096];
    // The loop ends when fread returns 0, which covers both end of file and a read error.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, n);
    }
    ::pclose(pipe);
    return output;
}

TEST(FreeSpaceTest, MatchesWhatASmallDiskHasLeft) {
    // The lambda returns an empty string on success, or a description of the first failed check.
    // outcome.ran is false when no private tmpfs could be made, and the test is then skipped
    // rather than failed.
    auto outcome = test::runOnSmallFilesystem(1 << 20, [](const std::filesystem::path& mount) {
        std::optional<std::uint64_t> empty = freeSpaceBytes(mount);
        // A fresh 1 MiB filesystem must report all 1048576 bytes free.
        if (empty != std::uint64_t{1 << 20}) {
            return "an empty 1 MiB disk reports " + std::to_string(empty.value_or(0));
        }
        std::ofstream(mount / "quarter", std::ios::binary) << std::string(256 * 1024, 'q');
        // After 256 KiB is written, exactly 1048576 - 262144 = 786432 bytes must remain.
        if (freeSpaceBytes(mount) != std::uint64_t{768 * 1024}) {
            return std::string("256 KiB written, free space did not drop by as much");
        }
        // A path that does not exist gives nullopt rather than the free space of its parent.
        if (freeSpaceBytes(mount / "missing").has_value()) {
            return std::string("a missing path has a free space");
        }
        return std::string();
    });
    if (!outcome.ran) {
        GTEST_SKIP() << "no private tmpfs on this machine: " << outcome.detail;
    }
    EXPECT_EQ(outcome.detail, "");
}

// GNU tar's --exclude-caches checks the tag's signature, so it is the judge of the format.
TEST(BackupExclusionTest, TarLeavesOutAMarkedFolder) {
    test::ScratchFolder folder;
    std::filesystem::path marked = folder.path() / "tree" / "Download";
    std::filesystem::path kept = folder.path() / "tree" / "kept";
    std::filesystem::create_directories(marked);
    std::filesystem::create_directories(kept);
    std::ofstream(marked / "segment.mav") << "media";
    std::ofstream(kept / "note.txt") << "note";

    std::string error;
    // The mark is checked both by isExcludedFromBackup and by tar, whose listing must keep the
    // unmarked folder's file and leave out segment.mav.
    ASSERT_TRUE(markExcludedFromBackup(marked, error)) << error;
    EXPECT_TRUE(isExcludedFromBackup(marked));
    EXPECT_FALSE(isExcludedFromBackup(kept));
    // Single quotes keep the scratch path whole for the shell, and 2>&1 puts tar's errors into the
    // listing so they show in the failure message.
    std::string listing = commandOutput("tar -C '" + folder.path().string() +
                                        "' --exclude-caches-all -cf - tree | tar -tf - 2>&1");
    EXPECT_NE(listing.find("tree/kept/note.txt"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("segment.mav"), std::string::npos) << listing;

    // A second mark keeps the tag as it is.
    std::ofstream(marked / kCacheDirTagName, std::ios::app) << "# a note of the user\n";
    // Marking an already tagged folder succeeds and keeps the line the user appended, so the
    // existing tag is not rewritten.
    ASSERT_TRUE(markExcludedFromBackup(marked, error));
    std::ifstream tag(marked / kCacheDirTagName);
    std::string all((std::istreambuf_iterator<char>(tag)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("# a note of the user"), std::string::npos);
}

TEST(BackupExclusionTest, OnlyFoldersCanBeMarked) {
    test::ScratchFolder folder;
    std::ofstream(folder.path() / "file") << "x";
    std::string error;
    // A regular file is refused with an error mentioning "not a folder", and a missing path is
    // refused too.
    EXPECT_FALSE(markExcludedFromBackup(folder.path() / "file", error));
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
    EXPECT_FALSE(markExcludedFromBackup(folder.path() / "missing", error));
    // A tag without the signature does not count.
    std::ofstream(folder.path() / kCacheDirTagName) << "Signature: wrong\n";
    EXPECT_FALSE(isExcludedFromBackup(folder.path()));
}

TEST(HardwareAddressTest, FirstWirelessElseFirstNonLoopbackInterface) {
    struct Interface {
        const char* name;
        const char* kind;
        const char* address;
    };
    struct Case {
        const char* name;
        std::vector<Interface> interfaces;
        std::optional<std::string> expected;
    } cases[] = {
        {"wireless wins over a wired one sorted first",
         {{"eth0", "", "00:11:22:33:44:55"}, {"wlp2s0", "wireless", "a4:5e:60:0b:0c:0d"}},
         "A4:5E:60:0B:0C:0D"},
        {"phy80211 marks a wireless one too",
         {{"eth0", "", "00:11:22:33:44:55"}, {"wlan0", "phy80211", "02:aa:bb:cc:dd:ee"}},
         "02:AA:BB:CC:DD:EE"},
        {"no wireless: first non-loopback",
         {{"eth1", "", "00:11:22:33:44:66"},
          {"eth0", "", "00:11:22:33:44:55"},
          {"a-lo", "loopback", "11:11:11:11:11:11"}},
         "00:11:22:33:44:55"},
        {"unreadable and zero addresses are passed over",
         {{"eth0", "", "garbage"},
          {"eth1", "", "00:00:00:00:00:00"},
          {"eth2", "", "00:11:22:33:44:77:88"},
          {"eth3", "", "de:ad:be:ef:00:01"}},
         "DE:AD:BE:EF:00:01"},
        {"a wireless one without an address falls back",
         {{"wlan0", "wireless", ""}, {"eth0", "", "00:11:22:33:44:55"}},
         "00:11:22:33:44:55"},
        {"only loopback", {{"lo", "loopback", "00:00:00:00:00:00"}}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    // Each case gets a fresh tree, so interfaces from earlier cases cannot affect the pick.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeNetworkTree tree;
        for (const Interface& interface : c.interfaces) {
            tree.addInterface(interface.name, interface.kind, "up", interface.address);
        }
        // Addresses come back in upper case. In the third case eth0 beats eth1 although eth1 was
        // created first, and a-lo is passed over as loopback. Malformed, all-zero and seven-byte
        // addresses are skipped.
        EXPECT_EQ(wifiHardwareAddress(tree.sysClassNet()), c.expected);
    }
    // A missing directory gives nullopt rather than an error.
    EXPECT_FALSE(wifiHardwareAddress("/nonexistent/sys/class/net").has_value());
}

TEST(AppDataFolderTest, OverrideThenXdgThenHome) {
    // An absolute XDG_DATA_HOME takes precedence over HOME, and vexavideo is appended to it.
    const test::ScopedEnvironment xdg("XDG_DATA_HOME", "/xdg/data");
    const test::ScopedEnvironment home("HOME", "/home/someone");
    EXPECT_EQ(appDataFolder(), "/xdg/data/vexavideo");
    // Without a usable XDG value, the folder falls back to HOME plus .local/share.
    test::SetEnvironment("XDG_DATA_HOME", "relative/data");  // not absolute: ignored
    EXPECT_EQ(appDataFolder(), "/home/someone/.local/share/vexavideo");
    test::SetEnvironment("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(appDataFolder(), "/home/someone/.local/share/vexavideo");
    // An explicit override beats both variables, and setting it to an empty value removes it.
    setAppDataFolder("/tmp/elsewhere");
    EXPECT_EQ(appDataFolder(), "/tmp/elsewhere");
    setAppDataFolder({});
    EXPECT_EQ(appDataFolder(), "/home/someone/.local/share/vexavideo");
}

}  // namespace
}  // namespace vexa

namespace vexa {
namespace {

// Each case uses a fresh mkdtemp folder as the power_supply root. Supplies listed with an empty
// capacity, like the mains adapter, get only a type file.
TEST(BatteryTest, TheFirstBatteryOfThePowerSuppliesWithItsLevelAndCharging) {
    struct Supply {
        const char* name;
        const char* type;
        const char* capacity;
        const char* status;
    };
    struct Case {
        const char* name;
        std::vector<Supply> supplies;
        std::optional<double> level;
        bool charging;
    } cases[] = {
        {"mains only: no battery", {{"AC", "Mains", "", ""}}, std::nullopt, false},
        {"a battery discharging",
         {{"AC", "Mains", "", ""}, {"BAT0", "Battery", "57", "Discharging"}},
         0.57,
         false},
        {"a battery charging", {{"BAT1", "Battery", "100", "Charging"}}, 1.0, true},
        {"a capacity that is no number",
         {{"BAT0", "Battery", "lots", "Full"}},
         std::nullopt,
         false},
        {"nothing", {}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char pattern[] = "/tmp/vexa-power-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const std::filesystem::path root = pattern;
        for (const Supply& supply : c.supplies) {
            std::filesystem::create_directories(root / supply.name);
            std::ofstream(root / supply.name / "type") << supply.type << "\n";
            // An empty capacity means no capacity or status file is written.
            if (*supply.capacity != '\0') {
                std::ofstream(root / supply.name / "capacity") << supply.capacity << "\n";
                std::ofstream(root / supply.name / "status") << supply.status << "\n";
            }
        }
        // A capacity percentage maps to a fraction: 57 gives 0.57 and 100 gives 1.0. A non-numeric
        // capacity, or no Battery-type entry, gives no state.
        const std::optional<BatteryState> state = readBattery(root);
        EXPECT_EQ(state.has_value(), c.level.has_value());
        if (state && c.level) {
            EXPECT_DOUBLE_EQ(state->level, *c.level);
            // The charging flag is compared only when a state exists, so for the "Full" case,
            // which yields no state, it is never checked.
            EXPECT_EQ(state->charging, c.charging);
        }
        // Removed after each case, so every iteration starts from an empty root.
        std::filesystem::remove_all(root);
    }
    EXPECT_FALSE(readBattery("/nonexistent/power_supply").has_value());
}

}  // namespace
}  // namespace vexa
