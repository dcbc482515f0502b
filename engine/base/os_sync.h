// Mutexes, condition variables and counting semaphores. Creating one cannot fail in a way
// the engine could recover from, so the create calls abort the process instead of
// returning an error nobody checks.
#pragma once

#include <pthread.h>
#include <semaphore.h>

int os_mutex_init(pthread_mutex_t* mutex);
int os_mutex_destroy(pthread_mutex_t* mutex);
int os_mutex_lock(pthread_mutex_t* mutex);
int os_mutex_unlock(pthread_mutex_t* mutex);

int os_cond_init(pthread_cond_t* cond);
int os_cond_destroy(pthread_cond_t* cond);
int os_cond_signal(pthread_cond_t* cond);
int os_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex);

int os_sem_create(sem_t* sem, unsigned initial_value);
int os_sem_destroy(sem_t* sem);
int os_sem_signal(sem_t* sem);  // 0, or EINVAL when the kernel refuses
int os_sem_wait(sem_t* sem);    // waits without time-out, across signal interruptions; 0 or -1

// Holds an engine mutex for a scope.
class OsMutexLock {
public:
    explicit OsMutexLock(pthread_mutex_t* mutex) : mutex_(mutex) { os_mutex_lock(mutex_); }
    ~OsMutexLock() { os_mutex_unlock(mutex_); }
    OsMutexLock(const OsMutexLock&) = delete;
    OsMutexLock& operator=(const OsMutexLock&) = delete;

private:
    pthread_mutex_t* mutex_;
};
