/*
 * Runs queued operations on a pool of threads that grows on demand up to its limit. addOperation
 * appends to the shared deque and either starts a worker or wakes an idle one. Each worker takes
 * the front operation and runs it with the lock released, while shutdown sets the stop flag,
 * empties the deque and joins the workers.
 */
#include "data/operation_queue.h"

namespace vexa {

OperationQueue::OperationQueue(size_t maxConcurrent) : max_concurrent_(maxConcurrent) {}

OperationQueue::~OperationQueue() {
    shutdown();
}

void OperationQueue::addOperation(std::function<void()> operation) {
    std::lock_guard lock(lock_);
    if (stopping_) {
        return;
    }
    pending_.push_back(std::move(operation));
    // Idle workers take waiting operations one each; start another worker for the rest.
    if (pending_.size() > idle_workers_ && workers_.size() < max_concurrent_) {
        workers_.emplace_back([this] { WorkerLoop(); });
    } else {
        wake_.notify_one();
    }
}

void OperationQueue::cancelAllOperations() {
    std::lock_guard lock(lock_);
    pending_.clear();
}

void OperationQueue::shutdown() {
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(lock_);
        stopping_ = true;
        pending_.clear();
        workers.swap(workers_);
    }
    wake_.notify_all();
    for (auto& worker : workers) {
        if (worker.get_id() == std::this_thread::get_id()) {
            worker.detach();  // an operation that ends its own queue cannot wait for itself
        } else {
            worker.join();
        }
    }
}

OperationQueue::Load OperationQueue::load() {
    std::lock_guard lock(lock_);
    return {workers_.size() - idle_workers_, pending_.size()};
}

void OperationQueue::WorkerLoop() {
    std::unique_lock lock(lock_);
    while (true) {
        ++idle_workers_;
        // Stopping is checked before the deque, so once shutdown begins a worker ends without
        // taking more work.
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        --idle_workers_;
        if (stopping_) {
            return;
        }
        auto operation = std::move(pending_.front());
        pending_.pop_front();
        lock.unlock();
        operation();
        lock.lock();
    }
}

}  // namespace vexa
