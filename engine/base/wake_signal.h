// A doorbell for an engine thread that waits for any of several things to happen (a
// command, a segment settling). Whoever makes something happen rings it; the thread reads
// the count before it looks at its work and sleeps only while the count is unchanged, so a
// ring between its look and its sleep is never lost.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "engine/base/ref_count.h"

class WakeSignal : public RefCountImpl {
public:
    WakeSignal();
    ~WakeSignal() override;

    void Ring();
    uint64_t Count();
    // Returns once the count differs from seen, or after timeout_ms (negative: no time-out);
    // false on time-out.
    bool WaitPast(uint64_t seen, int timeout_ms);
    // The same up to an instant of os_clock_us, to the microsecond.
    bool WaitPastUntil(uint64_t seen, uint64_t deadline_us);

private:
    pthread_mutex_t mutex_;
    pthread_cond_t cond_;
    uint64_t count_ = 0;  // guarded by mutex_
};
