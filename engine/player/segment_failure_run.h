// The run of consecutive failed segments a playlist is passing over. A short run is
// skipped so that one broken segment does not end the playlist; a run longer than the
// limit in media time fails it.
//
// Two walkers may report the same failed segments (the reader running on into the next
// segment and a core switch on the control thread): a segment already in the run is
// counted once and answers the run's verdict, so a walk that revisits the run can neither
// restart it nor slip past it. Not thread-safe: the owner's lock guards it.
#pragma once

#include <cstdint>

class SegmentFailureRun {
public:
    explicit SegmentFailureRun(int64_t limit_ms) : limit_ms_(limit_ms) {}

    // Segment `index` failed with `amount` ms of it unplayed. True while the run it belongs
    // to stays within the limit.
    bool Add(int index, int64_t amount);
    // Forget the run (a new playlist, or a seek: the user asked for another place).
    void Reset();
    int64_t run_ms() const { return run_ms_; }

private:
    int64_t limit_ms_;
    int first_ = -1;  // the run's segments: [first_, last_]; first_ == -1 when none
    int last_ = -1;
    int64_t run_ms_ = 0;
};
