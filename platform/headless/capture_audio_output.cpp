/*
 * Plays audio on its own thread instead of a device. Open checks the format, builds and primes the
 * ring, and starts Run, which idles until Start. Each turn Run pulls one buffer from the ring,
 * hands what was played to Keep when recording, then either waits out the buffer's duration or, in
 * fast mode, waits 1 ms only when nothing played. Dispose sets the flag and joins; the destructor
 * calls it.
 */
#include "platform/headless/capture_audio_output.h"

#include <chrono>
#include <utility>

CaptureAudioOutput::CaptureAudioOutput(Pace pace, bool record) : pace_(pace), record_(record) {}

CaptureAudioOutput::~CaptureAudioOutput() {
    Dispose();
}

bool CaptureAudioOutput::Open(const PcmFormat& format, size_t buffer_bytes, AudioFillCallback fill,
                              void* user) {
    // Refuses a second Open, since the ring already exists. It also refuses a zero buffer and a
    // non-positive channel count or sample rate, which Run divides by.
    if (ring_ || format.channels <= 0 || format.sample_rate <= 0 || buffer_bytes == 0) {
        return false;
    }
    format_ = format;
    buffer_bytes_ = buffer_bytes;
    ring_ = std::make_unique<AudioBufferRing>(buffer_bytes, fill, user);
    ring_->Prime();
    if (shared_) {
        std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->format = format;
    }
    // The thread starts paused, because running_ stays false until Start.
    thread_ = std::thread(&CaptureAudioOutput::Run, this);
    return true;
}

void CaptureAudioOutput::Start() {
    std::lock_guard<std::mutex> hold(lock_);
    running_ = true;
    wake_.notify_all();
}

void CaptureAudioOutput::Pause() {
    std::lock_guard<std::mutex> hold(lock_);
    // No notify: Run sees the change only after its current pull and wait.
    running_ = false;
}

void CaptureAudioOutput::Flush() {
    if (ring_) {
        ring_->Flush();
    }
}

// Safe to call twice, because the join happens only while the thread is joinable.
void CaptureAudioOutput::Dispose() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        disposed_ = true;
        wake_.notify_all();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::vector<uint8_t> CaptureAudioOutput::Recorded() const {
    std::lock_guard<std::mutex> hold(lock_);
    return recorded_;
}

// Data goes to the shared sink when one is set, so Recorded() then stays empty.
void CaptureAudioOutput::Keep(void* context, const uint8_t* data, size_t size) {
    auto* self = static_cast<CaptureAudioOutput*>(context);
    if (self->shared_) {
        std::lock_guard<std::mutex> hold(self->shared_->lock);
        self->shared_->pcm.insert(self->shared_->pcm.end(), data, data + size);
    } else {
        std::lock_guard<std::mutex> hold(self->lock_);
        self->recorded_.insert(self->recorded_.end(), data, data + size);
    }
}

void CaptureAudioOutput::Run() {
    using Clock = std::chrono::steady_clock;
    // For example, 4096 bytes at 4 bytes per frame and 48000 Hz gives 4096 × 1000000 / 192000 =
    // 21333 µs, truncated.
    const auto buffer_time = std::chrono::microseconds(
        static_cast<int64_t>(buffer_bytes_) * 1000000 /
        (static_cast<int64_t>(format_.BytesPerFrame()) * format_.sample_rate));
    std::vector<uint8_t> out(buffer_bytes_);
    auto due = Clock::now();
    std::unique_lock<std::mutex> hold(lock_);
    while (!disposed_) {
        if (!running_) {
            wake_.wait(hold, [this] { return running_ || disposed_; });
            // Resetting `due` after a pause keeps Run from catching up on the paused time in a
            // burst.
            due = Clock::now();
            continue;
        }
        // The lock is released during Pull so that Start, Pause and Recorded are not held up by
        // the fill callback. Keep takes lock_ itself, and std::mutex is not recursive.
        hold.unlock();
        size_t played = 0;
        // The callback lambda captures nothing, so its state travels through the context pointer.
        struct Count {
            CaptureAudioOutput* self;
            size_t* played;
        } count{this, &played};
        ring_->Pull(
            out.data(), out.size(),
            [](void* context, const uint8_t* data, size_t size) {
                auto* c = static_cast<Count*>(context);
                *c->played += size;
                if (c->self->record_) {
                    Keep(c->self, data, size);
                }
            },
            &count);
        hold.lock();
        if (pace_ == Pace::kRealTime) {
            // `due` advances from the previous deadline, not from now, so delays do not
            // accumulate. Only Dispose cuts the wait short.
            due += buffer_time;
            wake_.wait_until(hold, due, [this] { return disposed_; });
        } else if (played == 0) {
            // Nothing to play yet: do not spin on an engine that is still decoding.
            wake_.wait_for(hold, std::chrono::milliseconds(1), [this] { return disposed_; });
        }
    }
}

// Each output records into `sink`, and shared_ is set before Open, which writes the format into
// the sink.
AudioOutputFactory CaptureAudioOutput::FactoryInto(std::shared_ptr<Shared> sink, Pace pace) {
    return [sink = std::move(sink), pace]() -> std::unique_ptr<AudioOutput> {
        auto output = std::make_unique<CaptureAudioOutput>(pace, true);
        output->shared_ = sink;
        return output;
    };
}
