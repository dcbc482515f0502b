#include "platform/media/audio_buffer_ring.h"

#include <algorithm>
#include <cstring>

AudioBufferRing::AudioBufferRing(size_t buffer_bytes, AudioFillCallback fill, void* user)
    : fill_(fill), user_(user) {
    for (Buffer& buffer : buffers_) {
        buffer.data.assign(buffer_bytes, 0);
    }
}

void AudioBufferRing::Prime() {
    RefillIdle();
}

void AudioBufferRing::Refill(int index) {
    Buffer& buffer = buffers_[index];
    const size_t capacity = buffer.data.size();
    buffer.real = std::min(fill_(user_, buffer.data.data(), capacity), capacity);
    std::memset(buffer.data.data() + buffer.real, 0, capacity - buffer.real);
    buffer.read = 0;
    // A flush asked for while this buffer was being filled concerns the older ones only:
    // what the callback wrote after its flush is the new audio, and it plays next.
    if (flush_requested_.exchange(false, std::memory_order_acq_rel)) {
        play_order_.clear();
    }
    play_order_.push_back(index);
}

void AudioBufferRing::RefillIdle() {
    for (int i = 0; i < kBufferCount; ++i) {
        if (std::find(play_order_.begin(), play_order_.end(), i) == play_order_.end()) {
            Refill(i);
        }
    }
}

void AudioBufferRing::Pull(uint8_t* out, size_t size, RealRun on_real, void* context) {
    while (size > 0) {
        if (flush_requested_.exchange(false, std::memory_order_acq_rel)) {
            play_order_.clear();
        }
        if (play_order_.empty()) {
            RefillIdle();
            continue;
        }
        const int index = play_order_.front();
        Buffer& buffer = buffers_[index];
        const size_t n = std::min(size, buffer.data.size() - buffer.read);
        if (on_real != nullptr && buffer.read < buffer.real) {
            on_real(context, buffer.data.data() + buffer.read,
                    std::min(n, buffer.real - buffer.read));
        }
        std::memcpy(out, buffer.data.data() + buffer.read, n);
        buffer.read += n;
        out += n;
        size -= n;
        if (buffer.read == buffer.data.size()) {
            // Played out: refill it now so it queues behind the others.
            play_order_.erase(play_order_.begin());
            Refill(index);
        }
    }
}
