// Whether the internet can be reached, and how: the platform's reachability watch. A watch
// whose notifier runs posts kReachabilityChangedNotification, with itself as the object, on
// the notification centre it was given, from whichever thread noticed the change.
#pragma once

namespace vexa {

enum class NetworkStatus { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

inline constexpr const char* kReachabilityChangedNotification =
    "kNetworkReachabilityChangedNotification";

class Reachability {
public:
    virtual ~Reachability() = default;
    virtual NetworkStatus currentReachabilityStatus() const = 0;
    // True when change notifications will be posted from now on.
    virtual bool startNotifier() = 0;
    virtual void stopNotifier() = 0;
};

}  // namespace vexa
