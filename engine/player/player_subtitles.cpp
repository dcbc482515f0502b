// The core's side of the subtitle display: its clock, and the subtitle packet queue as the
// display's feed.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "engine/player/player_core.h"
#include "engine/subtitle/subtitle_packet.h"

namespace {

// Media time 0 as the subtitle display is told it: 0 itself means a clock not yet started.
constexpr double kClockStartSeconds = 1e-6;

}  // namespace

bool PlayerCore::StartSubtitleFile() {
    const double start = (start_us_ != AV_NOPTS_VALUE ? static_cast<double>(start_us_) / 1e6 : 0) +
                         start_offset_.load();
    subtitle_display_ =
        SubtitleDisplay::StartFile(subtitle_path_, start, this, settings_.subtitle_target);
    return subtitle_display_ != nullptr;
}

void PlayerCore::StartEmbeddedSubtitles(int stream) {
    AVStream* st = format_->streams[stream];
    const SubtitlePacketKind kind = SubtitlePacketKindForCodec(st->codecpar->codec_id);
    if (kind == SubtitlePacketKind::kNone || settings_.subtitle_target == nullptr) {
        return;
    }
    subtitle_packet_ = av_packet_alloc();
    if (subtitle_packet_ == nullptr) {
        return;
    }
    subtitle_time_base_ = av_q2d(st->time_base);
    subtitle_stream_ = stream;
    st->discard = AVDISCARD_DEFAULT;
    subtitle_display_ = SubtitleDisplay::StartEmbedded(kind, this, this, settings_.subtitle_target);
    if (subtitle_display_ == nullptr) {
        st->discard = AVDISCARD_ALL;
        subtitle_stream_ = -1;
    }
}

bool PlayerCore::Ended() {
    return abort_.load() || played_out_.load();
}

WakeSignal* PlayerCore::Changes() {
    // The core's own doorbell: every change the display waits for already rings it (a
    // command, the abort) or rings it for the display (a resync, a seek's end, the end).
    return wake_.get();
}

bool PlayerCore::Paused() {
    return paused_.load();
}

double PlayerCore::Now() {
    // The core's clock runs from the open on, at the start position; a cue of the stream read
    // before the first picture would otherwise be taken as due at once (0 is "not started").
    const double position = Position();
    return position != 0 ? position : kClockStartSeconds;
}

double PlayerCore::Rate() {
    return rate_clock_.rate();
}

bool PlayerCore::ResyncPending() {
    return subtitle_resync_.load();
}

bool PlayerCore::TakeResync(int64_t* position_seconds) {
    if (!subtitle_resync_.exchange(false)) {
        return false;
    }
    *position_seconds = subtitle_resync_position_.load();
    return true;
}

SubtitlePacketFeed::Take PlayerCore::Next(SubtitlePacket* packet) {
    for (;;) {
        switch (subtitle_queue_.Get(subtitle_packet_, true)) {
            case PacketQueue::Take::kAborted:
                return Take::kClosed;
            case PacketQueue::Take::kFlush:
                return Take::kFlush;
            case PacketQueue::Take::kEndOfInput:
            case PacketQueue::Take::kEmpty:
                continue;
            case PacketQueue::Take::kPacket:
                break;
        }
        const AVPacket* p = subtitle_packet_;
        packet->data.assign(reinterpret_cast<const char*>(p->data), static_cast<size_t>(p->size));
        const int64_t pts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
        packet->start = pts != AV_NOPTS_VALUE
                            ? static_cast<double>(pts) * subtitle_time_base_ - start_offset_.load()
                            : 0;
        packet->duration = static_cast<double>(p->duration) * subtitle_time_base_;
        av_packet_unref(subtitle_packet_);
        return Take::kPacket;
    }
}

bool PlayerCore::SeekPending() {
    return seek_requested_.load();
}

bool PlayerCore::Aborted() {
    return subtitle_queue_.aborted();
}
