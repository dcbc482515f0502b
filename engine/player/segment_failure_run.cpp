/*
 * Sums the unplayed milliseconds of one run of consecutive failed segments against the limit.
 */
#include "engine/player/segment_failure_run.h"

bool SegmentFailureRun::Add(int index, int64_t amount) {
    if (first_ >= 0 && index >= first_ && index <= last_) {
        return run_ms_ <= limit_ms_;
    }
    // Any index not adjacent to the run, before it or past a gap, starts a new run.
    if (first_ >= 0 && index == last_ + 1) {
        last_ = index;
        run_ms_ += amount;
    } else {
        first_ = index;
        last_ = index;
        run_ms_ = amount;
    }
    return run_ms_ <= limit_ms_;
}

void SegmentFailureRun::Reset() {
    first_ = -1;
    last_ = -1;
    run_ms_ = 0;
}
