/*
 * Hands each job to a thread already waiting for one when enough of them wait, and otherwise
 * starts a detached thread for it. Run queues a job under mutex_ only while idle_ exceeds the
 * number queued, so each queued job has a waiting thread to take it. Work runs a thread's jobs in
 * turn and parks the thread between them.
 */
#include "engine/cache/fetch_threads.h"

#include <cerrno>
#include <new>

#include "engine/base/monotonic_wait.h"
#include "engine/base/os_sync.h"

FetchThreads* FetchThreads::Get() {
    // Never destroyed: its waiting threads may still use it while the process exits.
    static FetchThreads* const instance = new FetchThreads;
    return instance;
}

FetchThreads::FetchThreads() {
    os_mutex_init(&mutex_);
    InitMonotonicCond(&job_cond_);
}

int FetchThreads::Run(os_thread_entry entry, void* argument) {
    {
        OsMutexLock lock(&mutex_);
        // Example: two threads wait and one job is queued, and 2 > 1, so this job is queued too.
        // With two queued, a third job gets a new thread.
        if (static_cast<size_t>(idle_) > jobs_.size()) {
            jobs_.push_back(Job{entry, argument});
            os_cond_signal(&job_cond_);
            return 0;
        }
    }
    auto* first = new (std::nothrow) Job{entry, argument};
    if (first == nullptr) {
        return ENOMEM;
    }
    pthread_t thread;
    const int rc = os_thread_create(&thread, &FetchThreads::ThreadEntry, first);
    if (rc != 0) {
        delete first;
        return rc;
    }
    os_thread_detach(thread);
    return 0;
}

void* FetchThreads::ThreadEntry(void* argument) {
    const Job first = *static_cast<Job*>(argument);
    delete static_cast<Job*>(argument);
    Get()->Work(first);
    return nullptr;
}

void FetchThreads::Work(Job first) {
    Job job = first;
    for (;;) {
        job.entry(job.argument);
        // The lock lives for one loop pass only, so each job's entry runs without mutex_ held.
        OsMutexLock lock(&mutex_);
        if (jobs_.empty()) {
            if (idle_ >= kMaxIdle) {
                return;
            }
            const timespec deadline = MonotonicDeadline(kIdleMs);
            ++idle_;
            int rc = 0;
            while (jobs_.empty() && rc != ETIMEDOUT) {
                rc = pthread_cond_timedwait(&job_cond_, &mutex_, &deadline);
            }
            --idle_;
            // A job handed over as the wait timed out is still this thread's to run: Run
            // counted on a waiting thread for it.
            if (jobs_.empty()) {
                return;
            }
        }
        job = jobs_.front();
        jobs_.pop_front();
    }
}
