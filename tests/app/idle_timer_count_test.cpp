/*
 * Tests IdleTimerCount, a count that tells its callback true or false only when whether the count
 * is above zero flips. One test walks a single thread through settings and changes, including
 * negative ones. The other has four threads add and take back one a thousand times each while the
 * main thread adds one, then checks the total and that no verdict repeats.
 */
#include "app/idle_timer_count.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vexa {
namespace {

TEST(IdleTimerCount, TheLockIsHeldOffWhileTheCountIsAboveZeroAndANegativeCountStoresZero) {
    std::vector<bool> heard;
    IdleTimerCount count([&](bool awake) { heard.push_back(awake); });
    // Traced: set 2 reports true; change -1 leaves 1 with no report; set -1 stores 0 and reports
    // false; change -1 stays at 0 with no report; change +1 reports true.
    count.setIdleTimerCount(2);
    count.change(-1);
    EXPECT_EQ(count.idleTimerCount(), 1);
    count.setIdleTimerCount(-1);
    EXPECT_EQ(count.idleTimerCount(), 0);
    count.change(-1);
    EXPECT_EQ(count.idleTimerCount(), 0);
    count.change(+1);
    // Only changes of the verdict reach the platform.
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));
}

TEST(IdleTimerCount, ChangesFromManyThreadsAddUp) {
    std::vector<bool> heard;
    IdleTimerCount count([&](bool awake) { heard.push_back(awake); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                count.change(+1);
                count.change(-1);
            }
        });
    }
    // The main thread's +1 races with the workers' pairs, so the final count is 1 and the last
    // verdict heard is true.
    count.change(+1);
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(count.idleTimerCount(), 1);
    ASSERT_FALSE(heard.empty());
    EXPECT_TRUE(heard.back());
    for (size_t i = 1; i < heard.size(); ++i) {
        EXPECT_NE(heard[i], heard[i - 1]) << "the platform heard the same verdict twice";
    }
}

}  // namespace
}  // namespace vexa
