// The two rules every start of a download passes: the network rule and the free-space guard.
#include <gtest/gtest.h>

#include "downloads/download_network_rule.h"
#include "downloads/free_space_check.h"
#include "store/setting.h"
#include "tests/downloads/download_test_fixture.h"

namespace {

using vexa::NetworkStatus;

// The limit acts as 1 GiB (1073741824) compared in single precision. 1073741792 is 2^30 − 32,
// exactly halfway between the floats 2^30 − 64 and 2^30, and rounds to the even one, 2^30.
// 1073741791 rounds down to 2^30 − 64, which is short.
TEST(DownloadRules, SinglePrecisionFreeSpaceLimit) {
    EXPECT_FALSE(vexa::isEnoughFreeSpace(1000000000));
    EXPECT_FALSE(vexa::isEnoughFreeSpace(1073741791));
    EXPECT_TRUE(vexa::isEnoughFreeSpace(1073741792));
    EXPECT_TRUE(vexa::isEnoughFreeSpace(1073741824));
    EXPECT_TRUE(vexa::isEnoughFreeSpace(UINT64_MAX));
}

TEST(DownloadRules, ConfigBoolValue) {
    struct Case {
        const char* text;
        bool value;
    };
    // A true value is leading blanks, then an optional sign, then a nonzero digit, or a text
    // starting with Y or T in either case. Zeros alone, an empty text or any other first character
    // give false.
    for (const Case& c : {Case{"1", true}, Case{"0", false}, Case{"", false}, Case{" 007", true},
                          Case{"-1", true}, Case{"YES", true}, Case{"true", true},
                          Case{"no", false}, Case{"00", false}, Case{"x1", false}}) {
        EXPECT_EQ(vexa::configBoolValue(c.text), c.value) << '"' << c.text << '"';
    }
}

class NetworkRule : public download_test::DownloadTest {};

TEST_F(NetworkRule, WiFiOnlyUnlessTheConfigurationSaysOtherwise) {
    struct Case {
        NetworkStatus status;
        const char* networkConfig;  // nullptr: not stored (default "1")
        bool allowed;
    };
    const Case cases[] = {
        {NetworkStatus::ReachableViaWiFi, nullptr, true},
        {NetworkStatus::ReachableViaWWAN, nullptr, false},
        {NetworkStatus::NotReachable, nullptr, false},
        {NetworkStatus::ReachableViaWWAN, "1", false},
        {NetworkStatus::ReachableViaWWAN, "0", true},
        {NetworkStatus::NotReachable, "0", false},
    };
    // A stored value stays for the later cases, so the cases that store nothing must come first to
    // see the default.
    for (const Case& c : cases) {
        if (c.networkConfig != nullptr) {
            ASSERT_TRUE(vexa::Setting::setConfig(vexa::kNetworkConfigName, c.networkConfig));
        }
        reachability_.setStatus(c.status);
        EXPECT_EQ(vexa::checkNetwork(reachability_), c.allowed)
            << static_cast<int>(c.status) << " " << (c.networkConfig ? c.networkConfig : "-");
    }
}

class FreeSpaceGuard : public download_test::DownloadTest {
protected:
    struct Alert {
        std::string title, message, button;
    };
    // The check gets its free-byte figure from `freeBytes` instead of the disk. The alert callback
    // may run on the main thread, hence the lock.
    bool Check(std::optional<std::uint64_t> freeBytes) {
        vexa::FreeSpaceCheck check(
            mainQueue_,
            [this](const std::string& t, const std::string& m, const std::string& b) {
                std::lock_guard<std::mutex> lock(alertsLock_);
                alerts_.push_back({t, m, b});
            },
            [freeBytes](const std::filesystem::path&) { return freeBytes; });
        const bool result = check.checkFreeSpace();
        // The alert is posted to the main queue, so it is drained before the test counts alerts.
        DrainMainQueue();
        return result;
    }
    size_t AlertCount() {
        std::lock_guard<std::mutex> lock(alertsLock_);
        return alerts_.size();
    }

    std::mutex alertsLock_;
    std::vector<Alert> alerts_;  // guarded by alertsLock_
};

TEST_F(FreeSpaceGuard, WarnsOnlyWithDownloadsPending) {
    // Nothing pending: refused without a word.
    EXPECT_FALSE(Check(1000000000));
    EXPECT_EQ(AlertCount(), 0u);

    vexa::Downloading waiting;
    waiting.name = "w";
    waiting.url = "/w";
    ASSERT_TRUE(vexa::Downloading::insert(waiting));
    // Exactly 1 GiB is enough, and an unknown figure lets the download go ahead without an alert.
    EXPECT_TRUE(Check(1073741824));
    EXPECT_TRUE(Check(std::nullopt)) << "an unreadable figure allows the download";
    EXPECT_EQ(AlertCount(), 0u);

    EXPECT_FALSE(Check(1073741791));
    ASSERT_EQ(AlertCount(), 1u);
    EXPECT_EQ(alerts_[0].title, "提示");
    EXPECT_EQ(alerts_[0].message,
              "剩余空间小于1G，建议您删除看过的视频，避免下载的视频被系统清空。");
    EXPECT_EQ(alerts_[0].button, "知道了");

    // A running download counts as pending as well.
    ASSERT_TRUE(vexa::Downloading::updateStatus(IdOf("/w"), vexa::kDownloadRunning));
    // Even 5 free bytes alert only because a running download is pending.
    EXPECT_FALSE(Check(5));
    EXPECT_EQ(AlertCount(), 2u);
}

}  // namespace
