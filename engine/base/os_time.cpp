/*
 * Provides a monotonic microsecond clock, a sleep that resumes after signal interruptions, and the
 * Unix-to-NTP timestamp conversion.
 */
#include "engine/base/os_time.h"

#include <sys/time.h>

#include <cerrno>
#include <ctime>

uint64_t os_clock_us() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

int os_sleep_us(int64_t micros) {
    // Zero or negative durations return at once without calling nanosleep.
    if (micros <= 0) {
        return 0;
    }
    timespec want{static_cast<time_t>(micros / 1000000),
                  static_cast<long>((micros % 1000000) * 1000)};
    timespec left{};
    // Each retry asks only for what the interrupted call said was left.
    while (nanosleep(&want, &left) != 0) {
        if (errno != EINTR) {
            return errno;
        }
        want = left;
    }
    return 0;
}

uint64_t os_ntp_from_unix(int64_t seconds, int64_t micros) {
    constexpr uint64_t kSeconds1900To1970 = 2208988800u;
    const uint64_t high = (static_cast<uint64_t>(seconds) + kSeconds1900To1970) & 0xffffffffu;
    // Microseconds become nanoseconds and are scaled by 2^32 / 10^9. For example, 500000 us gives
    // 5e8 ns, and 5e8 << 32 / 1e9 = 2^31, which is one half. The largest value, 999999000 << 32,
    // still fits in 64 bits.
    const uint64_t low = (static_cast<uint64_t>(micros) * 1000u << 32) / 1000000000u;
    return high << 32 | (low & 0xffffffffu);
}

uint64_t os_ntp_time() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return os_ntp_from_unix(now.tv_sec, now.tv_usec);
}
