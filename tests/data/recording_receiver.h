// What the request tests of the data layer share: a receiver that records every delivery
// with the thread it came on, and a main queue on a thread of its own, as the GUI thread is
// in the app.
#pragma once

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/async_request_delegate.h"
#include "platform/services/loop_main_queue.h"

namespace vexa::test {

struct Delivery {
    bool error = false;
    RequestResult result;
    std::string errorText;
    int context = 0;
    std::thread::id thread;
    // Set when the answer came from the cache, kept from then.
    std::optional<std::chrono::system_clock::time_point> keptFrom;
};

class RecordingDelegate : public AsyncRequestDelegate {
public:
    void requestComplete(const RequestResult& result, int context) override {
        Record({false, result, {}, context, std::this_thread::get_id(), {}});
    }
    void requestError(const std::string& error, int context) override {
        Record({true, {}, error, context, std::this_thread::get_id(), {}});
    }
    void requestCompleteFromCache(const RequestResult& result,
                                  std::chrono::system_clock::time_point fetchedAt,
                                  int context) override {
        Record({false, result, {}, context, std::this_thread::get_id(), fetchedAt});
    }

    // Waits for n deliveries in all; false when they do not come.
    bool WaitFor(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::unique_lock lock(lock_);
        return arrived_.wait_for(lock, timeout, [&] { return deliveries_.size() >= n; });
    }
    std::vector<Delivery> Deliveries() {
        std::lock_guard lock(lock_);
        return deliveries_;
    }

protected:
    void Record(Delivery delivery) {
        std::lock_guard lock(lock_);
        deliveries_.push_back(std::move(delivery));
        arrived_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<Delivery> deliveries_;  // guarded by lock_
};

class MainLoop {
public:
    MainLoop() : thread_([this] { queue_.run(); }) {}
    ~MainLoop() {
        queue_.quit();
        thread_.join();
    }
    LoopMainQueue& queue() { return queue_; }
    std::thread::id threadId() const { return thread_.get_id(); }
    // Returns once everything posted before it has run.
    void Drain() {
        std::promise<void> drained;
        queue_.post([&drained] { drained.set_value(); });
        drained.get_future().wait();
    }

private:
    LoopMainQueue queue_;
    std::thread thread_;
};

}  // namespace vexa::test
