#include "engine/base/os_time.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/base/os_sync.h"

namespace {

struct NtpCase {
    int64_t seconds, micros;
    uint32_t high, low;
};

TEST(OsTime, NtpConversion) {
    const NtpCase cases[] = {
        {0, 0, 2208988800u, 0u},
        {0, 500000, 2208988800u, 2147483648u},  // half a second is 2^31
        {0, 250000, 2208988800u, 1073741824u},
        {0, 999999, 2208988800u, 4294963001u},  // just under a whole second, truncated
        {1, 0, 2208988801u, 0u},
        // 2036-02-07 06:28:16 UTC: the first NTP era ends and the high word wraps to 0.
        {2085978496, 0, 0u, 0u},
        {2085978497, 0, 1u, 0u},
    };
    for (const auto& c : cases) {
        const uint64_t ntp = os_ntp_from_unix(c.seconds, c.micros);
        EXPECT_EQ(static_cast<uint32_t>(ntp >> 32), c.high) << c.seconds << "." << c.micros;
        EXPECT_EQ(static_cast<uint32_t>(ntp), c.low) << c.seconds << "." << c.micros;
    }
}

TEST(OsTime, NtpTimeFollowsTheWallClock) {
    const uint64_t ntp = os_ntp_time();
    const auto unix_now = static_cast<uint64_t>(time(nullptr));
    const uint64_t seconds = (ntp >> 32) - 2208988800u;
    EXPECT_LE(seconds > unix_now ? seconds - unix_now : unix_now - seconds, 1u);
}

TEST(OsTime, ClockNeverDecreasesOnAnyThread) {
    std::vector<std::thread> threads;
    std::atomic<int> decreases{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            uint64_t previous = os_clock_us();
            for (int i = 0; i < 200000; ++i) {
                const uint64_t now = os_clock_us();
                if (now < previous) {
                    decreases.fetch_add(1);
                }
                previous = now;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(decreases.load(), 0);
}

void CountSignal(int /*signal*/) {}

TEST(OsTime, SleepSurvivesSignalsWithoutSleepingShortOrRestarting) {
    // A handler without SA_RESTART makes nanosleep return EINTR at every signal.
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = CountSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    std::atomic<bool> done{false};
    const pthread_t sleeper = pthread_self();
    int signals_sent = 0;
    std::thread pester([&] {
        while (!done.load()) {
            pthread_kill(sleeper, SIGUSR1);
            ++signals_sent;
            // The pace of the signals during the sleep is the stimulus.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    const uint64_t start = os_clock_us();
    const int rc = os_sleep_us(1500000);
    const uint64_t elapsed = os_clock_us() - start;
    done = true;
    pester.join();
    sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_EQ(rc, 0);
    EXPECT_GE(signals_sent, 5);
    EXPECT_GE(elapsed, 1500000u);
    // Restarting from the full duration at every one of the ~15 signals would take far
    // longer than this; resuming with the remainder does not.
    EXPECT_LT(elapsed, 3000000u);
}

TEST(OsTime, SleepOfZeroOrLessReturnsAtOnce) {
    EXPECT_EQ(os_sleep_us(0), 0);
    EXPECT_EQ(os_sleep_us(-5), 0);
}

}  // namespace
