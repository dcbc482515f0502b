#include "engine/base/crash_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "engine/base/os_thread.h"
#include "engine/base/os_time.h"

namespace {

struct FaultingThread {
    std::atomic<int> hook_calls{0};
    std::atomic<bool> reached_after_fault{false};
    int signal_number = SIGSEGV;
};

void CountHook(void* raw) {
    static_cast<FaultingThread*>(raw)->hook_calls.fetch_add(1);
}

void* FaultAfterRegistering(void* raw) {
    auto* t = static_cast<FaultingThread*>(raw);
    os_thread_set_exit_hook(t, CountHook);
    if (t->signal_number == SIGABRT) {
        std::abort();
    }
    // A real fault, not a raised signal: the handler must cope with the faulting frame.
    // (Not null: UBSan would report a null store before the hardware faults.)
    auto* volatile nowhere = reinterpret_cast<volatile int*>(16);
    *nowhere = 1;  // NOLINT(clang-analyzer-core.NullDereference): the fault under test
    t->reached_after_fault = true;
    return nullptr;
}

struct Worker {
    std::atomic<bool> stop{false};
    std::atomic<long> rounds{0};
};

void* KeepWorking(void* raw) {
    auto* w = static_cast<Worker*>(raw);
    while (!w->stop.load()) {
        w->rounds.fetch_add(1);
        os_sleep_us(1000);
    }
    return nullptr;
}

class CrashGuard : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { os_crash_guard_install(); }
};

TEST_P(CrashGuard, FaultRunsTheHookOnceAndOnlyThatThreadEnds) {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer runs handlers through its own trampolines and cannot unwind a thread out
    // of one; the other builds run this test.
    GTEST_SKIP() << "leaving a signal handler through pthread_exit is not supported under TSan";
#endif
    Worker worker;
    pthread_t worker_thread;
    ASSERT_EQ(os_thread_create(&worker_thread, KeepWorking, &worker), 0);

    FaultingThread faulting;
    faulting.signal_number = GetParam();
    pthread_t faulting_thread;
    ASSERT_EQ(os_thread_create(&faulting_thread, FaultAfterRegistering, &faulting), 0);
    void* result = reinterpret_cast<void*>(1);
    ASSERT_EQ(os_thread_join(faulting_thread, &result), 0);

    EXPECT_EQ(faulting.hook_calls.load(), 1);
    EXPECT_FALSE(faulting.reached_after_fault.load());
    EXPECT_EQ(result, nullptr);

    // The other engine thread is still at work after the fault.
    const long before = worker.rounds.load();
    while (worker.rounds.load() < before + 5) {
        os_sleep_us(1000);
    }
    worker.stop = true;
    EXPECT_EQ(os_thread_join(worker_thread, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashGuard, ::testing::Values(SIGSEGV, SIGABRT),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return p.param == SIGSEGV ? "segv" : "abort";
                         });

TEST(CrashGuardInstall, IgnoresSigpipe) {
    os_crash_guard_install();
    struct sigaction current {};
    sigaction(SIGPIPE, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_IGN);
}

TEST(CrashGuardDeathTest, FaultOutsideEngineThreadsStillEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            os_crash_guard_install();
            static_cast<void>(std::raise(SIGSEGV));  // it does not come back
        },
        "");
}

}  // namespace
