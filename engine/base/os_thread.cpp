/*
 * Starts engine threads with a 512 KiB stack request, four signals blocked and a thread-local
 * mark, and otherwise passes join, detach, cancellation and thread-specific storage straight to
 * pthreads. os_thread_create blocks the signals on the calling thread only around pthread_create,
 * so the child inherits the blocked mask and the caller gets its own mask back. The entry and
 * argument travel in a heap record that the new thread copies and frees before it runs the entry.
 */
#include "engine/base/os_thread.h"

#include <cerrno>
#include <csignal>
#include <new>

namespace {

thread_local bool t_engine_thread = false;  // owned by its thread

struct ThreadStart {
    os_thread_entry entry;
    void* argument;
};

void* EngineThreadMain(void* raw) {
    // Copied before the delete: once pthread_create succeeds the record belongs to the new thread,
    // and os_thread_create deletes it only when the create failed.
    ThreadStart start = *static_cast<ThreadStart*>(raw);
    delete static_cast<ThreadStart*>(raw);
    // Set before the entry runs, so os_is_engine_thread answers true for the whole entry function.
    t_engine_thread = true;
    return start.entry(start.argument);
}

}  // namespace

int os_thread_create(pthread_t* thread, os_thread_entry entry, void* argument) {
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0) {
        return rc;
    }
    pthread_attr_setstacksize(&attr, kEngineThreadStackSize);

    // The new thread inherits the mask in force while it is created.
    sigset_t blocked;
    sigset_t previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGQUIT);
    sigaddset(&blocked, SIGPIPE);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);

    auto* start = new (std::nothrow) ThreadStart{entry, argument};
    if (start == nullptr) {
        rc = ENOMEM;
    } else {
        rc = pthread_create(thread, &attr, EngineThreadMain, start);
        if (rc != 0) {
            delete start;
        }
    }

    // Reached on success and on both failure paths, so the caller's mask is always restored.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    pthread_attr_destroy(&attr);
    return rc;
}

int os_thread_join(pthread_t thread, void** result) {
    return pthread_join(thread, result);
}
int os_thread_detach(pthread_t thread) {
    return pthread_detach(thread);
}
int os_thread_cancel(pthread_t thread) {
    return pthread_cancel(thread);
}

int os_cancel_disable() {
    // Starts as ENABLE, which is what the caller gets back if the call leaves it unwritten.
    int previous = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
    return previous;
}

void os_cancel_restore(int state) {
    pthread_setcancelstate(state, nullptr);
}
void os_testcancel() {
    pthread_testcancel();
}

int os_tls_key_create(pthread_key_t* key, void (*destructor)(void*)) {
    return pthread_key_create(key, destructor);
}
int os_tls_set(pthread_key_t key, const void* value) {
    return pthread_setspecific(key, value);
}
void* os_tls_get(pthread_key_t key) {
    return pthread_getspecific(key);
}

bool os_is_engine_thread() {
    return t_engine_thread;
}
