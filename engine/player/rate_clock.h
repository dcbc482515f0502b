// The clock a player core paces its pictures and sound by: monotonic, and running at the
// playback rate (media microseconds per wall microsecond). A change of rate bends the clock
// where it stands instead of moving it, so an instant anchored on it (the reference at which
// media time 0 is due) stays valid and the position runs on from where it was. At rate 1 it
// runs with os_clock_us, microsecond for microsecond.
#pragma once

#include <pthread.h>

#include <cstdint>

// The rates the engine plays at.
constexpr double kMinPlaybackRate = 0.5;
constexpr double kMaxPlaybackRate = 2.0;

// A requested rate as it will be played: clamped into the range above. False (and `rate`
// untouched) for one that is not a number or infinite, which is refused.
bool clamp_playback_rate(double* rate);

class RateClock {
public:
    RateClock();
    ~RateClock();
    RateClock(const RateClock&) = delete;
    RateClock& operator=(const RateClock&) = delete;

    int64_t NowUs() const;
    double rate() const;
    // Takes a rate that clamp_playback_rate accepted; the clock goes on from where it stands.
    void SetRate(double rate);
    // Wall microseconds until this clock reaches `instant_us` (0 or less once it has), at the
    // rate it runs at now: a later change of rate moves it, so whoever waits for it has to be
    // rung by the change and ask again.
    int64_t WallUsUntil(int64_t instant_us) const;

private:
    int64_t NowLocked(uint64_t wall_us) const;

    mutable pthread_mutex_t lock_;
    uint64_t base_wall_us_ = 0;  // guarded by lock_: the os_clock_us of the last change
    int64_t base_us_ = 0;        // guarded by lock_: this clock's reading then
    double rate_ = 1.0;          // guarded by lock_
};
