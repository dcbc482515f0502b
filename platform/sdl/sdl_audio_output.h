// The platform audio queue on SDL2's audio subsystem: SDL pulls bytes on its own thread,
// served from the three buffers the engine refills. SDL's dummy driver stands in for a
// sound card on machines without one (SDL_AUDIODRIVER=dummy).
#pragma once

#include <SDL2/SDL.h>

#include <memory>

#include "platform/media/audio_buffer_ring.h"
#include "platform/media/audio_output.h"

class SdlAudioOutput final : public AudioOutput {
public:
    SdlAudioOutput() = default;
    ~SdlAudioOutput() override;

    // Fails for 64-bit float, which SDL does not play.
    bool Open(const PcmFormat& format, size_t buffer_bytes, AudioFillCallback fill,
              void* user) override;
    void Start() override;
    void Pause() override;
    void Flush() override;
    void Dispose() override;

    static AudioOutputFactory Factory();

private:
    static void Pull(void* self, Uint8* stream, int size);

    // Written by Open before the device runs; the ring is then pulled by SDL's thread only.
    SDL_AudioDeviceID device_ = 0;
    PcmFormat format_;
    std::unique_ptr<AudioBufferRing> ring_;
    bool subsystem_ = false;
};
