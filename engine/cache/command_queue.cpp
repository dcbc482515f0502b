/*
 * A fixed ring of QueuedCommand entries is shared by pushers and one consumer under one mutex.
 * Push waits on room_cond_ while the ring is full, and Pop frees a slot and signals it.
 * Acknowledge raises a high-water ticket that waiters compare against. StartConsumer must run
 * before any push is accepted, and StopConsumer drains the ring and wakes every waiter.
 */
#include "engine/cache/command_queue.h"

#include <time.h>

#include <algorithm>
#include <cerrno>

#include "engine/base/monotonic_wait.h"
#include "engine/base/os_sync.h"

CommandQueue::CommandQueue() {
    os_mutex_init(&mutex_);
    // Only the acknowledgement condition is waited on with a deadline, and InitMonotonicCond sets
    // it up to match the clock of MonotonicDeadline.
    InitMonotonicCond(&acknowledged_cond_);
    os_cond_init(&room_cond_);
}

CommandQueue::~CommandQueue() {
    os_cond_destroy(&room_cond_);
    os_cond_destroy(&acknowledged_cond_);
    os_mutex_destroy(&mutex_);
}

int64_t CommandQueue::Push(int32_t command, int64_t value, void* pointer) {
    OsMutexLock lock(&mutex_);
    while (consumer_running_ && count_ == kCapacity) {
        os_cond_wait(&room_cond_, &mutex_);
    }
    if (!consumer_running_) {
        return kRefused;
    }
    const int64_t ticket = next_ticket_++;
    // The free slot follows the last queued one: with read_ 98 and count_ 5, the new entry goes to
    // slot 3.
    ring_[(read_ + count_) % kCapacity] = {command, value, pointer, ticket};
    ++count_;
    if (wake_) {
        wake_->Ring();
    }
    return ticket;
}

int64_t CommandQueue::NewTicket() {
    OsMutexLock lock(&mutex_);
    return next_ticket_++;
}

bool CommandQueue::Pop(QueuedCommand* out) {
    OsMutexLock lock(&mutex_);
    if (count_ == 0) {
        return false;
    }
    *out = ring_[read_];
    read_ = (read_ + 1) % kCapacity;
    --count_;
    os_cond_signal(&room_cond_);
    return true;
}

bool CommandQueue::HasPending() {
    OsMutexLock lock(&mutex_);
    return count_ > 0;
}

void CommandQueue::Acknowledge(int64_t ticket) {
    OsMutexLock lock(&mutex_);
    // max keeps acknowledged_ from moving back if an older ticket is acknowledged late.
    acknowledged_ = std::max(acknowledged_, ticket);
    pthread_cond_broadcast(&acknowledged_cond_);
}

void CommandQueue::WaitAcknowledged(int64_t ticket) {
    OsMutexLock lock(&mutex_);
    while (consumer_running_ && acknowledged_ < ticket) {
        os_cond_wait(&acknowledged_cond_, &mutex_);
    }
}

bool CommandQueue::WaitAcknowledgedFor(int64_t ticket, int timeout_ms) {
    // The deadline is fixed before taking the mutex, so waiting for the lock counts against
    // timeout_ms.
    const timespec deadline = MonotonicDeadline(timeout_ms);
    OsMutexLock lock(&mutex_);
    while (consumer_running_ && acknowledged_ < ticket) {
        if (pthread_cond_timedwait(&acknowledged_cond_, &mutex_, &deadline) == ETIMEDOUT) {
            // On time-out the condition is checked once more, so an acknowledgement that arrived
            // with the deadline still counts.
            return !consumer_running_ || acknowledged_ >= ticket;
        }
    }
    return true;
}

bool CommandQueue::StartConsumer() {
    OsMutexLock lock(&mutex_);
    if (consumer_running_) {
        return false;
    }
    consumer_running_ = true;
    return true;
}

std::vector<QueuedCommand> CommandQueue::StopConsumer() {
    OsMutexLock lock(&mutex_);
    consumer_running_ = false;
    std::vector<QueuedCommand> left;
    for (; count_ > 0; --count_) {
        left.push_back(ring_[read_]);
        read_ = (read_ + 1) % kCapacity;
    }
    // Both waits test consumer_running_, so these broadcasts release acknowledgement waiters and
    // make blocked pushers return kRefused.
    pthread_cond_broadcast(&acknowledged_cond_);
    pthread_cond_broadcast(&room_cond_);
    return left;
}

bool CommandQueue::IsConsumerRunning() {
    OsMutexLock lock(&mutex_);
    return consumer_running_;
}

void CommandQueue::SetWake(WakeSignal* wake) {
    OsMutexLock lock(&mutex_);
    wake_ = wake;
}
