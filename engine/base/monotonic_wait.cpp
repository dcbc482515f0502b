/*
 * Creates condition variables that time their waits on CLOCK_MONOTONIC and builds matching
 * absolute deadlines. A deadline from MonotonicDeadline only means the intended time for a cond
 * set up by InitMonotonicCond.
 */
#include "engine/base/monotonic_wait.h"

void InitMonotonicCond(pthread_cond_t* cond) {
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(cond, &attributes);
    pthread_condattr_destroy(&attributes);
}

timespec MonotonicDeadline(int timeout_ms) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // For 2500 ms, 2 is added to the seconds and 500000000 to the nanoseconds; a sum of 1e9 or
    // more carries one second.
    deadline.tv_sec += timeout_ms / 1000;
    deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}
