#include "engine/base/crash_guard.h"

#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <new>

#include "engine/base/os_thread.h"

namespace {

struct ExitRecord {
    void* argument;
    os_exit_hook callback;
};

pthread_key_t g_record_key;  // written once by the install, before any engine thread exists
pthread_once_t g_key_once = PTHREAD_ONCE_INIT;

void FreeRecord(void* record) {
    delete static_cast<ExitRecord*>(record);
}

void CreateKey() {
    os_tls_key_create(&g_record_key, FreeRecord);
}

// pthread_exit unwinds through libgcc_s, which glibc loads on first use. Loading it inside
// the handler would allocate while the faulting thread may hold the allocator's lock, so one
// throwaway thread exits this way at install time and leaves the library loaded.
void PreloadUnwinder() {
    pthread_t thread;
    if (pthread_create(
            &thread, nullptr, [](void*) -> void* { pthread_exit(nullptr); }, nullptr) == 0) {
        pthread_join(thread, nullptr);
    }
}

void OnFatalSignal(int signal_number) {
    if (!os_is_engine_thread()) {
        // Not ours to contain: let the process fail the way it would have without us. A
        // signal that arrived here is a valid one, which neither call can refuse.
        static_cast<void>(std::signal(signal_number, SIG_DFL));
        static_cast<void>(std::raise(signal_number));
        return;
    }
    auto* record = static_cast<ExitRecord*>(pthread_getspecific(g_record_key));
    if (record != nullptr && record->callback != nullptr) {
        os_exit_hook callback = record->callback;
        // A second fault inside the hook must not run it again.
        record->callback = nullptr;
        callback(record->argument);
    }
    pthread_exit(nullptr);
}

}  // namespace

void os_crash_guard_install() {
    pthread_once(&g_key_once, CreateKey);
    PreloadUnwinder();

    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    // SA_NODEFER: a fault inside a hook comes back here (and ends the thread) instead of
    // meeting a blocked signal, which the kernel answers by killing the whole process.
    action.sa_flags = SA_NODEFER;
    sigaction(SIGABRT, &action, nullptr);
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);

    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));  // a valid signal: it cannot fail
}

void os_thread_set_exit_hook(void* argument, os_exit_hook callback) {
    pthread_once(&g_key_once, CreateKey);
    auto* record = static_cast<ExitRecord*>(pthread_getspecific(g_record_key));
    if (record == nullptr) {
        record = new (std::nothrow) ExitRecord{};
        if (record == nullptr) {
            return;
        }
        pthread_setspecific(g_record_key, record);
    }
    record->argument = argument;
    record->callback = callback;
}
