// The three refillable buffers behind every audio output. The device side pulls bytes;
// each buffer that has played is refilled through the callback and queued behind the
// other two, the way a platform audio queue re-enqueues its buffers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/media/audio_output.h"

class AudioBufferRing {
public:
    static constexpr int kBufferCount = 3;

    AudioBufferRing(size_t buffer_bytes, AudioFillCallback fill, void* user);

    // Fills all three buffers. Call before the first Pull.
    void Prime();
    // Copies `size` bytes of output into `out`. `real` (optional) receives, per call, how
    // many of them came from the callback rather than padding; `on_real` is told about
    // each such run so a recorder can keep exactly what was played.
    using RealRun = void (*)(void* context, const uint8_t* data, size_t size);
    void Pull(uint8_t* out, size_t size, RealRun on_real = nullptr, void* context = nullptr);
    // Drops the queued buffers; safe from inside the callback.
    void Flush() { flush_requested_.store(true, std::memory_order_release); }

private:
    struct Buffer {
        std::vector<uint8_t> data;
        size_t real = 0;  // bytes from the callback; the rest is silence
        size_t read = 0;  // bytes already pulled
    };
    void Refill(int index);
    void RefillIdle();  // refills every buffer that is not queued

    const AudioFillCallback fill_;
    void* const user_;
    Buffer buffers_[kBufferCount];  // owned by the pulling thread
    std::vector<int> play_order_;   // queued buffers, next first; owned by the pulling thread
    std::atomic<bool> flush_requested_{false};
};
