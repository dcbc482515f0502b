/*
 * Implements the stop-signal handling declared in the header. Blocking the signals makes them
 * pending instead of delivered, and a detached thread takes them with sigwait. The signal number
 * is kept in an atomic so that stop_signal_received can read it from any thread.
 */
#include "tools/common/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <thread>

namespace {

std::atomic<int> g_received{0};  // written once by the signal thread

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void install_stop_signals(void (*on_stop)(int signal_number), std::chrono::milliseconds grace) {
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([on_stop, grace, set] {
        int signal_number = 0;
        // Retries until sigwait reports a signal, so signal_number is always set past this loop.
        while (sigwait(&set, &signal_number) != 0) {
        }
        g_received.store(signal_number);
        on_stop(signal_number);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(grace);
        // For example, a 1500 ms grace becomes 1 second plus (1500 − 1000) × 1000000 = 500000000
        // ns.
        const timespec wait{static_cast<time_t>(seconds.count()),
                            static_cast<long>((grace - seconds).count() * 1000000)};
        // Until the grace has passed or a second signal came, whichever is first.
        while (sigtimedwait(&set, nullptr, &wait) < 0 && errno == EINTR) {
        }
        // _exit skips atexit handlers and destructors, so a stuck tool still ends.
        _exit(128 + signal_number);
    }).detach();
}

int stop_signal_received() {
    return g_received.load();
}
