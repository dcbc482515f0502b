// The threads the cache items download on, kept between downloads. A playlist's segments
// start one after another, each on a fetch thread of its own the moment the one before
// settles. A thread made for it started on average 0.3 ms after its creation on a busy
// machine (a new thread is queued behind the running ones, where a woken one is not), and a
// thousand small segments paid that a thousand times; a thread that finished a download
// waits here for the next one instead. At most kMaxIdle wait, each for kIdleMs at most
// before it ends, so an engine that stopped downloading keeps no threads for it.
#pragma once

#include <pthread.h>

#include <deque>

#include "engine/base/os_thread.h"

class FetchThreads {
public:
    static constexpr int kMaxIdle = 4;
    static constexpr int kIdleMs = 10000;

    // The process's one instance.
    static FetchThreads* Get();

    // Runs entry(argument) on a waiting thread, or on a new engine thread when none waits.
    // 0, or the error of the thread's creation (entry does not run then).
    int Run(os_thread_entry entry, void* argument);

private:
    struct Job {
        os_thread_entry entry;
        void* argument;
    };

    FetchThreads();
    static void* ThreadEntry(void* argument);
    // Runs first, then whatever is handed to this thread until it has waited kIdleMs.
    void Work(Job first);

    pthread_mutex_t mutex_;
    pthread_cond_t job_cond_;  // signalled when a job is handed over
    std::deque<Job> jobs_;  // guarded by mutex_: handed over, not yet taken; never more than idle_
    int idle_ = 0;          // guarded by mutex_: threads waiting for a job
};
