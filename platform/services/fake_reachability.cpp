/*
 * Holds a status under a mutex. setStatus posts the change notification only while the notifier is
 * started and the new status differs from the old one.
 */
#include "platform/services/fake_reachability.h"

namespace vexa {

NetworkStatus FakeReachability::currentReachabilityStatus() const {
    std::lock_guard lock(lock_);
    return status_;
}

bool FakeReachability::startNotifier() {
    std::lock_guard lock(lock_);
    notifying_ = true;
    return true;
}

void FakeReachability::stopNotifier() {
    std::lock_guard lock(lock_);
    notifying_ = false;
}

void FakeReachability::setStatus(NetworkStatus status) {
    bool post;
    {
        std::lock_guard lock(lock_);
        post = notifying_ && status != status_;
        status_ = status;
    }
    // Posted after the lock is released, so an observer can call back into
    // currentReachabilityStatus without deadlocking.
    if (post) {
        center_.postNotificationName(kReachabilityChangedNotification, this);
    }
}

}  // namespace vexa
