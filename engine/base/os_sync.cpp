/*
 * Thin POSIX wrappers for mutexes, condition variables and unnamed semaphores. The init and create
 * calls log and abort on any failure, so their 0 result needs no check. The other calls pass the
 * pthread result through, except that os_sem_signal maps failure to EINVAL and os_sem_wait retries
 * after signal interruptions.
 */
#include "engine/base/os_sync.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/log/log.h"

namespace {

// Logs the step and error code through the engine log, then aborts rather than returning.
[[noreturn]] void Fatal(const char* what, int error) {
    vexa::log::error("engine", std::string(what) + " failed (error " + std::to_string(error) + ")");
    std::abort();
}

}  // namespace

int os_mutex_init(pthread_mutex_t* mutex) {
    // The attribute object is built but left at its defaults, so the mutex has default type and
    // behaviour.
    pthread_mutexattr_t attr;
    int rc = pthread_mutexattr_init(&attr);
    if (rc != 0) {
        Fatal("mutex attribute creation", rc);
    }
    rc = pthread_mutex_init(mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) {
        Fatal("mutex creation", rc);
    }
    return 0;
}

int os_mutex_destroy(pthread_mutex_t* mutex) {
    return pthread_mutex_destroy(mutex);
}
int os_mutex_lock(pthread_mutex_t* mutex) {
    return pthread_mutex_lock(mutex);
}
int os_mutex_unlock(pthread_mutex_t* mutex) {
    return pthread_mutex_unlock(mutex);
}

int os_cond_init(pthread_cond_t* cond) {
    const int rc = pthread_cond_init(cond, nullptr);
    if (rc != 0) {
        Fatal("condition variable creation", rc);
    }
    return 0;
}

int os_cond_destroy(pthread_cond_t* cond) {
    return pthread_cond_destroy(cond);
}
int os_cond_signal(pthread_cond_t* cond) {
    return pthread_cond_signal(cond);
}
int os_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex) {
    return pthread_cond_wait(cond, mutex);
}

int os_sem_create(sem_t* sem, unsigned initial_value) {
    // pshared 0: the semaphore is shared only among threads of this process.
    if (sem_init(sem, 0, initial_value) != 0) {
        Fatal("semaphore creation", errno);
    }
    return 0;
}

int os_sem_destroy(sem_t* sem) {
    return sem_destroy(sem);
}

int os_sem_signal(sem_t* sem) {
    // sem_post reports failure through errno, so the result is mapped to one fixed code.
    return sem_post(sem) == 0 ? 0 : EINVAL;
}

int os_sem_wait(sem_t* sem) {
    // A signal handler interrupting the wait is not a reason to stop waiting.
    int rc;
    // Only EINTR retries. Any other failure returns -1 with errno still set by sem_wait.
    while ((rc = sem_wait(sem)) != 0 && errno == EINTR) {
    }
    return rc;
}
