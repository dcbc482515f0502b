// The three-buffer ring plays what the callback wrote, in order, pads only the tail of a
// short fill with silence, and after a flush requested from inside the callback plays the
// new audio next instead of the stale buffers.
#include "platform/media/audio_buffer_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr size_t kBufferBytes = 8;

// Writes a counting sequence; can be told to write less, or to flush at a given call.
struct CountingSource {
    uint8_t next = 1;
    size_t limit = kBufferBytes;
    int call = 0;
    int flush_at_call = -1;
    uint8_t restart_at = 100;  // the value written after the flush
    AudioBufferRing* ring = nullptr;

    static size_t Fill(void* self, uint8_t* buffer, size_t size) {
        auto* source = static_cast<CountingSource*>(self);
        ++source->call;
        if (source->call == source->flush_at_call) {
            source->ring->Flush();
            source->next = source->restart_at;
        }
        const size_t n = std::min(size, source->limit);
        for (size_t i = 0; i < n; ++i) {
            buffer[i] = source->next++;
        }
        return n;
    }
};

std::vector<uint8_t> PullAll(AudioBufferRing* ring, size_t bytes, size_t chunk,
                             std::vector<uint8_t>* real = nullptr) {
    std::vector<uint8_t> out(bytes);
    for (size_t at = 0; at < bytes; at += chunk) {
        ring->Pull(
            out.data() + at, std::min(chunk, bytes - at),
            [](void* context, const uint8_t* data, size_t size) {
                auto* kept = static_cast<std::vector<uint8_t>*>(context);
                if (kept != nullptr) {
                    kept->insert(kept->end(), data, data + size);
                }
            },
            real);
    }
    return out;
}

TEST(AudioBufferRing, PlaysInOrderAcrossOddPullSizes) {
    CountingSource source;
    AudioBufferRing ring(kBufferBytes, CountingSource::Fill, &source);
    ring.Prime();
    const std::vector<uint8_t> out = PullAll(&ring, 40, 3);
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out[i], i + 1) << "byte " << i;
    }
}

TEST(AudioBufferRing, ShortFillIsPaddedAndOnlyTheRealBytesAreReported) {
    CountingSource source;
    source.limit = 5;
    AudioBufferRing ring(kBufferBytes, CountingSource::Fill, &source);
    ring.Prime();
    std::vector<uint8_t> real;
    const std::vector<uint8_t> out = PullAll(&ring, 16, 16, &real);
    const std::vector<uint8_t> expected = {1, 2, 3, 4, 5, 0, 0, 0, 6, 7, 8, 9, 10, 0, 0, 0};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(real, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(AudioBufferRing, FlushFromInsideTheCallbackPlaysTheNewAudioNext) {
    CountingSource source;
    AudioBufferRing ring(kBufferBytes, CountingSource::Fill, &source);
    source.ring = &ring;
    // Calls 1-3 prime; call 4 refills the first buffer after it played and flushes.
    source.flush_at_call = 4;
    ring.Prime();
    const std::vector<uint8_t> out = PullAll(&ring, 40, 5);
    // The first buffer (1..8) played; the two primed after it are stale and dropped.
    for (size_t i = 0; i < 8; ++i) {
        ASSERT_EQ(out[i], i + 1);
    }
    for (size_t i = 8; i < out.size(); ++i) {
        ASSERT_EQ(out[i], 100 + (i - 8)) << "byte " << i;
    }
}

}  // namespace
