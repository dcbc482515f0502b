// A thread that runs the work handed to it one item after another, in the order given.
// Whoever must keep the GUI thread free of slow calls (the engine's controls, the database)
// hands them to one.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vexa {

class SerialWorker {
public:
    SerialWorker() : thread_([this] { run(); }) {}
    // Runs what was handed over before, then ends the thread.
    ~SerialWorker() {
        {
            std::lock_guard<std::mutex> lock(lock_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> work) {
        {
            std::lock_guard<std::mutex> lock(lock_);
            work_.push_back(std::move(work));
        }
        wake_.notify_one();
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(lock_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !work_.empty(); });
            if (work_.empty()) {
                return;
            }
            std::function<void()> next = std::move(work_.front());
            work_.pop_front();
            lock.unlock();
            next();
            lock.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;  // guarded by lock_
    bool stopping_ = false;                   // guarded by lock_
    std::thread thread_;                      // last: starts once the rest exists
};

}  // namespace vexa
