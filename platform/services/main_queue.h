// "On the main thread": work handed to the thread that runs the user interface, and timers
// that fire there. The app backs it with the Qt event loop; tools and tests with
// LoopMainQueue.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace vexa {

class MainQueue {
public:
    using Work = std::function<void()>;
    using TimerId = std::uint64_t;

    virtual ~MainQueue() = default;

    // Runs `work` on the main thread after everything posted before it. Any thread may post.
    virtual void post(Work work) = 0;

    // Fires `action` on the main thread after `firstDelay`, then every `repeatInterval`
    // (zero: once). Any thread may schedule; the id is never 0.
    virtual TimerId scheduleTimer(std::chrono::milliseconds firstDelay,
                                  std::chrono::milliseconds repeatInterval, Work action) = 0;

    // After this returns the timer does not fire again. Called from another thread while the
    // action runs, that one run still completes. Unknown ids are ignored.
    virtual void cancelTimer(TimerId timer) = 0;

    virtual bool isMainThread() const = 0;
};

}  // namespace vexa
