// The platform's audio queue as the engine sees it: PCM in one packed format, three
// buffers that the output refills by calling the engine back whenever one has played.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/media/pcm_format.h"

// Fills `buffer` with up to `size` bytes of PCM and answers how many it wrote; the output
// pads the rest with silence. Runs on the output's own thread and must never block.
using AudioFillCallback = size_t (*)(void* user, uint8_t* buffer, size_t size);

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Allocates the three buffers of `buffer_bytes` each and primes them through the
    // callback. The output starts paused.
    virtual bool Open(const PcmFormat& format, size_t buffer_bytes, AudioFillCallback fill,
                      void* user) = 0;
    virtual void Start() = 0;
    virtual void Pause() = 0;
    // Drops what is queued but not yet played. May be called from inside the callback.
    virtual void Flush() = 0;
    // Stops for good; once it returns the callback is never called again.
    virtual void Dispose() = 0;
};

using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>()>;
