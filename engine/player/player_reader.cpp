// The reader thread: opens the source, picks the streams, and keeps the packet queues
// filled while it follows pause and seek requests and reports buffering.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include "engine/base/crash_guard.h"
#include "engine/base/os_sync.h"
#include "engine/base/os_time.h"
#include "engine/player/byte_source_io.h"
#include "engine/player/player_core.h"

namespace {

constexpr int64_t kQueueLimitBytes = 1048576;
constexpr int64_t kAudioQueueLimitBytes = 262144;
constexpr int kPacketQueueLimit = 10;
// A full reader sleeps until a decoder has taken this much from a queue (or emptied it), and
// then reads that much in one go, rather than a packet for every packet taken.
constexpr int kRoomPackets = 4;
constexpr int64_t kRoomBytes = kQueueLimitBytes / 16;
// Past the limits above, the reader keeps reading only while a decoder starves; this cap
// stops a file whose streams are far apart from filling memory that way.
constexpr int64_t kQueueHardLimitBytes = 32 * kQueueLimitBytes;
// Playback starts, and goes on after a stall, once the queues cover this much media time
// (or are full): about what Media3 waits for. Each stall after the first doubles it, up to
// the most, since a link that stalled once is likely to stall again.
constexpr double kStartBufferSeconds = 1.0;
constexpr double kMaxBufferSeconds = 8.0;
constexpr int64_t kStarvedBytes = 16385;
constexpr int64_t kStarvedAudioBytes = 4096;
constexpr int kStarvedPackets = 2;
constexpr int64_t kReadRetrySleepUs = 100000;

}  // namespace

int PlayerCore::InterruptCheck(void* self) {
    auto* core = static_cast<PlayerCore*>(self);
    if (core->abort_.load()) {
        return 1;
    }
    if (core->open_deadline_us_ != 0 && os_clock_us() > core->open_deadline_us_) {
        core->open_timed_out_ = true;
        return 1;
    }
    return 0;
}

void* PlayerCore::ReaderMain(void* self) {
    static_cast<PlayerCore*>(self)->Read();
    return nullptr;
}

void PlayerCore::ReaderCrashed(void* self) {
    static_cast<PlayerCore*>(self)->SetOpened(-1);
}

int PlayerCore::OpenInput() {
    format_ = avformat_alloc_context();
    if (format_ == nullptr) {
        return AVERROR(ENOMEM);
    }
    format_->interrupt_callback.callback = InterruptCheck;
    format_->interrupt_callback.opaque = this;
    // The frame rate is never used (pictures keep their own times), and guessing it held the
    // stream's probe for twenty pictures: on a slow link the first picture waited for them.
    format_->fps_probe_size = 0;
    const AVInputFormat* input_format = nullptr;
    if (source_ != nullptr) {
        if (source_->open == nullptr || source_->open(source_->user, url_.c_str()) == 0) {
            return AVERROR(EIO);
        }
        source_opened_ = true;
        input_format = byte_source_probe(source_, url_.c_str());
        io_ = byte_source_io_alloc(source_);
        if (io_ == nullptr) {
            return AVERROR(ENOMEM);
        }
        format_->pb = io_;
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    AVDictionary* options = nullptr;
    if (url_.rfind("rtsp://", 0) == 0) {
        av_dict_set(&options, "rtsp_transport", "tcp", 0);
    }
    if (url_.find("://") != std::string::npos) {
        // As the engine's own client: a silent server fails the read instead of holding it,
        // and a certificate is checked against the system's trust and the host name.
        const std::string timeout_us = std::to_string(int64_t{settings_.read_timeout_ms} * 1000);
        av_dict_set(&options, "rw_timeout", timeout_us.c_str(), 0);
        av_dict_set(&options, "tls_verify", "1", 0);
    }
    const int result = avformat_open_input(&format_, url_.c_str(), input_format, &options);
    av_dict_free(&options);
    return result;
}

void PlayerCore::OpenStreams() {
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        format_->streams[i]->discard = AVDISCARD_ALL;
    }
    video_stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    audio_stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, video_stream_, nullptr, 0);
    const int subtitle =
        av_find_best_stream(format_, AVMEDIA_TYPE_SUBTITLE, -1,
                            audio_stream_ >= 0 ? audio_stream_ : video_stream_, nullptr, 0);
    video_stream_ = video_stream_ < 0 ? -1 : video_stream_;
    audio_stream_ = audio_stream_ < 0 ? -1 : audio_stream_;
    embedded_subtitles_ = subtitle >= 0 && embedded_subtitles_allowed_;

    // Counted before the decoders start: each takes its queue's flush marker right away.
    settle_count_.store((HasAudio() ? 1 : 0) + (HasVideo() ? 1 : 0));
    if (start_us_ != AV_NOPTS_VALUE && HasVideo()) {
        aligning_.store(true);
    }
    if (HasAudio() && !OpenAudio()) {
        audio_stream_ = -1;
        DecreaseSettleCount();
    }
    if (HasVideo() && !OpenVideo()) {
        video_stream_ = -1;
        DecreaseSettleCount();
        aligning_.store(false);
    }
    if (embedded_subtitles_) {
        StartEmbeddedSubtitles(subtitle);
    }
}

void PlayerCore::Read() {
    os_thread_set_exit_hook(this, ReaderCrashed);
    if (source_ == nullptr && url_.find("://") != std::string::npos &&
        settings_.open_timeout_ms >= 0) {
        open_deadline_us_ = os_clock_us() + static_cast<uint64_t>(settings_.open_timeout_ms) * 1000;
    }
    if (OpenInput() < 0) {
        Event(EVENT_OPEN_FAILED, open_timed_out_ ? ETIMEDOUT : 0);
        sent_final_event_ = true;
        SetOpened(-1);
        return;
    }
    Event(EVENT_OPENING, 0);
    int final_result = -1;
    if (avformat_find_stream_info(format_, nullptr) >= 0) {
        OpenStreams();
        if (HasAudio() || HasVideo()) {
            final_result = 1;
        }
    }
    // From here on only the per-read time-out holds: playback may wait for a slow stream.
    open_deadline_us_ = 0;
    if (open_timed_out_) {
        final_result = -1;
        Event(EVENT_OPEN_FAILED, ETIMEDOUT);
        sent_final_event_ = true;
    }
    if (final_result > 0 && format_->start_time != AV_NOPTS_VALUE) {
        start_offset_.store(static_cast<double>(format_->start_time) / AV_TIME_BASE);
    }
    // The subtitle file is read on a thread of its own; a core that cannot start it fails.
    if (final_result > 0 && !subtitle_path_.empty() && settings_.subtitle_target != nullptr &&
        !StartSubtitleFile()) {
        final_result = -1;
    }
    if (final_result > 0) {
        if (start_us_ != AV_NOPTS_VALUE) {
            const int64_t target =
                start_us_ + (format_->start_time != AV_NOPTS_VALUE ? format_->start_time : 0);
            SkipUntil(target, false);
            if (!settings_.decode_to_start) {
                SeekStream(target);
            }
        }
        buffer_seconds_ = kStartBufferSeconds;
        SetOpened(1);
        Event(EVENT_PLAYING, 0);
        Event(EVENT_DURATION, format_->duration > 0 ? format_->duration / 1000 : 0);
        ReadLoop();
    } else {
        SetOpened(-1);
    }
    if (!sent_final_event_) {
        Event(EVENT_CLOSED, 0);
    }
    CloseComponents();
}

bool PlayerCore::QueuesFull() const {
    const int64_t audio_bytes = audio_queue_.bytes();
    const int64_t total = audio_bytes + video_queue_.bytes() + subtitle_queue_.bytes();
    if (total > kQueueLimitBytes) {
        return true;
    }
    return (!HasAudio() || audio_bytes > kAudioQueueLimitBytes) &&
           (!HasVideo() || video_queue_.count() > kPacketQueueLimit) &&
           (!HasSubtitle() || subtitle_queue_.count() > kPacketQueueLimit);
}

void PlayerCore::ArmQueueRings(int packets, int64_t bytes) {
    audio_queue_.RingAfterTaking(packets, bytes);
    video_queue_.RingAfterTaking(packets, bytes);
    subtitle_queue_.RingAfterTaking(packets, bytes);
}

bool PlayerCore::QueuesStarved() const {
    const int64_t audio_bytes = audio_queue_.bytes();
    const int64_t total = audio_bytes + video_queue_.bytes() + subtitle_queue_.bytes();
    if (total < kStarvedBytes) {
        return true;
    }
    return (!HasAudio() || audio_bytes <= kStarvedAudioBytes) &&
           (!HasVideo() || video_queue_.count() < kStarvedPackets) &&
           (!HasSubtitle() || subtitle_queue_.count() < kStarvedPackets);
}

double PlayerCore::BufferedSeconds() const {
    double seconds = -1;
    if (HasAudio()) {
        seconds = static_cast<double>(audio_queue_.span()) * audio_time_base_;
    }
    if (HasVideo()) {
        const double video = static_cast<double>(video_queue_.span()) * video_time_base_;
        seconds = seconds < 0 ? video : std::min(seconds, video);
    }
    return std::max(0.0, seconds);
}

void PlayerCore::UpdateBuffering(bool ended) {
    if (!remote_) {
        return;
    }
    if (!following_wait_) {
        // A decoder that ran dry mid-play began the wait and reported it. The reader starts
        // only the first one after the start or a seek: later, a small guess of starvation
        // would call a stream of small packets starved with every refill, while a decoder
        // knows when it has nothing to play.
        const bool begun_by_decoder = buffering_.load();
        if (!begun_by_decoder &&
            (ended || buffered_since_start_ || !QueuesStarved() || buffering_.exchange(true))) {
            return;
        }
        FollowBuffering();
        if (!begun_by_decoder) {
            wake_->Ring();
            Event(EVENT_BUFFERING, 0);
        }
    }
    if (!ended) {
        const int64_t total = audio_queue_.bytes() + video_queue_.bytes() + subtitle_queue_.bytes();
        const double seconds = BufferedSeconds();
        ended = seconds >= buffer_seconds_;
        // The nearer of the two ends: the media time wanted, or full queues. The first
        // picture leaves its queue while the rest fills, so the level only ever climbs.
        const int level = std::min<int>(99, static_cast<int>(std::max<double>(
                                                static_cast<double>(total) * 100 / kQueueLimitBytes,
                                                seconds * 100 / buffer_seconds_)));
        if (!ended && level > last_buffer_level_) {
            last_buffer_level_ = level;
            Event(EVENT_BUFFERING, level);
        }
    }
    if (ended) {
        following_wait_ = false;
        buffering_.store(false);
        if (!HasAudio()) {
            // Pictures alone keep time from the first one after the wait, not from one
            // shown before it.
            reference_us_.store(0);
        }
        // After the buffering_ it guards is clear, or a decoder could take it for nothing.
        // Input that ended cannot stall.
        stall_watch_.store(!end_of_input_);
        wake_->Ring();
        Event(EVENT_BUFFERING, 100);
        if (stalled_ && !last_paused_) {
            Event(EVENT_PLAYING, 0);
        }
    }
}

void PlayerCore::FollowBuffering() {
    following_wait_ = true;
    stalled_ = buffered_since_start_;
    if (stalled_) {
        buffer_seconds_ = std::min(kMaxBufferSeconds, buffer_seconds_ * 2);
    }
    buffered_since_start_ = true;
    last_buffer_level_ = 0;
}

bool PlayerCore::BufferAfterUnderrun() {
    if (paused_.load() || !QueuesStarved() || !stall_watch_.exchange(false)) {
        return false;
    }
    if (!buffering_.exchange(true)) {
        wake_->Ring();
        Event(EVENT_BUFFERING, 0);
    }
    return true;
}

bool PlayerCore::PlayedOut() const {
    // A queue of a stream that is not played still holds the marker it was created with.
    return (!HasAudio() || (audio_queue_.count() == 0 && audio_drained_.load())) &&
           (!HasVideo() || video_queue_.count() == 0) &&
           (!HasSubtitle() || subtitle_queue_.count() == 0) &&
           (!HasVideo() || video_drained_.load());
}

// avio marks a failed read (a connection closed short of the announced length, a read that
// timed out) as an end too; only its error tells the two apart. A byte source is left alone:
// its owner tells ends from failures its own way (a playlist applies its policy for failed
// segments, and its source answers a failure as an end).
bool PlayerCore::InputBroke() const {
    return source_ == nullptr && format_->pb != nullptr && format_->pb->error != 0;
}

void PlayerCore::FlushQueues() {
    if (HasAudio()) {
        audio_queue_.Clear();
        audio_queue_.PutFlush();
    }
    if (HasVideo()) {
        video_queue_.Clear();
        video_queue_.PutFlush();
    }
    if (HasSubtitle()) {
        subtitle_queue_.Clear();
        subtitle_queue_.PutFlush();
    }
}

void PlayerCore::ReadLoop() {
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr) {
        return;
    }
    while (!abort_.load()) {
        // Read before anything is looked at: what changes after this ends the waits below.
        const uint64_t seen = wake_->Count();
        const bool paused = paused_.load();
        if (paused != last_paused_) {
            last_paused_ = paused;
            if (paused) {
                av_read_pause(format_);
                Event(EVENT_PAUSED, 0);
            } else {
                av_read_play(format_);
                Event(EVENT_PLAYING, 0);
            }
        }
        if (seek_requested_.load()) {
            const int64_t start = format_->start_time != AV_NOPTS_VALUE ? format_->start_time : 0;
            // The count only goes up when flush markers follow, or it would never settle.
            if (SeekStream(seek_target_us_.load() + start)) {
                SkipUntil(seek_target_us_.load() + start, true);
                // A seek starts afresh: waiting for its first data is no stall, and the
                // decoders find their queues empty after the flush.
                buffered_since_start_ = false;
                stall_watch_.store(false);
                settle_count_.store((HasAudio() ? 1 : 0) + (HasVideo() ? 1 : 0));
                audio_drained_.store(false);
                video_drained_.store(false);
                end_of_input_ = false;
                input_broken_ = false;
                FlushQueues();
                if (paused) {
                    redraw_requested_.store(true);
                    wake_->Ring();
                }
                if (HasVideo()) {
                    aligning_.store(true);
                }
            }
            seek_requested_.store(false);
            wake_->Ring();  // for the subtitle display, which holds back during a seek
            Event(EVENT_SEEK_DONE, 0);
        }
        if (QueuesFull()) {
            UpdateBuffering(true);
            // Armed before the last look, so a packet taken after it is counted.
            ArmQueueRings(kRoomPackets, kRoomBytes);
            const int64_t total =
                audio_queue_.bytes() + video_queue_.bytes() + subtitle_queue_.bytes();
            const bool audio_starved = HasAudio() && audio_queue_.count() == 0;
            const bool video_starved = HasVideo() && video_queue_.count() == 0;
            if (QueuesFull() &&
                ((!audio_starved && !video_starved) || total > kQueueHardLimitBytes)) {
                wake_->WaitPast(seen, -1);  // until there is room worth a read, or a command
                continue;
            }
        }
        if (end_of_input_) {
            // Nothing more arrives, so waiting for the queues to fill would never end.
            UpdateBuffering(true);
            // Played out needs empty queues: only the last packet of each is worth a ring.
            ArmQueueRings(std::numeric_limits<int>::max(), std::numeric_limits<int64_t>::max());
            if (PlayedOut()) {
                played_out_.store(true);
                wake_->Ring();  // the subtitle display ends with the media
                // A broken input is no end of the media: its owner must not go on as after
                // one (to the next video, the place kept as watched).
                Event(input_broken_ ? EVENT_PLAYBACK_FAILED : EVENT_END_OF_MEDIA, 0);
                sent_final_event_ = true;
                break;
            }
            wake_->WaitPast(seen, -1);  // until the decoders drain, or a command
            continue;
        }
        const int result = av_read_frame(format_, packet);
        if (result < 0) {
            const bool broke = InputBroke();
            if (broke || result == AVERROR_EOF ||
                (format_->pb != nullptr && avio_feof(format_->pb))) {
                // Either way nothing more arrives: what was read still plays.
                end_of_input_ = true;
                input_broken_ = broke;
                // Before the end markers: a decoder that took one finds its queue empty for
                // good, which is no stall.
                stall_watch_.store(false);
                if (HasAudio()) {
                    audio_queue_.PutEndOfInput();
                }
                if (HasVideo()) {
                    video_queue_.PutEndOfInput();
                }
            } else {
                os_sleep_us(kReadRetrySleepUs);
            }
            continue;
        }
        UpdateBuffering(false);
        if (packet->stream_index == audio_stream_) {
            audio_queue_.Put(packet);
        } else if (packet->stream_index == video_stream_) {
            video_queue_.Put(packet);
        } else if (packet->stream_index == subtitle_stream_) {
            subtitle_queue_.Put(packet);
        } else {
            av_packet_unref(packet);
        }
    }
    av_packet_free(&packet);
}

void PlayerCore::SkipUntil(int64_t target_us, bool at_flush) {
    const double target = static_cast<double>(target_us) / AV_TIME_BASE;
    if (at_flush) {
        flush_skip_until_.store(target);
    } else {
        video_skip_until_.store(HasVideo() ? target : kNoTime);
        audio_skip_until_.store(HasAudio() ? target : kNoTime);
    }
    // Until the first picture or sound at the target plays, the position is the target.
    position_clock_.store(target);
}

bool PlayerCore::SeekStream(int64_t target_us) {
    const int index = HasVideo() ? video_stream_ : audio_stream_;
    const AVRational base = format_->streams[index]->time_base;
    const int64_t ts = av_rescale(target_us, base.den, static_cast<int64_t>(base.num) * 1000000);
    if (avformat_seek_file(format_, index, INT64_MIN, ts, INT64_MAX, AVSEEK_FLAG_BACKWARD) >= 0) {
        return true;
    }
    if (avformat_seek_file(format_, index, INT64_MIN, ts, INT64_MAX,
                           AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) >= 0) {
        return true;
    }
    int64_t from_start = target_us;
    if (format_->start_time != AV_NOPTS_VALUE) {
        from_start = std::max<int64_t>(0, target_us - format_->start_time);
    }
    int64_t byte_position = 0;
    if (format_->bit_rate >= 1) {
        byte_position = (format_->bit_rate / 8) * from_start / 1000000;
    } else if (format_->duration > 0 && format_->pb != nullptr) {
        const int64_t size = avio_size(format_->pb);
        byte_position = size > 0 ? av_rescale(from_start, size, format_->duration) : 0;
    }
    return avformat_seek_file(format_, -1, INT64_MIN, byte_position, INT64_MAX,
                              AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE | AVSEEK_FLAG_ANY) >= 0;
}
