// Commands to an engine thread, with acknowledgement.
//
// A ring of 100 entries. A command is never dropped: pushing into a full ring waits for
// room, and a push the consumer cannot take (it is not running, or it stopped while the
// pusher waited) is refused with ticket 0, so the caller still owns what it meant to hand
// over. Every accepted push returns a ticket; the consumer acknowledges tickets in order, so
// a caller that waits for its ticket is released once the consumer handled its command (or
// any later one), or once the consumer is gone.
//
// The consumer must not push into its own queue: with the ring full it would wait for
// itself.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <vector>

#include "engine/base/ref_count.h"
#include "engine/base/wake_signal.h"

struct QueuedCommand {
    int32_t command = 0;
    int64_t value = 0;
    void* pointer = nullptr;
    int64_t ticket = 0;
};

class CommandQueue {
public:
    static constexpr int kCapacity = 100;
    static constexpr int64_t kRefused = 0;

    CommandQueue();
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // The command's ticket, or kRefused when no consumer runs to take it.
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
    // Marks the consumer running; false when it already runs.
    bool StartConsumer();
    // The consumer is gone: wakes every waiter and hands back the commands it did not take,
    // so that what they carry can be released.
    std::vector<QueuedCommand> StopConsumer();
    bool IsConsumerRunning();
    // Rung on every accepted push, for a consumer that waits for more than its commands.
    void SetWake(WakeSignal* wake);

private:
    pthread_mutex_t mutex_;
    pthread_cond_t acknowledged_cond_;
    pthread_cond_t room_cond_;  // signalled when an entry leaves the ring or the consumer stops
    QueuedCommand ring_[kCapacity];  // guarded by mutex_
    int read_ = 0;                   // guarded by mutex_
    int count_ = 0;                  // guarded by mutex_
    int64_t next_ticket_ = 1;        // guarded by mutex_
    int64_t acknowledged_ = 0;       // guarded by mutex_
    bool consumer_running_ = false;  // guarded by mutex_
    RefPtr<WakeSignal> wake_;        // guarded by mutex_
};
