/*
 * Keeps a clock that is a straight line in wall time from the last rate change: a reading is the
 * reading taken then plus the elapsed wall microseconds times the rate. Every RateClock method
 * takes lock_, so a rate change and a reading never interleave.
 */
#include "engine/player/rate_clock.h"

#include <algorithm>
#include <cmath>

#include "engine/base/os_sync.h"
#include "engine/base/os_time.h"

bool clamp_playback_rate(double* rate) {
    // NaN and infinities are refused here, before clamping, so rate stays as it was.
    if (!std::isfinite(*rate)) {
        return false;
    }
    *rate = std::clamp(*rate, kMinPlaybackRate, kMaxPlaybackRate);
    return true;
}

RateClock::RateClock() {
    os_mutex_init(&lock_);
}

RateClock::~RateClock() {
    os_mutex_destroy(&lock_);
}

// Example: base_us_ 1000 and 400 wall microseconds since, at rate 1.5, gives 1000 + 600 = 1600.
int64_t RateClock::NowLocked(uint64_t wall_us) const {
    const auto elapsed = static_cast<int64_t>(wall_us - base_wall_us_);
    if (rate_ == 1.0) {
        return base_us_ + elapsed;
    }
    return base_us_ + std::llround(static_cast<double>(elapsed) * rate_);
}

int64_t RateClock::NowUs() const {
    OsMutexLock hold(&lock_);
    return NowLocked(os_clock_us());
}

double RateClock::rate() const {
    OsMutexLock hold(&lock_);
    return rate_;
}

void RateClock::SetRate(double rate) {
    OsMutexLock hold(&lock_);
    const uint64_t wall = os_clock_us();
    // The base moves to the present reading under the old rate, so the clock goes on from there.
    base_us_ = NowLocked(wall);
    base_wall_us_ = wall;
    rate_ = rate;
}

int64_t RateClock::WallUsUntil(int64_t instant_us) const {
    OsMutexLock hold(&lock_);
    const int64_t ahead = instant_us - NowLocked(os_clock_us());
    if (ahead <= 0 || rate_ == 1.0) {
        return ahead;
    }
    // Rounded up so that a wait never ends early: 1001 us ahead at rate 2 is 501 wall us, not 500.
    return static_cast<int64_t>(std::ceil(static_cast<double>(ahead) / rate_));
}
