/*
 * Lets another thread cut short a blocked socket wait. Each Interrupter creates a non-blocking
 * pipe on first use, and WaitSocket polls its read end beside the socket. Interrupt sets the flag
 * and writes into that pipe. One process-wide mutex guards the flags and pipe descriptors of every
 * interrupter, so Interrupt, Close and pipe creation cannot interleave on the same object. An
 * Interrupt that comes before the pipe exists is carried by the flag and signalled when
 * WaitDescriptor creates the pipe. Reset prepares the object for the next open and keeps the I/O
 * time-out.
 */
#include "engine/net/interrupter.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "engine/base/os_sync.h"
#include "engine/base/os_thread.h"
#include "engine/base/os_time.h"

namespace {

pthread_mutex_t g_interrupt_mutex = PTHREAD_MUTEX_INITIALIZER;  // guards every Interrupter

// The caller holds the interrupt mutex; write is a pthread cancellation point, so cancellation is
// held off around it and restored to its earlier state afterwards.
void SignalPipe(int fd) {
    const uint64_t one = 1;
    const int state = os_cancel_disable();
    // A full pipe already wakes its reader, so a short or failed write loses nothing.
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof(one));
    os_cancel_restore(state);
}

}  // namespace

Interrupter::~Interrupter() {
    OsMutexLock lock(&g_interrupt_mutex);
    ClosePipeLocked();
}

// The caller must hold the interrupt mutex. Setting both ends to -1 makes a second call close
// nothing.
void Interrupter::ClosePipeLocked() {
    if (pipe_read_ >= 0) {
        close(pipe_read_);
    }
    if (pipe_write_ >= 0) {
        close(pipe_write_);
    }
    pipe_read_ = -1;
    pipe_write_ = -1;
}

void Interrupter::Reset(void* context) {
    OsMutexLock lock(&g_interrupt_mutex);
    // Dropping the old pipe also drops any byte a previous interruption left in it, so the new
    // open's first wait is not woken by a stale signal.
    ClosePipeLocked();
    interrupted_ = false;
    closed_ = false;
    connect_timeout_ms_ = kDefaultConnectTimeoutMs;
    deadline_us_ = 0;
    context_ = context;
}

// Reads only thread-owned fields, without the mutex. Example: deadline 2500 µs ahead gives (2500 +
// 999) / 1000 = 3 ms, rounded up, so the wait never ends before the deadline; with a 30000 ms
// time-out the result is 3. A passed deadline gives 0, so WaitSocket returns 0 at once.
int Interrupter::IoWaitMs() const {
    if (deadline_us_ == 0) {
        return io_timeout_ms_;
    }
    const uint64_t now = os_clock_us();
    const int left_ms =
        now >= deadline_us_
            ? 0
            : static_cast<int>(std::min<uint64_t>((deadline_us_ - now + 999) / 1000, INT_MAX));
    return io_timeout_ms_ < 0 ? left_ms : std::min(left_ms, io_timeout_ms_);
}

void Interrupter::Interrupt() {
    OsMutexLock lock(&g_interrupt_mutex);
    if (closed_ || interrupted_) {
        return;
    }
    interrupted_ = true;
    if (pipe_write_ >= 0) {
        SignalPipe(pipe_write_);
    }
}

void Interrupter::Close() {
    OsMutexLock lock(&g_interrupt_mutex);
    // After this, Interrupt returns early and never writes to a closed descriptor; a later
    // WaitDescriptor makes a fresh pipe and signals it at once.
    closed_ = true;
    interrupted_ = true;
    ClosePipeLocked();
}

int Interrupter::WaitDescriptor() {
    OsMutexLock lock(&g_interrupt_mutex);
    if (pipe_read_ < 0) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
            return -1;
        }
        pipe_read_ = ends[0];
        pipe_write_ = ends[1];
        if (interrupted_) {
            SignalPipe(pipe_write_);
        }
    }
    return pipe_read_;
}

int WaitSocket(int fd, short events, Interrupter* interrupter, int timeout_ms) {
    const int wake = interrupter->WaitDescriptor();
    if (wake < 0) {
        errno = EINTR;
        return -1;
    }
    // The end is fixed once, so a poll restarted after a signal does not lengthen the total wait;
    // e.g. 1500 ms stays 1500 ms overall.
    const uint64_t deadline =
        timeout_ms < 0 ? 0 : os_clock_us() + static_cast<uint64_t>(timeout_ms) * 1000;
    for (;;) {
        int wait_ms = -1;
        if (timeout_ms >= 0) {
            const uint64_t now = os_clock_us();
            if (now >= deadline) {
                return 0;
            }
            wait_ms = static_cast<int>((deadline - now + 999) / 1000);
        }
        pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        const int ready = poll(fds, 2, wait_ms);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        // The wake pipe is checked first, so an interruption wins even when the socket became
        // ready in the same poll.
        if (fds[1].revents != 0) {
            errno = EINTR;
            return -1;
        }
        // Any revents, including POLLERR or POLLHUP, counts as ready, leaving the next socket call
        // to report the error.
        if (fds[0].revents != 0) {
            return 1;
        }
        if (ready == 0 && timeout_ms >= 0) {
            return 0;
        }
    }
}
