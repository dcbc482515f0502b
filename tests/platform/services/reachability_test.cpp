/*
 * Tests reachability detection against a fake network tree built by FakeNetworkTree.
 * probeNetworkStatus reads its interface and route tables and must decide by whether a default
 * route goes through an up interface, with Wi-Fi preferred over cellular. LinuxReachability
 * re-checks the tree on its own thread at a given interval and posts
 * kReachabilityChangedNotification, with itself as sender, on each change. ChangeRecorder counts
 * those posts under a lock so the test thread can wait for them. FakeReachability posts
 * synchronously from setStatus, only after startNotifier and only on a real change.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/services/fake_reachability.h"
#include "platform/services/linux_reachability.h"
#include "tests/platform/services/fake_network_tree.h"

namespace vexa {
namespace {

using test::FakeNetworkTree;

// Thirty-two zero hex digits, used for the source address column and as the destination of the
// IPv6 default route.
const std::string kZeros(32, '0');

// Builds one route line. Only destination, prefix length, flags and interface name vary; the zero
// source, its "00" prefix, next hop and counter columns are fixed.
std::string ipv6Route(const std::string& destination, const std::string& prefix,
                      const std::string& flags, const std::string& name) {
    return destination + " " + prefix + " " + kZeros + " 00 fe800000000000000000000000000001 " +
           "00000400 00000001 00000000 " + flags + " " + name + "\n";
}

TEST(ReachabilityProbeTest, DefaultRouteThroughAnUpInterfaceDecides) {
    struct Case {
        const char* name;
        std::string ipv4;
        std::string ipv6;
        NetworkStatus expected;
    } cases[] = {
        {"no routes", "", "", NetworkStatus::NotReachable},
        {"Wi-Fi", FakeNetworkTree::defaultIpv4Route("wlan0"), "", NetworkStatus::ReachableViaWiFi},
        {"wired counts as Wi-Fi", FakeNetworkTree::defaultIpv4Route("eth0"), "",
         NetworkStatus::ReachableViaWiFi},
        {"cellular only", FakeNetworkTree::defaultIpv4Route("modem0"), "",
         NetworkStatus::ReachableViaWWAN},
        {"cellular named wwan", FakeNetworkTree::defaultIpv4Route("wwan1"), "",
         NetworkStatus::ReachableViaWWAN},
        {"cellular and Wi-Fi",
         FakeNetworkTree::defaultIpv4Route("modem0") + FakeNetworkTree::defaultIpv4Route("wlan0"),
         "", NetworkStatus::ReachableViaWiFi},
        {"interface down", FakeNetworkTree::defaultIpv4Route("down0"), "",
         NetworkStatus::NotReachable},
        {"route not up", FakeNetworkTree::defaultIpv4Route("wlan0", "0002"), "",
         NetworkStatus::NotReachable},
        {"local network only", "wlan0\t0002A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n",
         "", NetworkStatus::NotReachable},
        {"IPv6 default", "", ipv6Route(kZeros, "00", "00000003", "wlan0"),
         NetworkStatus::ReachableViaWiFi},
        {"IPv6 reject route on loopback", "", ipv6Route(kZeros, "00", "00200200", "lo"),
         NetworkStatus::NotReachable},
        {"IPv6 prefix route only", "",
         ipv6Route("fe800000000000000000000000000000", "40", "00000001", "wlan0"),
         NetworkStatus::NotReachable},
        {"garbage lines", "nonsense\n\t\t\n", "short line\n", NetworkStatus::NotReachable},
    };
    // Each case gets a fresh tree with the same six interfaces. The expectations show eth0
    // (untyped) counting as Wi-Fi, wwan1 (untyped) as cellular by its name, and down0, given
    // "down", as unusable.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNetworkTree tree;
        tree.addInterface("lo", "loopback", "unknown");
        tree.addInterface("wlan0", "wireless");
        tree.addInterface("eth0", "");
        tree.addInterface("modem0", "wwan");
        tree.addInterface("wwan1", "");
        tree.addInterface("down0", "", "down");
        tree.setIpv4Routes(c.ipv4);
        tree.setIpv6Routes(c.ipv6);
        EXPECT_EQ(probeNetworkStatus({tree.sysClassNet(), tree.procNet()}), c.expected);
    }
}

// Collects reachability notifications from whichever thread posts them.
class ChangeRecorder {
public:
    // Bound to watch as sender, so two recorders on one center count only their own Reachability's
    // posts. The handler runs on whichever thread posts, hence the lock.
    ChangeRecorder(NotificationCenter& center, const Reachability& watch)
        : observation_(center.addObserver(
              kReachabilityChangedNotification,
              [this](const Notification&) {
                  std::lock_guard lock(lock_);
                  ++count_;
                  postedOn_ = std::this_thread::get_id();
                  changed_.notify_all();
              },
              &watch)) {}

    // Waits (without a deadline that matters) until `count` notifications arrived.
    bool waitFor(int count) {
        std::unique_lock lock(lock_);
        // Returns false after 30 seconds, so a silent notifier fails the test instead of hanging
        // it.
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return count_ >= count; });
    }
    int count() {
        std::lock_guard lock(lock_);
        return count_;
    }
    std::thread::id postedOn() {
        std::lock_guard lock(lock_);
        return postedOn_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int count_ = 0;             // guarded by lock_
    std::thread::id postedOn_;  // guarded by lock_
    // Declared last, so it is destroyed first: the observer is removed, waiting for any running
    // handler, before lock_ and changed_ go away.
    NotificationCenter::Observation observation_;
};

TEST(LinuxReachabilityTest, NotifierPostsEachChangeFromItsOwnThread) {
    FakeNetworkTree tree;
    tree.addInterface("wlan0", "wireless");
    tree.addInterface("modem0", "wwan");
    NotificationCenter center;
    // Re-checks the tree every 10 ms.
    LinuxReachability watch(center, {tree.sysClassNet(), tree.procNet()},
                            std::chrono::milliseconds(10));
    ChangeRecorder recorder(center, watch);
    // The tree has no routes yet.
    EXPECT_EQ(watch.currentReachabilityStatus(), NetworkStatus::NotReachable);
    ASSERT_TRUE(watch.startNotifier());

    tree.setIpv4Routes(FakeNetworkTree::defaultIpv4Route("modem0"));
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(watch.currentReachabilityStatus(), NetworkStatus::ReachableViaWWAN);
    // The post came from the notifier's own thread.
    EXPECT_NE(recorder.postedOn(), std::this_thread::get_id());

    tree.setIpv4Routes(FakeNetworkTree::defaultIpv4Route("wlan0"));
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(watch.currentReachabilityStatus(), NetworkStatus::ReachableViaWiFi);

    // A witness re-checking as often sees the changes after the stop: a watcher still running
    // would have seen them too.
    LinuxReachability witness(center, {tree.sysClassNet(), tree.procNet()},
                              std::chrono::milliseconds(10));
    ChangeRecorder witnessed(center, witness);
    ASSERT_TRUE(witness.startNotifier());
    // Once this returns, recorder's count must stay fixed, so it is read right after.
    watch.stopNotifier();
    int afterStop = recorder.count();
    tree.setIpv4Routes("");
    ASSERT_TRUE(witnessed.waitFor(1));
    tree.setIpv4Routes(FakeNetworkTree::defaultIpv4Route("modem0"));
    ASSERT_TRUE(witnessed.waitFor(2));
    EXPECT_EQ(recorder.count(), afterStop);
    // Two changes were made before the stop; the starting state itself produced no post.
    EXPECT_EQ(afterStop, 2);  // no notification without a change
}

TEST(LinuxReachabilityTest, StopRightAfterStartDoesNotHang) {
    FakeNetworkTree tree;
    NotificationCenter center;
    // Start, stop and start again, twenty times, to catch a stop that lands before the notifier
    // thread has settled.
    for (int i = 0; i < 20; ++i) {
        LinuxReachability watch(center, {tree.sysClassNet(), tree.procNet()});
        ASSERT_TRUE(watch.startNotifier());
        watch.stopNotifier();
        ASSERT_TRUE(watch.startNotifier());
    }  // the destructor stops the second notifier
}

TEST(FakeReachabilityTest, PostsOnTheCallingThreadOnlyForChangesWhileNotifying) {
    NotificationCenter center;
    FakeReachability watch(center, NetworkStatus::ReachableViaWiFi);
    ChangeRecorder recorder(center, watch);
    watch.setStatus(NetworkStatus::NotReachable);  // notifier not started
    EXPECT_EQ(recorder.count(), 0);
    watch.startNotifier();
    // Already NotReachable from the earlier call, so no post; this shows that the earlier set took
    // effect even before startNotifier.
    watch.setStatus(NetworkStatus::NotReachable);  // no change
    watch.setStatus(NetworkStatus::ReachableViaWWAN);
    EXPECT_EQ(recorder.count(), 1);
    EXPECT_EQ(recorder.postedOn(), std::this_thread::get_id());
    EXPECT_EQ(watch.currentReachabilityStatus(), NetworkStatus::ReachableViaWWAN);
}

}  // namespace
}  // namespace vexa
