// Engine threads: a 512 KiB stack, and SIGINT, SIGQUIT, SIGPIPE and SIGTERM blocked so the
// process's own handling of those signals never lands on a media thread.
#pragma once

#include <pthread.h>

constexpr size_t kEngineThreadStackSize = 524288;

using os_thread_entry = void* (*)(void*);

int os_thread_create(pthread_t* thread, os_thread_entry entry, void* argument);  // 0 or the error
int os_thread_join(pthread_t thread, void** result);
int os_thread_detach(pthread_t thread);
int os_thread_cancel(pthread_t thread);

int os_cancel_disable();  // returns the previous cancellation state
void os_cancel_restore(int state);
void os_testcancel();

int os_tls_key_create(pthread_key_t* key, void (*destructor)(void*));
int os_tls_set(pthread_key_t key, const void* value);
void* os_tls_get(pthread_key_t key);

// True on a thread started by os_thread_create.
bool os_is_engine_thread();
