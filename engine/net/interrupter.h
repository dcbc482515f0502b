// Ending a blocked socket wait from another thread.
//
// Every wait of an open polls its socket together with the read end of this object's pipe;
// Interrupt writes into the pipe, so the waiting thread wakes at once and every later wait
// of the same open fails immediately.
#pragma once

#include <atomic>
#include <cstdint>

class Interrupter {
public:
    static constexpr int kDefaultConnectTimeoutMs = 5000;
    // How long a read or write waits for the peer to move before the request fails. A server
    // that accepts and then says nothing must not hold a thread (or a tool) for ever.
    static constexpr int kDefaultIoTimeoutMs = 30000;

    Interrupter() = default;
    ~Interrupter();
    Interrupter(const Interrupter&) = delete;
    Interrupter& operator=(const Interrupter&) = delete;

    // For a new open: not interrupted, not closed, no pipe, the default connect time-out, no
    // deadline. The I/O time-out is the client's setting and stays.
    void Reset(void* context);
    // Any thread. Does nothing once closed or already interrupted.
    void Interrupt();
    // The owner is done with this open: interrupted for good, pipe closed.
    void Close();

    // The descriptor a wait polls beside its socket, created on first use; -1 when no pipe
    // can be made (the wait then fails).
    int WaitDescriptor();
    bool IsInterrupted() const { return interrupted_.load(std::memory_order_acquire); }

    void set_connect_timeout_ms(int ms) { connect_timeout_ms_ = ms; }
    int connect_timeout_ms() const { return connect_timeout_ms_; }
    void set_io_timeout_ms(int ms) { io_timeout_ms_ = ms; }
    int io_timeout_ms() const { return io_timeout_ms_; }
    // An absolute end (os_clock_us) for every wait until it is cleared with 0: what a whole
    // response head may take, so that a server trickling header bytes cannot go on for ever.
    void set_deadline_us(uint64_t deadline_us) { deadline_us_ = deadline_us; }
    // What the next read or write may wait: the I/O time-out, shortened by the deadline
    // (0 once it passed); negative for no limit.
    int IoWaitMs() const;
    void* context() const { return context_; }

private:
    void ClosePipeLocked();

    // Written under the process-wide interrupt mutex (interrupter.cpp); atomic so that a read
    // can check it without the mutex before touching the socket.
    std::atomic<bool> interrupted_{false};
    // Guarded by the process-wide interrupt mutex.
    bool closed_ = false;
    int pipe_read_ = -1;
    int pipe_write_ = -1;

    // Owned by the thread that opens and reads.
    int connect_timeout_ms_ = kDefaultConnectTimeoutMs;  // negative: no limit
    int io_timeout_ms_ = kDefaultIoTimeoutMs;            // negative: no limit
    uint64_t deadline_us_ = 0;                           // 0: none
    void* context_ = nullptr;                            // kept for the owner, never used here
};

// Waits until `fd` is ready for `events` (POLLIN or POLLOUT). Returns 1 when ready (an error
// on the socket counts as ready, so the next call reports it), 0 after `timeout_ms`
// (negative: no limit), -1 with errno EINTR when interrupted.
int WaitSocket(int fd, short events, Interrupter* interrupter, int timeout_ms);
