/*
 * Implements the doorbell as a counter guarded by a mutex, with a condition variable on the
 * monotonic clock. Ring increments the counter and wakes every waiter. A waiter passes the count
 * it read earlier and sleeps only while the counter still equals it, so a ring that lands before
 * the wait begins makes the wait return at once.
 */
#include "engine/base/wake_signal.h"

#include <cerrno>
#include <ctime>

#include "engine/base/monotonic_wait.h"
#include "engine/base/os_sync.h"
#include "engine/base/os_time.h"

WakeSignal::WakeSignal() {
    os_mutex_init(&mutex_);
    InitMonotonicCond(&cond_);
}

WakeSignal::~WakeSignal() {
    os_cond_destroy(&cond_);
    os_mutex_destroy(&mutex_);
}

void WakeSignal::Ring() {
    OsMutexLock lock(&mutex_);
    ++count_;
    pthread_cond_broadcast(&cond_);
}

uint64_t WakeSignal::Count() {
    OsMutexLock lock(&mutex_);
    return count_;
}

bool WakeSignal::WaitPast(uint64_t seen, int timeout_ms) {
    OsMutexLock lock(&mutex_);
    if (timeout_ms < 0) {
        while (count_ == seen) {
            os_cond_wait(&cond_, &mutex_);
        }
        return true;
    }
    const timespec deadline = MonotonicDeadline(timeout_ms);
    while (count_ == seen) {
        if (pthread_cond_timedwait(&cond_, &mutex_, &deadline) == ETIMEDOUT) {
            // On time-out it still reports whether a ring arrived, so a ring that races the
            // deadline counts as a wake-up.
            return count_ != seen;
        }
    }
    return true;
}

bool WakeSignal::WaitPastUntil(uint64_t seen, uint64_t deadline_us) {
    // os_clock_us counts CLOCK_MONOTONIC, the clock the condition waits on.
    const timespec deadline{static_cast<time_t>(deadline_us / 1000000),
                            static_cast<long>(deadline_us % 1000000) * 1000L};
    OsMutexLock lock(&mutex_);
    while (count_ == seen) {
        if (pthread_cond_timedwait(&cond_, &mutex_, &deadline) == ETIMEDOUT) {
            return count_ != seen;
        }
    }
    return true;
}
