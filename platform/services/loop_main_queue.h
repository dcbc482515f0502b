// The main queue of tools and tests: a loop of our own on whichever thread calls run().
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/services/main_queue.h"

namespace vexa {

class LoopMainQueue final : public MainQueue {
public:
    LoopMainQueue() = default;
    LoopMainQueue(const LoopMainQueue&) = delete;
    LoopMainQueue& operator=(const LoopMainQueue&) = delete;

    void post(Work work) override;
    TimerId scheduleTimer(std::chrono::milliseconds firstDelay,
                          std::chrono::milliseconds repeatInterval, Work action) override;
    void cancelTimer(TimerId timer) override;
    bool isMainThread() const override;

    // Makes the calling thread the main thread and runs work and timers until quit().
    void run();
    // Asks run() to return once the work that is running now ends (or, called before run(),
    // to return at once). Any thread may call it.
    void quit();

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        Clock::time_point due;
        std::chrono::milliseconds interval;
        Work action;
    };

    // Takes the next thing to do, waiting for it; false once quit() was called.
    bool nextWorkLocked(std::unique_lock<std::mutex>& lock, Work& work);

    std::mutex lock_;
    std::condition_variable wake_;               // signalled on post, schedule, cancel and quit
    std::deque<Work> work_;                      // guarded by lock_
    std::map<TimerId, Timer> timers_;            // guarded by lock_
    TimerId nextTimerId_ = 1;                    // guarded by lock_
    bool quitting_ = false;                      // guarded by lock_
    std::atomic<std::thread::id> mainThread_{};  // atomic: run() sets it, any thread reads it
};

}  // namespace vexa
