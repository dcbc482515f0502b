// A queue of operations run by a small pool of worker threads, at most `maxConcurrent` at a
// time. Workers start when work arrives and stay for the life of the queue.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vexa {

class OperationQueue {
public:
    explicit OperationQueue(size_t maxConcurrent);
    ~OperationQueue();  // shutdown()
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void addOperation(std::function<void()> operation);
    // Drops the operations that have not started; running ones run to their end.
    void cancelAllOperations();
    // Drops the waiting operations, waits for the running ones and ends the workers. Nothing
    // added afterwards runs.
    void shutdown();
    // How busy the queue is, in one look: operations run or about to be run by a worker, and
    // those still waiting for one.
    struct Load {
        size_t running = 0;
        size_t waiting = 0;
    };
    Load load();

private:
    void WorkerLoop();

    const size_t max_concurrent_;
    std::mutex lock_;
    std::condition_variable wake_;               // signalled under lock_
    std::deque<std::function<void()>> pending_;  // guarded by lock_
    std::vector<std::thread> workers_;           // guarded by lock_; joined by shutdown()
    size_t idle_workers_ = 0;                    // guarded by lock_
    bool stopping_ = false;                      // guarded by lock_
};

}  // namespace vexa
