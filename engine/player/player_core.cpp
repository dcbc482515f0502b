// Opening, closing and controlling a core from the caller's thread, and event delivery.
#include "engine/player/player_core.h"

#include <cerrno>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include "engine/base/monotonic_wait.h"
#include "engine/base/os_sync.h"
#include "engine/base/os_thread.h"
#include "engine/base/os_time.h"
#include "engine/base/remote_url.h"
#include "engine/player/byte_source_io.h"

namespace {

// How long a capture waits for the video thread to serve it.
constexpr int kCaptureWaitMs = 1000;

}  // namespace

// Checks the input, builds the core and starts the reader thread, then blocks the caller until the
// reader sets opened_ through SetOpened. A negative result closes the core and returns null, and a
// positive one returns the opened core.
PlayerCore* PlayerCore::Open(const char* url, int64_t start_us, const char* subtitle_path,
                             EventSink* sink, ByteSource* source, VideoTarget* target,
                             const PlayerSettings& settings) {
    // kMaxUrlBytes is 1023, so a 1024-byte URL or subtitle path returns null before any thread
    // starts.
    if (url == nullptr || std::strlen(url) > kMaxUrlBytes ||
        (subtitle_path != nullptr && std::strlen(subtitle_path) > kMaxUrlBytes)) {
        return nullptr;
    }
    static std::once_flag network_once;
    // call_once runs avformat_network_init a single time per process, even when several threads
    // open cores at once.
    std::call_once(network_once, [] { avformat_network_init(); });

    auto* core = new PlayerCore();
    core->url_ = url;
    core->subtitle_path_ = subtitle_path != nullptr ? subtitle_path : "";
    // The media's own subtitle streams may be used only when no external subtitle file was given.
    core->embedded_subtitles_allowed_ = subtitle_path == nullptr;
    core->start_us_ = start_us;
    core->target_ = target;
    // A sink is kept only if it has a callback; without one, Event falls back to the target's
    // notify.
    if (sink != nullptr && sink->callback != nullptr) {
        core->sink_ = *sink;
        core->has_sink_ = true;
    }
    core->source_ = source;
    core->settings_ = settings;
    core->video_hidden_.store(settings.video_hidden);
    // Counts as remote when a ByteSource supplies the bytes or IsRemoteUrl accepts the URL.
    core->remote_ = source != nullptr || IsRemoteUrl(core->url_);
    os_mutex_init(&core->open_lock_);
    os_cond_init(&core->open_changed_);
    os_mutex_init(&core->capture_lock_);
    InitMonotonicCond(&core->capture_served_cond_);
    // The queues ring the shared wake_, so the reader and the video thread, which wait on it,
    // notice packets leaving.
    core->audio_queue_.SetWake(core->wake_.get());
    core->video_queue_.SetWake(core->wake_.get());
    core->subtitle_queue_.SetWake(core->wake_.get());

    // reader_started_ is still false here, so the destructor has no thread to join.
    if (os_thread_create(&core->reader_, ReaderMain, core) != 0) {
        delete core;
        return nullptr;
    }
    core->reader_started_ = true;
    int opened = 0;
    {
        OsMutexLock hold(&core->open_lock_);
        // The loop covers spurious wakeups: 0 means the reader is still opening.
        while (core->opened_ == 0) {
            os_cond_wait(&core->open_changed_, &core->open_lock_);
        }
        opened = core->opened_;
    }
    if (opened < 0) {
        Close(core);
        return nullptr;
    }
    return core;
}

void PlayerCore::Close(PlayerCore* core) {
    if (core == nullptr) {
        return;
    }
    // The abort flag is set first, then every wait is broken: wake_, the three queues, and a
    // blocking ByteSource read through interrupt. Only after that is the reader joined.
    core->abort_.store(true);
    core->wake_->Ring();
    core->audio_queue_.Abort();
    core->video_queue_.Abort();
    core->subtitle_queue_.Abort();
    if (core->source_ != nullptr && core->source_->interrupt != nullptr) {
        core->source_->interrupt(core->source_->user);
    }
    if (core->reader_started_) {
        os_thread_join(core->reader_, nullptr);
    }
    delete core;
}

PlayerCore::~PlayerCore() {
    CloseComponents();
    if (format_ != nullptr) {
        avformat_close_input(&format_);
    }
    if (io_ != nullptr) {
        byte_source_io_free(&io_);
    }
    // The ByteSource is closed only if the reader actually opened it.
    if (source_ != nullptr && source_->close != nullptr && source_opened_) {
        source_->close(source_->user, url_.c_str());
    }
    os_cond_destroy(&capture_served_cond_);
    os_mutex_destroy(&capture_lock_);
    os_cond_destroy(&open_changed_);
    os_mutex_destroy(&open_lock_);
}

void PlayerCore::SetOpened(int value) {
    OsMutexLock hold(&open_lock_);
    opened_ = value;
    // Broadcast wakes the caller blocked in Open.
    pthread_cond_broadcast(&open_changed_);
}

void PlayerCore::Event(int32_t code, int64_t value) {
    // Both failure codes go to the target even when a sink exists. Other codes go to the sink if
    // there is one; otherwise only playing, end-of-media and buffering reach the target, and the
    // rest are dropped.
    if (code == EVENT_UNSUPPORTED_FORMAT || code == EVENT_PLAYBACK_FAILED) {
        NotifyTarget(code, value);
        return;
    }
    if (has_sink_) {
        sink_.callback(EngineEvent{code, value}, sink_.user);
        return;
    }
    if (code == EVENT_PLAYING || code == EVENT_END_OF_MEDIA || code == EVENT_BUFFERING) {
        NotifyTarget(code, value);
    }
}

void PlayerCore::NotifyTarget(int32_t code, int64_t value) {
    if (target_ != nullptr) {
        target_->notify(code, value);
    }
}

void PlayerCore::TogglePause() {
    if (paused_.load()) {
        // The next audio packet (or video frame, without audio) anchors the clock afresh.
        reference_us_.store(0);
        paused_.store(false);
        wake_->Ring();
        if (audio_output_) {
            audio_output_->Start();
        }
    } else {
        paused_.store(true);
        wake_->Ring();
        if (audio_output_) {
            audio_output_->Pause();
        }
    }
}

void PlayerCore::Seek(int64_t position_us) {
    // A seek asked for while another is pending is dropped, not queued; the first target stands.
    if (seek_requested_.load()) {
        return;
    }
    // The target is stored before the flag, so a thread that sees the flag reads this target.
    seek_target_us_.store(position_us);
    seek_requested_.store(true);
    wake_->Ring();
}

void PlayerCore::SetPlaybackRate(double rate) {
    // A rate that is not a number is refused, and a rate equal to the current one after clamping
    // changes nothing.
    if (!clamp_playback_rate(&rate) || rate == rate_clock_.rate()) {
        return;
    }
    rate_clock_.SetRate(rate);
    // A picture waiting for its time and the subtitle display reckon their waits afresh;
    // the audio callback takes the rate up with its next frame.
    wake_->Ring();
}

void PlayerCore::SetVideoHidden(bool hidden) {
    // The video thread looks at it with each packet it takes.
    video_hidden_.store(hidden);
}

double PlayerCore::Position() const {
    // Example: a position clock of 12.5 s with a start offset of 2.5 s gives 10 s.
    return position_clock_.load() - start_offset_.load();
}

double PlayerCore::Duration() const {
    if (format_ == nullptr || format_->duration <= 0) {
        return 0;
    }
    // Microseconds to seconds: a duration of 90,000,000 gives 90.
    return static_cast<double>(format_->duration) / AV_TIME_BASE;
}

int PlayerCore::VideoWidth() const {
    return video_width_.load();
}

int PlayerCore::VideoHeight() const {
    return video_height_.load();
}

double PlayerCore::SampleAspect() const {
    return sample_aspect_.load();
}

bool PlayerCore::Capture(CapturedFrame565* out) {
    {
        OsMutexLock hold(&capture_lock_);
        // The hand-over flags are cleared under the lock before the request is raised and the
        // video thread is rung.
        capture_served_ = false;
        capture_ok_ = false;
    }
    capture_requested_.store(true);
    wake_->Ring();
    // The deadline is fixed once, so spurious wakeups do not lengthen the one-second wait.
    const timespec deadline = MonotonicDeadline(kCaptureWaitMs);
    OsMutexLock hold(&capture_lock_);
    while (!capture_served_) {
        // On timeout the request is withdrawn and out is left untouched.
        if (pthread_cond_timedwait(&capture_served_cond_, &capture_lock_, &deadline) == ETIMEDOUT) {
            capture_requested_.store(false);
            return false;
        }
    }
    if (capture_ok_) {
        *out = std::move(capture_);
    }
    return capture_ok_;
}

void PlayerCore::DecreaseSettleCount() {
    int count = settle_count_.load();
    // Never goes below zero: 3 becomes 2, and 0 stays 0. A failed weak exchange reloads count and
    // retries.
    while (count > 0 && !settle_count_.compare_exchange_weak(count, count - 1)) {
    }
}

void PlayerCore::RequestSubtitleResync(double seconds) {
    // Ignored while a resync is still pending or while subtitles come from the media.
    if (subtitle_resync_.load() || embedded_subtitles_) {
        return;
    }
    // Seconds are truncated: 12.9 becomes 12.
    subtitle_resync_position_.store(static_cast<int64_t>(seconds));
    subtitle_resync_.store(true);
    wake_->Ring();  // the subtitle display waits on it too
}

void PlayerCore::AnnounceReference(int64_t reference) {
    // clock_moved rings only when the reference actually changes; announcing the same reference
    // twice rings once.
    if (reference != announced_reference_ && settings_.clock_moved != nullptr) {
        announced_reference_ = reference;
        settings_.clock_moved->Ring();
    }
}

void PlayerCore::CloseComponents() {
    CloseVideo();
    CloseAudio();
    // The display thread may wait for a packet: abort the queue before joining it.
    subtitle_queue_.Abort();
    wake_->Ring();
    // Once the display is gone, its queue is cleared and the packet it owned is freed.
    subtitle_display_.reset();
    subtitle_queue_.Clear();
    av_packet_free(&subtitle_packet_);
}
