// The video thread: decodes, drops frames when late, waits for the clock when early and
// hands each picture to the target.
#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include "engine/base/crash_guard.h"
#include "engine/base/os_sync.h"
#include "engine/base/os_thread.h"
#include "engine/base/os_time.h"
#include "engine/player/frame_capture.h"
#include "engine/player/pixel_formats.h"
#include "engine/player/player_core.h"

namespace {

constexpr int64_t kPaceStepUs = 200000;
constexpr double kSkipThreshold = 0.15;
constexpr int64_t kMaxAudioWaitUs = 1000000;
// A picture this close before a seek's target counts as at it (time stamps are rounded to
// the stream's time base).
constexpr double kSkipTolerance = 0.001;
// The largest picture played: 8K (8192 x 4352 pixels, any shape).
constexpr int64_t kMaxVideoPixels = int64_t{8192} * 4352;

int64_t NowUs() {
    return static_cast<int64_t>(os_clock_us());
}

}  // namespace

bool PlayerCore::OpenVideo() {
    AVStream* stream = format_->streams[video_stream_];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    const int64_t pixels = int64_t{stream->codecpar->width} * stream->codecpar->height;
    if (codec == nullptr || pixels > kMaxVideoPixels) {
        return false;
    }
    video_decoder_ = avcodec_alloc_context3(codec);
    if (video_decoder_ == nullptr ||
        avcodec_parameters_to_context(video_decoder_, stream->codecpar) < 0) {
        return false;
    }
    video_decoder_->pkt_timebase = stream->time_base;
    // The size the file announces can change mid-stream; the decoder holds every picture to
    // the same bound, so a hostile file cannot make it allocate gigabytes per frame.
    video_decoder_->max_pixels = kMaxVideoPixels;
    video_decoder_->thread_count = settings_.video_threads;
    if (avcodec_open2(video_decoder_, codec, nullptr) < 0) {
        return false;
    }
    video_frame_ = av_frame_alloc();
    last_frame_ = av_frame_alloc();
    video_packet_ = av_packet_alloc();
    if (video_frame_ == nullptr || last_frame_ == nullptr || video_packet_ == nullptr) {
        return false;
    }
    video_time_base_ = av_q2d(stream->time_base);
    video_width_.store(video_decoder_->width);
    video_height_.store(video_decoder_->height);
    stream->discard = AVDISCARD_DEFAULT;
    if (os_thread_create(&video_thread_, VideoMain, this) != 0) {
        stream->discard = AVDISCARD_ALL;
        return false;
    }
    video_thread_started_ = true;
    return true;
}

void PlayerCore::CloseVideo() {
    video_queue_.Abort();
    if (video_thread_started_) {
        os_thread_join(video_thread_, nullptr);
        video_thread_started_ = false;
    }
    video_queue_.Clear();
    avcodec_free_context(&video_decoder_);
    av_frame_free(&video_frame_);
    av_frame_free(&last_frame_);
    av_packet_free(&video_packet_);
}

void* PlayerCore::VideoMain(void* self) {
    auto* core = static_cast<PlayerCore*>(self);
    os_thread_set_exit_hook(core, VideoCrashed);
    core->DecodeVideo();
    return nullptr;
}

void PlayerCore::VideoCrashed(void* self) {
    auto* core = static_cast<PlayerCore*>(self);
    // The reader's play-out check must not wait for a thread that is gone.
    core->video_drained_.store(true);
    core->wake_->Ring();
    core->NotifyTarget(EVENT_PLAYBACK_FAILED, 0);
}

bool PlayerCore::SetUpDrawing(int pixel_format) {
    PlaneDivisors divisors;
    if (!pixel_format_divisors(pixel_format, &divisors)) {
        return false;
    }
    h_divisor_ = divisors.horizontal;
    v_divisor_ = divisors.vertical;
    drawing_context_ = target_ != nullptr ? target_->initEGLOnThread(pixel_format) : nullptr;
    drawing_ready_ = true;
    return true;
}

// True when the thread should not take a packet now (it has waited for a change).
bool PlayerCore::VideoWaits() {
    // Read before anything is looked at: a change after this ends the wait at once.
    const uint64_t seen = wake_->Count();
    if (abort_.load() || video_queue_.aborted() || redraw_requested_.load()) {
        return false;
    }
    if (paused_.load()) {
        if (capture_requested_.load()) {
            ServeCapture(last_frame_->width > 0 ? last_frame_ : nullptr);
        }
        TellVideoWait(VideoWait::kPaused);
        wake_->WaitPast(seen, -1);
        return true;
    }
    // The first picture after an open or a seek is shown as soon as it is decoded; the
    // ones after it wait until enough is buffered to play on.
    if (buffering_.load() && !std::isnan(first_video_time_.load())) {
        wake_->WaitPast(seen, -1);
        return true;
    }
    // After the first picture following a flush, let the audio callback settle (take its
    // flush marker) and take its first packet and anchor the clock; until then frames could
    // only be shown unpaced (after a seek the sound keeps the time from before it until it
    // settles). A flush marker still waiting for this thread means that picture is yet to
    // come. Local files wait too (a sound card's first buffers take a while), but never
    // longer than a second, so a stream whose audio never comes still plays. With the
    // pictures off the same goes after a pause: unpaced, packets would leave their queue at
    // once, and the reader would read the stream to its end or stall for the empty queue.
    if (HasAudio() && !settings_.unpaced && !std::isnan(first_video_time_.load()) &&
        !video_queue_.flush_pending() &&
        (settle_count_.load() != 0 || std::isnan(first_audio_time_.load()) ||
         (pictures_off_ && reference_us_.load() == 0))) {
        const int64_t now = NowUs();
        if (audio_wait_since_us_ == 0) {
            audio_wait_since_us_ = now;
        }
        const int64_t left = audio_wait_since_us_ + kMaxAudioWaitUs - now;
        if (left > 0) {
            wake_->WaitPast(seen, static_cast<int>(left / 1000 + 1));
            return true;
        }
        return false;
    }
    // The sound came: the next wait for it has its second afresh.
    audio_wait_since_us_ = 0;
    return false;
}

void PlayerCore::TellVideoWait(VideoWait wait) {
    if (settings_.video_waits) {
        settings_.video_waits(wait);
    }
}

void PlayerCore::FlushVideo() {
    avcodec_flush_buffers(video_decoder_);
    if (const double target = flush_skip_until_.load(); !std::isnan(target)) {
        video_skip_until_.store(target);
    }
    lateness_ = 0;
    last_frame_time_ = 0;
    if (!HasAudio()) {
        reference_us_.store(0);
        position_clock_.store(0);
    }
    DecreaseSettleCount();
    first_video_time_.store(kNoTime);
    previous_video_time_ = kNoTime;
    pictureless_count_.store(0);
    audio_wait_since_us_ = 0;
    video_drained_.store(false);
}

void PlayerCore::DecodeVideo() {
    bool discarding = false;  // the format cannot be shown; keep the queue moving for audio
    if (video_decoder_->pix_fmt != AV_PIX_FMT_NONE && !SetUpDrawing(video_decoder_->pix_fmt)) {
        NotifyTarget(EVENT_UNSUPPORTED_FORMAT, video_decoder_->pix_fmt);
        discarding = true;
    }
    while (!abort_.load()) {
        if (VideoWaits()) {
            continue;
        }
        PacketQueue::Take take = video_queue_.Get(video_packet_, false);
        if (take == PacketQueue::Take::kEmpty) {
            if (BufferAfterUnderrun()) {
                continue;  // VideoWaits holds the pictures until the queues refill
            }
            take = video_queue_.Get(video_packet_, true);
        }
        if (take == PacketQueue::Take::kAborted) {
            break;
        }
        if (take == PacketQueue::Take::kFlush) {
            FlushVideo();
            // A seek lands where decoding can start, as it does with pictures on.
            pictures_off_ = pictures_off_ && video_hidden_.load();
            continue;
        }
        if (discarding) {
            av_packet_unref(video_packet_);
            video_drained_.store(take == PacketQueue::Take::kEndOfInput);
            wake_->Ring();
            continue;
        }
        if (video_hidden_.load()) {
            if (!pictures_off_) {
                TurnPicturesOff();
            }
            pictures_off_ = true;
        } else if (pictures_off_ && take == PacketQueue::Take::kPacket &&
                   (video_packet_->flags & AV_PKT_FLAG_KEY) != 0) {
            pictures_off_ = false;
            lateness_ = 0;
        }
        if (pictures_off_) {
            PassPacket(take);
            continue;
        }
        if (take == PacketQueue::Take::kPacket) {
            AVDiscard skip = AVDISCARD_DEFAULT;
            if (!settings_.unpaced && lateness_ > kSkipThreshold) {
                ++late_count_;
                const int every = lateness_ > 0.8 ? 8 : lateness_ > 0.3 ? 4 : 2;
                skip = late_count_ % every == 0 ? AVDISCARD_DEFAULT : AVDISCARD_NONREF;
            } else {
                late_count_ = 0;
            }
            // A picture before a seek's target is dropped once decoded; one that no other
            // picture refers to need not be decoded at all.
            if (PacketBeforeSkipTarget(video_packet_)) {
                skip = AVDISCARD_NONREF;
            }
            video_decoder_->skip_frame = skip;
        }
        const int sent = avcodec_send_packet(
            video_decoder_, take == PacketQueue::Take::kPacket ? video_packet_ : nullptr);
        av_packet_unref(video_packet_);
        if (sent < 0 && take == PacketQueue::Take::kEndOfInput) {
            video_drained_.store(true);
            wake_->Ring();
            continue;
        }
        bool pictured = false;
        for (;;) {
            const int received = avcodec_receive_frame(video_decoder_, video_frame_);
            if (received == AVERROR_EOF) {
                video_drained_.store(true);
                wake_->Ring();
                break;
            }
            if (received < 0) {
                // Draining after the last packet: an error (a picture cut short at the end of
                // a damaged file) ends the frames just as the end does.
                if (take == PacketQueue::Take::kEndOfInput) {
                    video_drained_.store(true);
                    wake_->Ring();
                }
                break;
            }
            if (SkipsFrame(video_frame_)) {
                av_frame_unref(video_frame_);
                continue;
            }
            pictured = true;
            if (!drawing_ready_ && !SetUpDrawing(video_frame_->format)) {
                NotifyTarget(EVENT_UNSUPPORTED_FORMAT, video_frame_->format);
                av_frame_unref(video_frame_);
                discarding = true;
                break;
            }
            PresentFrame(video_frame_);
            if (abort_.load()) {
                break;
            }
        }
        if (!pictured && aligning_.load() && std::isnan(first_video_time_.load())) {
            pictureless_count_.fetch_add(1);
        }
    }
    if (drawing_ready_ && target_ != nullptr) {
        target_->ReleaseEGLOnThread(drawing_context_);
    }
}

void PlayerCore::TurnPicturesOff() {
    avcodec_flush_buffers(video_decoder_);
    av_frame_unref(last_frame_);
}

void PlayerCore::PassPacket(PacketQueue::Take take) {
    if (take == PacketQueue::Take::kEndOfInput) {
        video_drained_.store(true);
        wake_->Ring();
        return;
    }
    if (capture_requested_.load()) {
        ServeCapture(nullptr);
    }
    // Before a seek's target a packet goes at once, as its picture would have been dropped.
    if (!PacketBeforeSkipTarget(video_packet_)) {
        video_skip_until_.store(kNoTime);
        redraw_requested_.store(false);
        // In decoding order: presentation stamps go back and forth between reference pictures.
        const double time = FrameTime(video_packet_->dts != AV_NOPTS_VALUE ? video_packet_->dts
                                                                           : video_packet_->pts);
        const bool first = std::isnan(first_video_time_.load());
        if (first) {
            first_video_time_.store(time);
        }
        PaceFrame(time, first);
        previous_video_time_ = time;
    }
    av_packet_unref(video_packet_);
}

bool PlayerCore::PacketBeforeSkipTarget(const AVPacket* packet) const {
    const double target = video_skip_until_.load();
    return !std::isnan(target) && packet->pts != AV_NOPTS_VALUE &&
           static_cast<double>(packet->pts) * video_time_base_ < target - kSkipTolerance;
}

bool PlayerCore::SkipsFrame(const AVFrame* frame) {
    const double target = video_skip_until_.load();
    if (std::isnan(target)) {
        return false;
    }
    const int64_t stamp = frame->best_effort_timestamp;
    // A picture whose time is not known cannot be placed: it is shown.
    if (stamp != AV_NOPTS_VALUE &&
        static_cast<double>(stamp) * video_time_base_ < target - kSkipTolerance) {
        return true;
    }
    video_skip_until_.store(kNoTime);
    return false;
}

double PlayerCore::FrameTime(int64_t stamp) {
    double time = stamp == AV_NOPTS_VALUE ? 0 : static_cast<double>(stamp) * video_time_base_;
    if (remote_ && !std::isnan(previous_video_time_) && time < previous_video_time_) {
        video_timestamp_offset_ = position_clock_.load() - time;
    }
    if (remote_ && time < anchor_.load()) {
        time += video_timestamp_offset_;
    }
    if (time == 0) {
        time = last_frame_time_;
    } else {
        last_frame_time_ = time;
    }
    return time;
}

bool PlayerCore::PaceFrame(double frame_time, bool first) {
    if (settings_.unpaced) {
        lateness_ = 0;
        position_clock_.store(frame_time);
        return true;
    }
    if (!HasAudio() && reference_us_.load() == 0) {
        reference_us_.store(rate_clock_.NowUs() - static_cast<int64_t>(frame_time * 1e6));
        RequestSubtitleResync(frame_time);
    }
    const int64_t reference = reference_us_.load();
    if (settle_count_.load() != 0 || reference == 0) {
        lateness_ = 0;
        return true;
    }
    if (first) {
        // The first picture after an open or a seek is shown as soon as it is decoded, also
        // when the sound started the clock a little before it. After a seek the clock may
        // still be the one from before it: the position stays where the seek put it.
        lateness_ = 0;
        return true;
    }
    const double position = static_cast<double>(rate_clock_.NowUs() - reference) / 1e6;
    position_clock_.store(position);
    AnnounceReference(reference);
    lateness_ = position - frame_time;
    if (lateness_ >= 0) {
        return true;
    }
    // The wait is on the doorbell, so a close or a seek ends it at once: the close of a core
    // whose picture was due a frame's time later no longer sits out that time. A reference
    // the audio callback moves rings nothing, so it is looked at every step as well. A seek
    // asked for, or done and waiting in the queue as its flush marker, makes the picture
    // stale. A change of rate rings too, and the wall time left is reckoned afresh.
    const int64_t due = reference + static_cast<int64_t>(frame_time * 1e6);
    bool told = false;
    for (;;) {
        const uint64_t seen = wake_->Count();
        if (abort_.load() || video_queue_.aborted() || seek_requested_.load() ||
            video_queue_.flush_pending()) {
            return false;
        }
        const int64_t left = rate_clock_.WallUsUntil(due);
        if (left <= 0 || reference_us_.load() != reference) {
            return true;
        }
        if (!told) {
            TellVideoWait(VideoWait::kPicture);
            told = true;
        }
        wake_->WaitPastUntil(seen, static_cast<uint64_t>(NowUs() + std::min(left, kPaceStepUs)));
    }
}

void PlayerCore::PresentFrame(AVFrame* frame) {
    // Decoded from before a seek whose flush marker has not been taken yet: stale, even when
    // it is due at once. A redraw asked for stays asked for the picture after the marker.
    if (seek_requested_.load() || video_queue_.flush_pending()) {
        av_frame_unref(frame);
        return;
    }
    redraw_requested_.store(false);
    const double time = FrameTime(frame->best_effort_timestamp);
    const bool first = std::isnan(first_video_time_.load());
    if (first) {
        first_video_time_.store(time);
    }
    if (!PaceFrame(time, first)) {
        // Closing, or a seek made it stale: the picture is not shown.
        av_frame_unref(frame);
        return;
    }
    video_width_.store(frame->width);
    video_height_.store(frame->height);
    const AVRational aspect = frame->sample_aspect_ratio;
    sample_aspect_.store(aspect.num > 0 && aspect.den > 0 ? av_q2d(aspect) : 1.0);
    if (capture_requested_.load()) {
        ServeCapture(frame);
    }
    if (target_ != nullptr) {
        const uint8_t* const planes[3] = {frame->data[0], frame->data[1], frame->data[2]};
        const int line_sizes[3] = {frame->linesize[0], frame->linesize[1], frame->linesize[2]};
        target_->drawVideoFrame(planes, frame->width, frame->height, line_sizes, h_divisor_,
                                v_divisor_, time);
    }
    previous_video_time_ = time;
    av_frame_unref(last_frame_);
    av_frame_move_ref(last_frame_, frame);
}

void PlayerCore::ServeCapture(const AVFrame* frame) {
    CapturedFrame565 captured;
    const bool ok = frame != nullptr && frame_to_rgb565(frame, &captured.pixels);
    if (ok) {
        captured.width = frame->width;
        captured.height = frame->height;
    }
    OsMutexLock hold(&capture_lock_);
    capture_ = std::move(captured);
    capture_ok_ = ok;
    capture_served_ = true;
    capture_requested_.store(false);
    pthread_cond_broadcast(&capture_served_cond_);
}
