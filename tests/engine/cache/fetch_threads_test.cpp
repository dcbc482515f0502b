/*
 * Stress-tests handing jobs to the shared FetchThreads pool: in 30 rounds, three starter threads
 * each pass four jobs to Run at once. Each job bumps its own run counter and, under the mutex, the
 * finished total, then wakes the waiter. A round waits until the total reaches its expected value
 * before the next begins, so new jobs arrive while pool threads are finishing or waiting. At the
 * end, each of the 360 jobs must have run exactly once.
 */
#include "engine/cache/fetch_threads.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kRounds = 30;
constexpr int kStarters = 3;
constexpr int kJobsPerStarter = 4;
// 30 × 3 × 4 = 360 jobs in all.
constexpr int kJobs = kRounds * kStarters * kJobsPerStarter;

struct Tally {
    // One counter per job, atomic because jobs run on pool threads in parallel.
    std::array<std::atomic<int>, kJobs> runs{};
    std::mutex mutex;
    std::condition_variable done;
    int finished = 0;  // guarded by mutex
};

struct JobArgument {
    Tally* tally;
    int id;
};

void* CountJob(void* raw) {
    const JobArgument* job = static_cast<JobArgument*>(raw);
    job->tally->runs[static_cast<size_t>(job->id)].fetch_add(1);
    std::lock_guard<std::mutex> lock(job->tally->mutex);
    ++job->tally->finished;
    job->tally->done.notify_all();
    return nullptr;
}

}  // namespace

// Rounds of jobs handed over from several threads at once, each round while the threads of the
// last one are ending their jobs or have begun to wait for more: every job runs, and only once.
TEST(FetchThreads, EveryJobRunsOnceWhetherAThreadWaitsOrNot) {
    Tally tally;
    // Sized once and never resized, so the pointers given to Run stay valid while the jobs run.
    std::vector<JobArgument> arguments(kJobs);
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::thread> starters;
        for (int s = 0; s < kStarters; ++s) {
            starters.emplace_back([&, round, s] {
                for (int j = 0; j < kJobsPerStarter; ++j) {
                    // For example, round 2, starter 1, job 3 gives (2 × 3 + 1) × 4 + 3 = 31; ids
                    // never repeat across rounds.
                    const int id = (round * kStarters + s) * kJobsPerStarter + j;
                    arguments[static_cast<size_t>(id)] = {&tally, id};
                    EXPECT_EQ(FetchThreads::Get()->Run(&CountJob, &arguments[id]), 0);
                }
            });
        }
        for (std::thread& starter : starters) {
            starter.join();
        }
        // A running total: after round 0 it is 12, after round 1 it is 24.
        const int expected = (round + 1) * kStarters * kJobsPerStarter;
        std::unique_lock<std::mutex> lock(tally.mutex);
        ASSERT_TRUE(tally.done.wait_for(lock, std::chrono::seconds(30),
                                        [&] { return tally.finished == expected; }))
            << "round " << round << ": " << tally.finished << " of " << expected << " ran";
    }
    for (int id = 0; id < kJobs; ++id) {
        // Anything but 1 means a job was lost or run twice.
        EXPECT_EQ(tally.runs[static_cast<size_t>(id)].load(), 1) << "job " << id;
    }
}
