/*
 * Hands compressed packets from a reader to a decoder under one mutex, with flush and end-of-input
 * markers queued in line with the packets. Put moves the caller's reference into a fresh packet.
 * Get pops in order, optionally waiting on the condition, and rings the optional wake signal when
 * a marker leaves or when an armed packet or byte budget runs out. bytes_ and flushes_queued_ let
 * the reader throttle and let a decoder spot stale work.
 */
#include "engine/player/packet_queue.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
}

#include <algorithm>

#include "engine/base/os_sync.h"

// This one marker is counted in flushes_queued_, so the first Get answers kFlush.
PacketQueue::PacketQueue() {
    os_mutex_init(&lock_);
    os_cond_init(&changed_);
    nodes_.push_back({Kind::kFlush, nullptr});
    flushes_queued_ = 1;
}

// No lock is taken here, so no other thread may still use the queue.
PacketQueue::~PacketQueue() {
    ClearLocked();
    os_cond_destroy(&changed_);
    os_mutex_destroy(&lock_);
}

void PacketQueue::Put(AVPacket* packet) {
    AVPacket* owned = av_packet_alloc();
    // With no packet to hold it, the input's reference is dropped and the packet is lost silently.
    if (owned == nullptr) {
        av_packet_unref(packet);
        return;
    }
    av_packet_move_ref(owned, packet);
    OsMutexLock hold(&lock_);
    // A 1000-byte packet adds 1072 to bytes_.
    bytes_ += owned->size + kNodeOverhead;
    nodes_.push_back({Kind::kPacket, owned});
    os_cond_signal(&changed_);
}

void PacketQueue::PutFlush() {
    OsMutexLock hold(&lock_);
    nodes_.push_back({Kind::kFlush, nullptr});
    ++flushes_queued_;
    os_cond_signal(&changed_);
}

void PacketQueue::PutEndOfInput() {
    OsMutexLock hold(&lock_);
    nodes_.push_back({Kind::kEndOfInput, nullptr});
    os_cond_signal(&changed_);
}

PacketQueue::Take PacketQueue::Get(AVPacket* packet, bool wait) {
    OsMutexLock hold(&lock_);
    for (;;) {
        // Abort wins over anything still queued: once it is set, every Get answers kAborted.
        if (aborted_) {
            return Take::kAborted;
        }
        if (!nodes_.empty()) {
            const Node node = nodes_.front();
            nodes_.pop_front();
            switch (node.kind) {
                case Kind::kFlush:
                    --flushes_queued_;
                    RingForMarker();
                    return Take::kFlush;
                case Kind::kEndOfInput:
                    RingForMarker();
                    return Take::kEndOfInput;
                case Kind::kPacket: {
                    // The same amount Put added, so bytes_ returns to its earlier total.
                    const int64_t size = node.packet->size + kNodeOverhead;
                    bytes_ -= size;
                    av_packet_move_ref(packet, node.packet);
                    AVPacket* spent = node.packet;
                    av_packet_free(&spent);
                    RingForPacket(size);
                    return Take::kPacket;
                }
            }
        }
        if (!wait) {
            return Take::kEmpty;
        }
        os_cond_wait(&changed_, &lock_);
    }
}

// A marker changes a decoder's clocks or ends its input, which other threads wait for.
void PacketQueue::RingForMarker() {
    if (wake_) {
        wake_->Ring();
    }
}

void PacketQueue::RingForPacket(int64_t packet_bytes) {
    if (!wake_ || !ring_armed_) {
        return;
    }
    ring_packets_left_ -= 1;
    ring_bytes_left_ -= packet_bytes;
    // One ring per arming. The ring also sounds when the queue has just run empty, before either
    // budget is spent.
    if (ring_packets_left_ <= 0 || ring_bytes_left_ <= 0 || nodes_.empty()) {
        ring_armed_ = false;
        wake_->Ring();
    }
}

void PacketQueue::RingAfterTaking(int packets, int64_t bytes) {
    OsMutexLock hold(&lock_);
    // Arming with 4 packets and 1 MB rings after the fourth packet, or sooner once 1 MB including
    // overhead has left, or when the queue empties.
    ring_armed_ = true;
    ring_packets_left_ = packets;
    ring_bytes_left_ = bytes;
}

// Markers are dropped too, and both counts return to zero.
void PacketQueue::ClearLocked() {
    for (Node& node : nodes_) {
        av_packet_free(&node.packet);
    }
    nodes_.clear();
    bytes_ = 0;
    flushes_queued_ = 0;
}

void PacketQueue::Clear() {
    OsMutexLock hold(&lock_);
    ClearLocked();
}

void PacketQueue::Abort() {
    OsMutexLock hold(&lock_);
    aborted_ = true;
    pthread_cond_broadcast(&changed_);
    if (wake_) {
        wake_->Ring();
    }
}

bool PacketQueue::aborted() const {
    OsMutexLock hold(&lock_);
    return aborted_;
}

bool PacketQueue::flush_pending() const {
    OsMutexLock hold(&lock_);
    return flushes_queued_ > 0;
}

int64_t PacketQueue::bytes() const {
    OsMutexLock hold(&lock_);
    return bytes_;
}

int PacketQueue::count() const {
    OsMutexLock hold(&lock_);
    return static_cast<int>(nodes_.size());
}

namespace {

int64_t PacketTime(const AVPacket* packet) {
    return packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
}

}  // namespace

int64_t PacketQueue::span() const {
    OsMutexLock hold(&lock_);
    const AVPacket* first = nullptr;
    for (const Node& node : nodes_) {
        if (node.packet != nullptr && PacketTime(node.packet) != AV_NOPTS_VALUE) {
            first = node.packet;
            break;
        }
    }
    for (auto it = nodes_.rbegin(); first != nullptr && it != nodes_.rend(); ++it) {
        if (it->packet != nullptr && PacketTime(it->packet) != AV_NOPTS_VALUE) {
            // A first stamp of 1000 and a last of 4000 with duration 500 give 3500; stamps that
            // run backwards give 0.
            return std::max<int64_t>(
                0, PacketTime(it->packet) + it->packet->duration - PacketTime(first));
        }
    }
    return 0;
}

void PacketQueue::SetWake(WakeSignal* wake) {
    OsMutexLock hold(&lock_);
    wake_ = wake;
}
