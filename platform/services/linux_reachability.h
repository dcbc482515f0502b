// The reachability watch of the core on Linux: the internet counts as reachable when a
// default route leaves through an interface that is up. A route through a mobile broadband
// modem is the cellular network; any other (Wi-Fi, but also a wired or virtual link, which
// costs as little) counts as Wi-Fi. The notifier wakes on the kernel's routing and link
// events, and also re-checks at an interval in case an event was missed.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/services/notification_center.h"
#include "platform/services/reachability.h"

namespace vexa {

struct NetworkStatePaths {
    std::filesystem::path sysClassNet = "/sys/class/net";
    std::filesystem::path procNet = "/proc/net";  // route and ipv6_route
};

NetworkStatus probeNetworkStatus(const NetworkStatePaths& paths);

class LinuxReachability final : public Reachability {
public:
    explicit LinuxReachability(NotificationCenter& center, NetworkStatePaths paths = {},
                               std::chrono::milliseconds recheckInterval = std::chrono::seconds(5));
    ~LinuxReachability() override;
    LinuxReachability(const LinuxReachability&) = delete;
    LinuxReachability& operator=(const LinuxReachability&) = delete;

    NetworkStatus currentReachabilityStatus() const override;
    bool startNotifier() override;
    void stopNotifier() override;

private:
    void watch(int stopFd, int netlinkFd);

    // Fixed at construction; read by the caller's thread and the watcher.
    NotificationCenter& center_;
    const NetworkStatePaths paths_;
    const std::chrono::milliseconds recheckInterval_;

    std::mutex notifierLock_;  // serialises start and stop
    std::thread watcher_;      // guarded by notifierLock_
    int stopFd_ = -1;          // guarded by notifierLock_; an eventfd the watcher polls
    // Set by startNotifier before the watcher starts, then owned by the watcher thread.
    std::atomic<NetworkStatus> lastStatus_{NetworkStatus::NotReachable};
};

}  // namespace vexa
