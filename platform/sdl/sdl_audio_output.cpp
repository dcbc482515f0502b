/*
 * Plays engine PCM through an SDL audio device. Open checks the format, starts SDL's audio
 * subsystem, and builds and primes the buffer ring. It then opens a device whose callback, Pull,
 * copies bytes from the ring and scales them by the application volume on SDL's thread. Start and
 * Pause unpause and pause that device, and Dispose closes it before quitting the subsystem; the
 * destructor runs Dispose.
 */
#include "platform/sdl/sdl_audio_output.h"

#include "platform/media/application_volume.h"

namespace {

// Maps each sample type to SDL's native-endian format; 64-bit float has no SDL format, so Open
// refuses it.
bool SdlFormatFor(PcmSampleType type, SDL_AudioFormat* format) {
    switch (type) {
        case PcmSampleType::kS16:
            *format = AUDIO_S16SYS;
            return true;
        case PcmSampleType::kS32:
            *format = AUDIO_S32SYS;
            return true;
        case PcmSampleType::kFloat:
            *format = AUDIO_F32SYS;
            return true;
        case PcmSampleType::kDouble:
            return false;
    }
    return false;
}

}  // namespace

SdlAudioOutput::~SdlAudioOutput() {
    Dispose();
}

bool SdlAudioOutput::Open(const PcmFormat& format, size_t buffer_bytes, AudioFillCallback fill,
                          void* user) {
    SDL_AudioFormat sdl_format = 0;
    // A second Open while a device is open fails. So does a frame size of zero or less, which
    // would divide by zero further down.
    if (device_ != 0 || !SdlFormatFor(format.type, &sdl_format) || format.BytesPerFrame() <= 0) {
        return false;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }
    subsystem_ = true;
    format_ = format;
    ring_ = std::make_unique<AudioBufferRing>(buffer_bytes, fill, user);
    // Primed before the device exists, so the first callback already finds filled buffers.
    ring_->Prime();
    SDL_AudioSpec wanted{};
    wanted.freq = format.sample_rate;
    wanted.format = sdl_format;
    wanted.channels = static_cast<Uint8>(format.channels);
    // SDL counts the buffer in frames: with 4096 bytes and 4-byte frames, for example, this asks
    // for 1024 samples.
    wanted.samples =
        static_cast<Uint16>(buffer_bytes / static_cast<size_t>(format.BytesPerFrame()));
    wanted.callback = Pull;
    wanted.userdata = this;
    // SDL converts to what the device takes, so the engine's format always goes in as is.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device_ == 0) {
        // Dispose quits the audio subsystem this call started, so a failed Open leaves no device
        // and no subsystem reference behind.
        Dispose();
        return false;
    }
    return true;
}

void SdlAudioOutput::Pull(void* self, Uint8* stream, int size) {
    auto* output = static_cast<SdlAudioOutput*>(self);
    // Runs on SDL's audio thread; the gain is applied after the ring has filled the whole stream.
    output->ring_->Pull(stream, static_cast<size_t>(size));
    applyGain(output->format_, stream, static_cast<size_t>(size), outputVolume());
}

void SdlAudioOutput::Start() {
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, 0);
    }
}

void SdlAudioOutput::Pause() {
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, 1);
    }
}

void SdlAudioOutput::Flush() {
    if (ring_) {
        ring_->Flush();
    }
}

void SdlAudioOutput::Dispose() {
    if (device_ != 0) {
        // Returns once the callback has finished for good.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
    }
}

AudioOutputFactory SdlAudioOutput::Factory() {
    return []() -> std::unique_ptr<AudioOutput> { return std::make_unique<SdlAudioOutput>(); };
}
