// A reachability watch that tests set by hand.
#pragma once

#include <mutex>

#include "platform/services/notification_center.h"
#include "platform/services/reachability.h"

namespace vexa {

class FakeReachability final : public Reachability {
public:
    explicit FakeReachability(NotificationCenter& center,
                              NetworkStatus initial = NetworkStatus::ReachableViaWiFi)
        : center_(center), status_(initial) {}

    NetworkStatus currentReachabilityStatus() const override;
    bool startNotifier() override;
    void stopNotifier() override;

    // Posts the change notification on the calling thread when the status changes and the
    // notifier runs.
    void setStatus(NetworkStatus status);

private:
    NotificationCenter& center_;  // fixed at construction
    mutable std::mutex lock_;
    NetworkStatus status_;    // guarded by lock_
    bool notifying_ = false;  // guarded by lock_
};

}  // namespace vexa
