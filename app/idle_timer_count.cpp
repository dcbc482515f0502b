/*
 * Counts what needs the screen kept awake, and tells the platform only when the count crosses
 * zero.
 */
#include "app/idle_timer_count.h"

#include <algorithm>

namespace vexa {

void IdleTimerCount::setIdleTimerCount(int count) {
    std::lock_guard<std::mutex> changing(changeLock_);
    apply(count);
}

void IdleTimerCount::change(int delta) {
    std::lock_guard<std::mutex> changing(changeLock_);
    // changeLock_ spans both the read and the store, so two concurrent changes cannot lose one
    // delta.
    apply(idleTimerCount() + delta);
}

int IdleTimerCount::idleTimerCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    return count_;
}

void IdleTimerCount::apply(int count) {
    const int stored = std::max(count, 0);
    {
        std::lock_guard<std::mutex> lock(lock_);
        count_ = stored;
    }
    const bool awake = stored > 0;
    // Going from 1 to 2, or 2 to 1, tells nothing. Going from 1 to 0 tells false, and from 0 to 1
    // tells true.
    if (awake != awake_) {
        awake_ = awake;
        if (keepAwake_) {
            keepAwake_(awake);
        }
    }
}

}  // namespace vexa
