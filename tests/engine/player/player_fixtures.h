// What the player tests share: clips made by the ffmpeg CLI, ffmpeg's own decoding as the
// reference, a target that fingerprints every frame it is given, and an event recorder.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/player/engine_event.h"
#include "engine/player/player_settings.h"
#include "engine/player/video_target.h"
#include "platform/media/pcm_format.h"

namespace vexa::test {

// Runs `ffmpeg -y -v error <args> <dir>/<name>` and answers the path; fails the test
// (ADD_FAILURE) and answers "" when ffmpeg does.
std::string MakeClip(const std::string& dir, const std::string& name,
                     const std::vector<std::string>& args);

// Settings every player test starts from. Under ThreadSanitizer the video decoder runs on
// one thread: libavcodec's frame threads hand pictures over through atomics the sanitizer
// cannot see, which it would report as races of ours.
PlayerSettings TestSettings();

// ffmpeg's framemd5 of the first video stream, in output order, without frame rate
// conversion.
std::vector<std::string> FfmpegFrameMd5s(const std::string& path);
// ffmpeg's decoding of the first audio stream as raw PCM in `format` (s16le, f32le, ...).
std::string FfmpegPcm(const std::string& path, const std::string& format);

// A steady tone found in played PCM (its first channel), between its first and last sample
// above a tenth of its peak: the frequency counted by rising zero crossings, and how long it
// lasts. Zeros for PCM without a tone.
struct Tone {
    double frequency = 0;
    double seconds = 0;
};
Tone MeasureTone(const std::vector<uint8_t>& pcm, const PcmFormat& format);

class EventLog {
public:
    EventSink Sink();
    void Add(int32_t code, int64_t value);
    std::vector<EngineEvent> Events() const;
    // Waits until `times` events with `code` (and `value`, unless negative) have arrived.
    bool WaitFor(int32_t code, std::chrono::milliseconds timeout, int64_t value = -1,
                 size_t times = 1) const;
    // Waits for the first event with one of `codes` and answers its code; 0 when none came.
    int32_t WaitForFirstOf(std::initializer_list<int32_t> codes,
                           std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex lock_;
    mutable std::condition_variable arrived_;
    std::vector<EngineEvent> events_;  // guarded by lock_
};

// A VideoTarget that keeps the MD5 of every frame and forwards notifications to a log.
class RecordingTarget : public VideoTarget {
public:
    explicit RecordingTarget(EventLog* log) : log_(log) {}

    void notify(int32_t code, int64_t value) override;
    void* initEGLOnThread(int pixel_format) override;
    void drawVideoFrame(const uint8_t* const planes[3], int width, int height,
                        const int line_sizes[3], int h_divisor, int v_divisor,
                        double frame_time) override;
    void ReleaseEGLOnThread(void* context) override;

    std::vector<std::string> Md5s() const;
    bool WaitForFrames(size_t count, std::chrono::milliseconds timeout) const;
    // For PlayerSettings::video_waits: notes each wait of the video thread with the number of
    // pictures drawn before it.
    std::function<void(VideoWait)> VideoWaitHook();
    // Waits until the video thread has begun a wait of `kind` with at least `drawn` pictures
    // drawn before it: from then on nothing more is drawn until the test acts.
    bool WaitForVideoWait(VideoWait kind, size_t drawn, std::chrono::milliseconds timeout) const;
    // Waits until `done` holds, asking it again at each picture drawn and each wait the video
    // thread begins (with VideoWaitHook in the settings): a player with pictures moves its
    // position only at those points, drawn or hidden. `done` is asked without the target's
    // lock, so it may call into the player.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) const;

private:
    EventLog* log_;
    mutable std::mutex lock_;
    mutable std::condition_variable drawn_;
    int pixel_format_ = -1;          // guarded by lock_
    std::vector<std::string> md5s_;  // guarded by lock_
    struct NotedWait {
        VideoWait kind;
        size_t drawn;
    };
    std::vector<NotedWait> waits_;  // guarded by lock_
};

}  // namespace vexa::test
