#include "platform/services/loop_main_queue.h"

#include <algorithm>

namespace vexa {

void LoopMainQueue::post(Work work) {
    {
        std::lock_guard lock(lock_);
        work_.push_back(std::move(work));
    }
    wake_.notify_one();
}

MainQueue::TimerId LoopMainQueue::scheduleTimer(std::chrono::milliseconds firstDelay,
                                                std::chrono::milliseconds repeatInterval,
                                                Work action) {
    TimerId id;
    {
        std::lock_guard lock(lock_);
        id = nextTimerId_++;
        timers_.emplace(
            id, Timer{Clock::now() + std::max(firstDelay, std::chrono::milliseconds(0)),
                      std::max(repeatInterval, std::chrono::milliseconds(0)), std::move(action)});
    }
    wake_.notify_one();
    return id;
}

void LoopMainQueue::cancelTimer(TimerId timer) {
    {
        std::lock_guard lock(lock_);
        timers_.erase(timer);
    }
    wake_.notify_one();
}

bool LoopMainQueue::isMainThread() const {
    return mainThread_.load() == std::this_thread::get_id();
}

void LoopMainQueue::quit() {
    {
        std::lock_guard lock(lock_);
        quitting_ = true;
    }
    wake_.notify_all();
}

bool LoopMainQueue::nextWorkLocked(std::unique_lock<std::mutex>& lock, Work& work) {
    for (;;) {
        if (quitting_) {
            return false;
        }
        if (!work_.empty()) {
            work = std::move(work_.front());
            work_.pop_front();
            return true;
        }
        auto earliest = std::min_element(
            timers_.begin(), timers_.end(),
            [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
        if (earliest == timers_.end()) {
            wake_.wait(lock);
            continue;
        }
        Clock::time_point now = Clock::now();
        if (earliest->second.due > now) {
            wake_.wait_until(lock, earliest->second.due);
            continue;
        }
        // The action is copied: the timer may be cancelled or replaced while it runs.
        work = earliest->second.action;
        if (earliest->second.interval.count() == 0) {
            timers_.erase(earliest);
        } else {
            // A loop that fell behind fires once and picks up the rhythm from now, as the
            // platform's timers do, instead of firing the missed runs back to back.
            Timer& timer = earliest->second;
            timer.due += timer.interval;
            if (timer.due <= now) {
                timer.due = now + timer.interval;
            }
        }
        return true;
    }
}

void LoopMainQueue::run() {
    mainThread_.store(std::this_thread::get_id());
    std::unique_lock lock(lock_);
    Work work;
    while (nextWorkLocked(lock, work)) {
        lock.unlock();
        work();
        work = nullptr;
        lock.lock();
    }
    // A quit() that came before run() still ends it; this one is used up.
    quitting_ = false;
    mainThread_.store(std::thread::id());
}

}  // namespace vexa
