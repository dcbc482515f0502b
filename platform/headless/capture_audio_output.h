// An audio output without a device: a thread of its own pulls the buffers, either at the
// pace a sound card would (real time) or as fast as the engine fills them, and keeps the
// PCM that was played (padding left out) so a test or tool can look at it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media/audio_buffer_ring.h"
#include "platform/media/audio_output.h"

class CaptureAudioOutput final : public AudioOutput {
public:
    enum class Pace { kRealTime, kFast };

    // `record` false keeps nothing (a silent stand-in for a device).
    explicit CaptureAudioOutput(Pace pace, bool record = true);
    ~CaptureAudioOutput() override;

    bool Open(const PcmFormat& format, size_t buffer_bytes, AudioFillCallback fill,
              void* user) override;
    void Start() override;
    void Pause() override;
    void Flush() override;
    void Dispose() override;

    // What has been played so far, padding left out.
    std::vector<uint8_t> Recorded() const;
    PcmFormat Format() const { return format_; }

    // A factory whose outputs all record into the same shared sink, so the caller can
    // read the PCM after the player that owned the output is gone.
    struct Shared {
        std::mutex lock;
        std::vector<uint8_t> pcm;  // guarded by lock
        PcmFormat format;          // guarded by lock
    };
    static AudioOutputFactory FactoryInto(std::shared_ptr<Shared> sink, Pace pace);

private:
    void Run();
    static void Keep(void* context, const uint8_t* data, size_t size);

    const Pace pace_;
    const bool record_;
    PcmFormat format_;                       // written by Open before the thread starts
    size_t buffer_bytes_ = 0;                // written by Open before the thread starts
    std::unique_ptr<AudioBufferRing> ring_;  // created by Open; pulled only by the thread
    std::shared_ptr<Shared> shared_;         // set before Open; its own lock guards it

    mutable std::mutex lock_;
    std::condition_variable wake_;   // signalled on start, pause and dispose
    bool running_ = false;           // guarded by lock_
    bool disposed_ = false;          // guarded by lock_
    std::vector<uint8_t> recorded_;  // guarded by lock_
    std::thread thread_;
};
