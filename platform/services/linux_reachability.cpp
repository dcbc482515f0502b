/*
 * Works out reachability from the kernel's route tables under procNet and the interface state
 * under sysClassNet. probeNetworkStatus reads them afresh on every call. The notifier thread waits
 * on an eventfd for stop, a route netlink socket for change events, and a timeout for periodic
 * rechecks. After each wake-up it probes, and posts the change notification when the result
 * differs from the last status. A mutex serialises startNotifier and stopNotifier, and the last
 * status is atomic because the watcher thread swaps it.
 */
#include "platform/services/linux_reachability.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/services/network_interfaces.h"

namespace vexa {
namespace {

// Bits of the hex flags column in both route files.
constexpr unsigned long kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned long kRouteReject = 0x0200;  // RTF_REJECT

// Interfaces that carry a default route, from /proc/net/route and /proc/net/ipv6_route.
std::vector<std::string> defaultRouteInterfaces(const std::filesystem::path& procNet) {
    std::vector<std::string> interfaces;
    std::ifstream ipv4(procNet / "route");
    std::string line;
    std::getline(ipv4, line);  // column titles
    while (std::getline(ipv4, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, refCount, use, metric, mask;
        // An IPv4 default route has an all-zero destination and mask and the up flag. The hex
        // columns are compared as text, for example "00000000".
        if (fields >> name >> destination >> gateway >> flags >> refCount >> use >> metric >>
                mask &&
            destination == "00000000" && mask == "00000000" &&
            (std::strtoul(flags.c_str(), nullptr, 16) & kRouteUp) != 0) {
            interfaces.push_back(name);
        }
    }
    std::ifstream ipv6(procNet / "ipv6_route");
    while (std::getline(ipv6, line)) {
        std::istringstream fields(line);
        std::string destination, prefix, source, sourcePrefix, nextHop, metric, refCount, use,
            flags, name;
        if (fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >>
                refCount >> use >> flags >> name &&
            destination == std::string(32, '0') && prefix == "00") {
            unsigned long bits = std::strtoul(flags.c_str(), nullptr, 16);
            if ((bits & kRouteUp) != 0 && (bits & kRouteReject) == 0) {
                interfaces.push_back(name);
            }
        }
    }
    return interfaces;
}

}  // namespace

NetworkStatus probeNetworkStatus(const NetworkStatePaths& paths) {
    bool cellular = false;
    // The first usable non-cellular default route returns Wi-Fi at once. WWAN results only when
    // every usable default route is cellular; a cellular and a non-cellular route together give
    // ReachableViaWiFi.
    for (const std::string& name : defaultRouteInterfaces(paths.procNet)) {
        if (isLoopbackInterface(paths.sysClassNet, name) ||
            !isInterfaceUp(paths.sysClassNet, name)) {
            continue;
        }
        if (!isCellularInterface(paths.sysClassNet, name)) {
            return NetworkStatus::ReachableViaWiFi;
        }
        cellular = true;
    }
    return cellular ? NetworkStatus::ReachableViaWWAN : NetworkStatus::NotReachable;
}

LinuxReachability::LinuxReachability(NotificationCenter& center, NetworkStatePaths paths,
                                     std::chrono::milliseconds recheckInterval)
    : center_(center), paths_(std::move(paths)), recheckInterval_(recheckInterval) {}

// The watcher thread uses this object, so it is stopped and joined before the members are
// destroyed.
LinuxReachability::~LinuxReachability() {
    stopNotifier();
}

// Nothing is cached; each call reads the files again.
NetworkStatus LinuxReachability::currentReachabilityStatus() const {
    return probeNetworkStatus(paths_);
}

bool LinuxReachability::startNotifier() {
    std::lock_guard lock(notifierLock_);
    // When the watcher already runs, starting again succeeds without a second thread.
    if (watcher_.joinable()) {
        return true;
    }
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0) {
        return false;
    }
    // Without the kernel's events the interval re-check still notices every change, later.
    int netlinkFd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (netlinkFd >= 0) {
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        // Subscribes to link, IPv4 route and IPv6 route changes; the socket is non-blocking, so
        // the drain loop in watch stops once it is empty.
        address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
        if (::bind(netlinkFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(netlinkFd);
            netlinkFd = -1;
        }
    }
    // Stored before the thread starts, so only changes after this point are posted.
    lastStatus_.store(probeNetworkStatus(paths_));
    // The descriptors are captured by value. The thread closes the netlink socket itself, and
    // stopNotifier closes the eventfd after the join.
    watcher_ = std::thread([this, stopFd = stopFd_, netlinkFd] { watch(stopFd, netlinkFd); });
    return true;
}

void LinuxReachability::stopNotifier() {
    std::lock_guard lock(notifierLock_);
    if (!watcher_.joinable()) {
        return;
    }
    uint64_t one = 1;
    // Writing to the eventfd makes it readable, which wakes the watcher's poll.
    ssize_t written = ::write(stopFd_, &one, sizeof one);
    (void)written;  // an eventfd write of 1 cannot fail short of overflow
    // Joined before the close, so the watcher never polls a closed descriptor.
    watcher_.join();
    ::close(stopFd_);
    stopFd_ = -1;
}

void LinuxReachability::watch(int stopFd, int netlinkFd) {
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {netlinkFd, POLLIN, 0}};
    nfds_t count = netlinkFd >= 0 ? 2 : 1;
    for (;;) {
        // A timeout returns 0 and falls through to a fresh probe, which gives the periodic
        // recheck.
        int ready = ::poll(fds, count, static_cast<int>(recheckInterval_.count()));
        // Stop is checked first, so a stop that comes together with a netlink event exits without
        // probing.
        if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
            break;
        }
        if (ready > 0 && count == 2 && (fds[1].revents & POLLIN) != 0) {
            // Only the wake-up matters; the state is read afresh from the files.
            char drain[8192];
            while (::recv(netlinkFd, drain, sizeof drain, MSG_DONTWAIT) > 0) {
            }
        }
        NetworkStatus now = probeNetworkStatus(paths_);
        // exchange stores the new status and returns the previous one in one step, so each change
        // is posted once.
        if (now != lastStatus_.exchange(now)) {
            // Posted on the watcher thread, not on the thread that started the notifier.
            center_.postNotificationName(kReachabilityChangedNotification, this);
        }
    }
    if (netlinkFd >= 0) {
        ::close(netlinkFd);
    }
}

}  // namespace vexa
