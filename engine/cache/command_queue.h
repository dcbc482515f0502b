// Commands to an engine thread, with acknowledgement.
//
// A ring of 100 entries; pushing into a full ring drops the oldest entry. Every push returns
// a ticket; the consumer acknowledges tickets in order, so a caller that waits for its
// ticket is released once the consumer handled its command (or any later one), or once the
// consumer is gone.
#pragma once

#include <pthread.h>

#include <cstdint>

struct QueuedCommand {
    int32_t command = 0;
    int64_t value = 0;
    void* pointer = nullptr;
    int64_t ticket = 0;
};

class CommandQueue {
public:
    static constexpr int kCapacity = 100;

    CommandQueue();
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    int64_t Push(int32_t command, int64_t value, void* pointer);
    // A ticket without a command, for an event the consumer reports on its own (started).
    int64_t NewTicket();
    bool Pop(QueuedCommand* out);
    bool HasPending();
    void Acknowledge(int64_t ticket);
    // Returns when ticket was acknowledged or the consumer is not running.
    void WaitAcknowledged(int64_t ticket);
    // The same, giving up after timeout_ms; false on time-out.
    bool WaitAcknowledgedFor(int64_t ticket, int timeout_ms);
    // Marks the consumer running and forgets stale commands; false when it already runs.
    bool StartConsumer();
    // The consumer is gone: wakes every waiter.
    void StopConsumer();
    bool IsConsumerRunning();

private:
    pthread_mutex_t mutex_;
    pthread_cond_t acknowledged_cond_;
    QueuedCommand ring_[kCapacity];  // guarded by mutex_
    int read_ = 0;                   // guarded by mutex_
    int count_ = 0;                  // guarded by mutex_
    int64_t next_ticket_ = 1;        // guarded by mutex_
    int64_t acknowledged_ = 0;       // guarded by mutex_
    bool consumer_running_ = false;  // guarded by mutex_
};
