/*
 * Tests LoopMainQueue. Work posted from another thread must run on the thread that calls run(), in
 * the order it was posted. Timers must fire by due time, repeat until cancelled, and never fire
 * once cancelled. A quit() made before run() must end the next run(). Each test ends the loop by
 * posting or scheduling quit(), so run() returns once that action executes.
 */
#include "platform/services/loop_main_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace vexa {
namespace {

using std::chrono::milliseconds;

TEST(LoopMainQueueTest, WorkFromOtherThreadsRunsOnTheLoopInOrder) {
    LoopMainQueue queue;
    std::vector<int> order;  // touched on the loop's thread only
    bool allOnMain = true;
    std::thread worker([&] {
        EXPECT_FALSE(queue.isMainThread());
        for (int i = 0; i < 100; ++i) {
            // i is captured by value because the loop moves on before the action runs.
            queue.post([&, i] {
                allOnMain = allOnMain && queue.isMainThread();
                order.push_back(i);
            });
        }
        // Posted last from the same thread, so it runs after all 100 actions if order is kept; the
        // size check relies on that.
        queue.post([&] { queue.quit(); });
    });
    // Blocks this thread, which serves as the main thread, until the posted quit() runs.
    queue.run();
    worker.join();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[i], i);
    }
    EXPECT_TRUE(allOnMain);
    EXPECT_FALSE(queue.isMainThread());  // only while run() runs
}

TEST(LoopMainQueueTest, TimersFireInDueOrderRepeatAndStopWhenCancelled) {
    LoopMainQueue queue;
    std::vector<std::string> events;
    int repeats = 0;
    MainQueue::TimerId repeating = 0;
    // Cancelled before the loop starts, so it must never fire, yet its id stays nonzero (checked
    // at the end).
    MainQueue::TimerId cancelled = queue.scheduleTimer(milliseconds(5), milliseconds(0),
                                                       [&] { events.push_back("cancelled"); });
    queue.cancelTimer(cancelled);
    queue.scheduleTimer(milliseconds(300), milliseconds(0), [&] { events.push_back("late once"); });
    queue.scheduleTimer(milliseconds(1), milliseconds(0), [&] { events.push_back("early once"); });
    // Due at once, then every 2 ms, and cancels itself on its third call. The expected five events
    // are therefore three "repeat", "early once" and "late once".
    repeating = queue.scheduleTimer(milliseconds(0), milliseconds(2), [&] {
        events.push_back("repeat");
        if (++repeats == 3) {
            queue.cancelTimer(repeating);  // from inside its own action
        }
    });
    // Quits at 350 ms, 50 ms after the 300 ms timer, so "late once" is the last event.
    queue.scheduleTimer(milliseconds(350), milliseconds(0), [&] { queue.quit(); });
    queue.run();

    EXPECT_EQ(repeats, 3);
    EXPECT_EQ(std::count(events.begin(), events.end(), "cancelled"), 0);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events.back(), "late once");
    // "early once" only has to come before the last event, because its place among the repeats at
    // 0, 2 and 4 ms is not fixed.
    EXPECT_LT(std::find(events.begin(), events.end(), "early once"), events.end() - 1);
    EXPECT_NE(cancelled, 0u);
}

TEST(LoopMainQueueTest, QuitBeforeRunEndsTheNextRunAtOnce) {
    LoopMainQueue queue;
    queue.quit();
    queue.run();  // returns instead of waiting forever
    bool ran = false;
    // If the first quit() stayed pending, this run() would return before the action and ran would
    // stay false.
    queue.post([&] {
        ran = true;
        queue.quit();
    });
    queue.run();
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace vexa
