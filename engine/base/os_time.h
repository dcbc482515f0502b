// Clocks and sleeping.
#pragma once

#include <cstdint>

uint64_t os_clock_us();           // monotonic microseconds; never decreases, on any thread
int os_sleep_us(int64_t micros);  // 0, or the error other than an interruption by a signal

uint64_t os_ntp_time();  // wall clock as a 64-bit NTP timestamp
// The conversion behind os_ntp_time: seconds since 1970 in the high word (moved to the 1900
// epoch, modulo 2^32), the fraction of a second in units of 2^-32 in the low word.
uint64_t os_ntp_from_unix(int64_t seconds, int64_t micros);
