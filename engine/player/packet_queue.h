// A queue of compressed packets between the reader and one decoder. It starts holding the
// flush marker, so the first thing every decoder does is settle its clocks; a seek puts the
// marker in again after dropping the stale packets.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <deque>

#include "engine/base/ref_count.h"
#include "engine/base/wake_signal.h"

struct AVPacket;

class PacketQueue {
public:
    enum class Take { kPacket, kFlush, kEndOfInput, kEmpty, kAborted };

    // Each node counts its packet's size plus this much bookkeeping.
    static constexpr int64_t kNodeOverhead = 72;

    PacketQueue();
    ~PacketQueue();
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    // Takes over the packet's reference; `packet` is left blank.
    void Put(AVPacket* packet);
    void PutFlush();
    // Marks the end of input, so the decoder gives up the frames it still holds.
    void PutEndOfInput();
    // `packet` receives the reference when the answer is kPacket.
    Take Get(AVPacket* packet, bool wait);
    // Drops every queued packet.
    void Clear();
    void Abort();

    // Rung when a flush or end marker leaves the queue, and when a packet leaves it while the
    // ring is armed (see RingAfterTaking).
    void SetWake(WakeSignal* wake);
    // Arms the wake for one ring: once `packets` more packets or `bytes` more bytes have left
    // the queue, or it runs empty, whichever is first. A reader waiting for room arms it
    // before it looks at the queue for the last time, so it is woken when there is room
    // worth a read rather than by every packet a decoder takes.
    void RingAfterTaking(int packets, int64_t bytes);

    bool aborted() const;
    // A flush marker waits in the queue: what the decoder took before it is stale.
    bool flush_pending() const;
    int64_t bytes() const;
    int count() const;
    // The media time the queued packets cover, in their stream's time base: from the first
    // one's time stamp to the end of the last one; 0 when fewer than one is stamped.
    int64_t span() const;

private:
    enum class Kind { kPacket, kFlush, kEndOfInput };
    struct Node {
        Kind kind;
        AVPacket* packet;  // null unless kind is kPacket
    };
    void ClearLocked();
    // After a take, under lock_. `packet_bytes` counts the bookkeeping too.
    void RingForMarker();
    void RingForPacket(int64_t packet_bytes);

    mutable pthread_mutex_t lock_;
    pthread_cond_t changed_;   // signalled on put and abort
    std::deque<Node> nodes_;   // guarded by lock_
    int64_t bytes_ = 0;        // guarded by lock_
    int flushes_queued_ = 0;   // flush markers in nodes_; guarded by lock_
    bool aborted_ = false;     // guarded by lock_
    RefPtr<WakeSignal> wake_;  // guarded by lock_
    // What must leave before the armed ring sounds; guarded by lock_.
    bool ring_armed_ = true;
    int ring_packets_left_ = 1;
    int64_t ring_bytes_left_ = 0;
};
