/*
 * Checks the engine's thread and synchronisation wrappers against what POSIX itself reports. A
 * thread started by os_thread_create runs ReadFacts, which copies its signal mask, stack size and
 * engine-thread flag into a ThreadFacts the test owns; the test reads that only after the join.
 * The cancel helpers are checked by a round trip. The mutex, condition and semaphore wrappers are
 * checked by a producer and a consumer that hand over a thousand items through a shared Handoff.
 * The thread-local key is checked by comparing what a new thread and the main thread see.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>

#include "engine/base/os_sync.h"
#include "engine/base/os_thread.h"

namespace {

// Written by ReadFacts on the new thread and read only after os_thread_join returns, so the join
// orders the writes before the checks.
struct ThreadFacts {
    sigset_t mask;
    size_t stack_size = 0;
    bool engine_thread = false;
};

// Runs on the thread under test. pthread_sigmask with a null set only reads the current mask, and
// pthread_getattr_np reports the running thread's own attributes, stack size included. It returns
// its argument so the test can check that the join hands back the thread's result.
void* ReadFacts(void* raw) {
    auto* facts = static_cast<ThreadFacts*>(raw);
    pthread_sigmask(SIG_BLOCK, nullptr, &facts->mask);
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &facts->stack_size);
    pthread_attr_destroy(&attr);
    facts->engine_thread = os_is_engine_thread();
    return facts;
}

TEST(OsThread, EngineThreadsBlockTheProcessSignalsAndKeepTheCallersMask) {
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, nullptr, &before);

    ThreadFacts facts;
    pthread_t thread;
    ASSERT_EQ(os_thread_create(&thread, ReadFacts, &facts), 0);
    void* result = nullptr;
    ASSERT_EQ(os_thread_join(thread, &result), 0);
    EXPECT_EQ(result, &facts);

    // Each of these four must be blocked inside the engine thread. SIGUSR1 is not in the list and
    // must match whatever the caller had, so the new thread's mask must be the caller's with these
    // added, not a fixed set.
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM}) {
        EXPECT_EQ(sigismember(&facts.mask, sig), 1) << "signal " << sig;
    }
    EXPECT_EQ(sigismember(&facts.mask, SIGUSR1), sigismember(&before, SIGUSR1));
#if defined(__SANITIZE_THREAD__)
    EXPECT_GE(facts.stack_size, kEngineThreadStackSize);  // ThreadSanitizer adds room of its own
#else
    EXPECT_EQ(facts.stack_size, kEngineThreadStackSize);
#endif
    EXPECT_TRUE(facts.engine_thread);
    // The flag is per thread: the test's own thread was not made by os_thread_create, so it must
    // read false.
    EXPECT_FALSE(os_is_engine_thread());

    // Creating the thread must not leave the four signals blocked in the caller.
    sigset_t after;
    pthread_sigmask(SIG_BLOCK, nullptr, &after);
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM}) {
        EXPECT_EQ(sigismember(&after, sig), sigismember(&before, sig)) << "signal " << sig;
    }
}

TEST(OsThread, CancelStateIsRestored) {
    // os_cancel_disable returns the state it replaced, so a second call reports DISABLE.
    // os_cancel_restore(previous) must then put ENABLE back, which pthread_setcancelstate reads
    // out through its old-state argument.
    const int previous = os_cancel_disable();
    EXPECT_EQ(previous, PTHREAD_CANCEL_ENABLE);
    EXPECT_EQ(os_cancel_disable(), PTHREAD_CANCEL_DISABLE);
    os_cancel_restore(previous);
    int now = -1;
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &now);
    EXPECT_EQ(now, PTHREAD_CANCEL_ENABLE);
}

// produced and consumed change only under mutex. done counts acknowledgements, one posted by the
// consumer per item, and the producer waits on each before producing the next, so produced is
// never more than one above consumed.
struct Handoff {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    sem_t done;
    int produced = 0;  // guarded by mutex
    int consumed = 0;  // guarded by mutex
};

void* Consume(void* raw) {
    auto* h = static_cast<Handoff*>(raw);
    for (int i = 0; i < 1000; ++i) {
        os_mutex_lock(&h->mutex);
        // A loop, not an if: a wake-up can be spurious, and only the counters show that an item is
        // waiting.
        while (h->produced == h->consumed) {
            os_cond_wait(&h->cond, &h->mutex);
        }
        ++h->consumed;
        os_mutex_unlock(&h->mutex);
        os_sem_signal(&h->done);
    }
    return nullptr;
}

TEST(OsSync, ConditionAndSemaphoreHandOffEveryItem) {
    Handoff h;
    os_mutex_init(&h.mutex);
    os_cond_init(&h.cond);
    os_sem_create(&h.done, 0);
    pthread_t consumer;
    ASSERT_EQ(os_thread_create(&consumer, Consume, &h), 0);
    for (int i = 0; i < 1000; ++i) {
        {
            OsMutexLock lock(&h.mutex);
            ++h.produced;
            os_cond_signal(&h.cond);
        }
        EXPECT_EQ(os_sem_wait(&h.done), 0);  // one acknowledgement per item
    }
    os_thread_join(consumer, nullptr);
    EXPECT_EQ(h.consumed, 1000);
    // After 1000 posts matched by 1000 waits the semaphore must be back at 0; starting at -1 makes
    // a failed read show.
    int left = -1;
    sem_getvalue(&h.done, &left);
    EXPECT_EQ(left, 0);
    os_sem_destroy(&h.done);
    os_cond_destroy(&h.cond);
    os_mutex_destroy(&h.mutex);
}

TEST(OsSync, SemaphoreStartsAtItsInitialValue) {
    sem_t sem;
    os_sem_create(&sem, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sem_trywait(&sem), 0);
    }
    EXPECT_NE(sem_trywait(&sem), 0);
    EXPECT_EQ(os_sem_signal(&sem), 0);
    EXPECT_EQ(sem_trywait(&sem), 0);
    os_sem_destroy(&sem);
}

TEST(OsThreadLocal, EachThreadSeesItsOwnValueAndTheDestructorRuns) {
    static int destroyed = 0;
    pthread_key_t key;
    // The destructor is expected to run only for the new thread's value at its exit. The main
    // thread's value is cleared before the key is deleted, so exactly 1 is expected.
    ASSERT_EQ(os_tls_key_create(&key, [](void*) { ++destroyed; }), 0);
    static int main_value = 1;
    os_tls_set(key, &main_value);
    struct Args {
        pthread_key_t key;
        void* seen_before;
    } args{key, &main_value};
    pthread_t thread;
    ASSERT_EQ(os_thread_create(
                  &thread,
                  [](void* raw) -> void* {
                      auto* a = static_cast<Args*>(raw);
                      a->seen_before = os_tls_get(a->key);
                      static int thread_value = 2;
                      os_tls_set(a->key, &thread_value);
                      return nullptr;
                  },
                  &args),
              0);
    os_thread_join(thread, nullptr);
    // A new thread starts with null for the key, whatever its creator set.
    EXPECT_EQ(args.seen_before, nullptr);
    EXPECT_EQ(destroyed, 1);
    // The other thread's os_tls_set leaves the main thread's value untouched.
    EXPECT_EQ(os_tls_get(key), &main_value);
    os_tls_set(key, nullptr);
    pthread_key_delete(key);
}

}  // namespace
