// The audio side of the core: the decoder, the platform audio output, and the output's
// fill callback, which decodes on the output's thread and never waits for a packet.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "engine/base/os_time.h"
#include "engine/player/player_core.h"
#include "platform/headless/capture_audio_output.h"
#include "platform/media/audio_buffer_ring.h"

namespace {

constexpr size_t kBufferBytesPerChannel = 4096;
constexpr int kMaxEarlyDropsPerFill = 9;
constexpr int64_t kReferenceTolerance = 300000;

// The packed layout the output takes for a decoder's sample format.
void PackedFormatFor(AVSampleFormat decoded, PcmSampleType* type, AVSampleFormat* packed) {
    switch (av_get_packed_sample_fmt(decoded)) {
        case AV_SAMPLE_FMT_S32:
            *type = PcmSampleType::kS32;
            *packed = AV_SAMPLE_FMT_S32;
            return;
        case AV_SAMPLE_FMT_FLT:
            *type = PcmSampleType::kFloat;
            *packed = AV_SAMPLE_FMT_FLT;
            return;
        case AV_SAMPLE_FMT_DBL:
            *type = PcmSampleType::kDouble;
            *packed = AV_SAMPLE_FMT_DBL;
            return;
        default:
            *type = PcmSampleType::kS16;
            *packed = AV_SAMPLE_FMT_S16;
            return;
    }
}

}  // namespace

bool PlayerCore::OpenAudio() {
    AVStream* stream = format_->streams[audio_stream_];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) {
        return false;
    }
    audio_decoder_ = avcodec_alloc_context3(codec);
    if (audio_decoder_ == nullptr ||
        avcodec_parameters_to_context(audio_decoder_, stream->codecpar) < 0) {
        return false;
    }
    audio_decoder_->pkt_timebase = stream->time_base;
    if (avcodec_open2(audio_decoder_, codec, nullptr) < 0 ||
        audio_decoder_->ch_layout.nb_channels <= 0 || audio_decoder_->sample_rate <= 0) {
        return false;
    }
    AVSampleFormat packed = AV_SAMPLE_FMT_S16;
    pcm_format_.sample_rate = audio_decoder_->sample_rate;
    pcm_format_.channels = audio_decoder_->ch_layout.nb_channels;
    PackedFormatFor(audio_decoder_->sample_fmt, &pcm_format_.type, &packed);
    if (swr_alloc_set_opts2(&resampler_, &audio_decoder_->ch_layout, packed,
                            audio_decoder_->sample_rate, &audio_decoder_->ch_layout,
                            audio_decoder_->sample_fmt, audio_decoder_->sample_rate, 0,
                            nullptr) < 0 ||
        swr_init(resampler_) < 0) {
        return false;
    }
    audio_frame_ = av_frame_alloc();
    audio_packet_ = av_packet_alloc();
    tempo_frame_ = av_frame_alloc();
    if (audio_frame_ == nullptr || audio_packet_ == nullptr || tempo_frame_ == nullptr) {
        return false;
    }
    audio_time_base_ = av_q2d(stream->time_base);
    stream->discard = AVDISCARD_DEFAULT;
    audio_output_ = settings_.audio_output ? settings_.audio_output()
                                           : std::make_unique<CaptureAudioOutput>(
                                                 CaptureAudioOutput::Pace::kRealTime, false);
    if (!audio_output_ ||
        !audio_output_->Open(pcm_format_, pcm_format_.channels * kBufferBytesPerChannel, FillAudio,
                             this)) {
        audio_output_.reset();
        stream->discard = AVDISCARD_ALL;
        return false;
    }
    return true;
}

void PlayerCore::CloseAudio() {
    audio_queue_.Abort();
    if (audio_output_) {
        audio_output_->Dispose();
    }
    audio_queue_.Clear();
    avcodec_free_context(&audio_decoder_);
    swr_free(&resampler_);
    FreeTempo();
    av_frame_free(&tempo_frame_);
    av_frame_free(&audio_frame_);
    av_packet_free(&audio_packet_);
}

size_t PlayerCore::FillAudio(void* self, uint8_t* buffer, size_t size) {
    return static_cast<PlayerCore*>(self)->Fill(buffer, size);
}

bool PlayerCore::AudioSilent() const {
    // Waiting for the first picture after a seek ends when the pictures ended without one
    // (a target past the last frame), or the sound would never play out.
    return paused_.load() || audio_queue_.aborted() || buffering_.load() ||
           (aligning_.load() && HasVideo() && std::isnan(first_video_time_.load()) &&
            !video_drained_.load());
}

void PlayerCore::AudioDecoderEnded() {
    audio_fills_to_drained_ = AudioBufferRing::kBufferCount;
}

size_t PlayerCore::Fill(uint8_t* buffer, size_t size) {
    // The output asks for a fill each time one of its buffers has played; once every buffer
    // queued when the decoder ended has played, so have the last samples.
    if (audio_fills_to_drained_ > 0 && --audio_fills_to_drained_ == 0) {
        audio_drained_.store(true);
        wake_->Ring();
    }
    size_t written = 0;
    int early_count = 0;
    while (written < size) {
        if (audio_buffer_read_ < audio_buffer_.size()) {
            const size_t n = std::min(size - written, audio_buffer_.size() - audio_buffer_read_);
            std::memcpy(buffer + written, audio_buffer_.data() + audio_buffer_read_, n);
            audio_buffer_read_ += n;
            written += n;
            continue;
        }
        if (AudioSilent()) {
            break;
        }
        if (audio_packet_pending_ && DecodeAudioFrame()) {
            continue;
        }
        bool silence_rest = false;
        if (!TakeAudioPacket(&early_count, &silence_rest) || silence_rest) {
            break;
        }
    }
    return written;
}

void PlayerCore::FlushAudio() {
    avcodec_flush_buffers(audio_decoder_);
    if (const double target = flush_skip_until_.load(); !std::isnan(target)) {
        audio_skip_until_.store(target);
    }
    audio_output_->Flush();
    audio_clock_.store(-0.01);
    previous_audio_time_ = kNoTime;
    // Before the count goes down: the video thread, once it sees the sound settled, must not
    // see the first packet's time from before the flush.
    first_audio_time_.store(kNoTime);
    DecreaseSettleCount();
    audio_buffer_.clear();
    audio_buffer_read_ = 0;
    audio_packet_pending_ = false;
    audio_draining_ = false;
    audio_fills_to_drained_ = 0;
    // What the stretcher holds is from before the seek; it starts afresh with the next frame.
    FreeTempo();
}

// Takes the next packet without waiting and hands it to the decoder. False when none is
// queued. Sets `silence_rest` when the alignment after a seek wants silence instead.
bool PlayerCore::TakeAudioPacket(int* early_count, bool* silence_rest) {
    for (;;) {
        switch (audio_queue_.Get(audio_packet_, false)) {
            case PacketQueue::Take::kEmpty:
                // Silent from here on while the queues refill.
                BufferAfterUnderrun();
                return false;
            case PacketQueue::Take::kAborted:
                return false;
            case PacketQueue::Take::kFlush:
                FlushAudio();
                continue;
            case PacketQueue::Take::kEndOfInput:
                audio_draining_ = avcodec_send_packet(audio_decoder_, nullptr) >= 0;
                audio_packet_pending_ = audio_draining_;
                if (!audio_draining_) {
                    AudioDecoderEnded();
                }
                return true;
            case PacketQueue::Take::kPacket:
                break;
        }
        const int64_t pts =
            audio_packet_->pts != AV_NOPTS_VALUE ? audio_packet_->pts : audio_packet_->dts;
        if (pts != AV_NOPTS_VALUE) {
            const double time = static_cast<double>(pts) * audio_time_base_;
            const double skip_until = audio_skip_until_.load();
            if (!std::isnan(skip_until)) {
                const double end =
                    time + static_cast<double>(audio_packet_->duration) * audio_time_base_;
                if (end <= skip_until) {
                    av_packet_unref(audio_packet_);
                    continue;
                }
                audio_skip_until_.store(kNoTime);
            }
            if (aligning_.load() && HasVideo()) {
                const bool early = time + 1.0 < first_video_time_.load();
                if (early) {
                    ++*early_count;
                }
                if (early && pictureless_count_.load() >= 1) {
                    pictureless_count_.fetch_sub(1);
                    av_packet_unref(audio_packet_);
                    if (*early_count <= kMaxEarlyDropsPerFill) {
                        continue;
                    }
                    // Far behind the picture: jump the clock to this packet and wait.
                    audio_clock_.store(time);
                    reference_us_.store(rate_clock_.NowUs() - static_cast<int64_t>(time * 1e6));
                    MarkSoundStarted(time);
                    *silence_rest = true;
                    return true;
                }
                aligning_.store(false);
            }
            AnchorAudio(pts);
            MarkSoundStarted(time);
        }
        const int sent = avcodec_send_packet(audio_decoder_, audio_packet_);
        av_packet_unref(audio_packet_);
        audio_packet_pending_ = sent >= 0;
        return true;
    }
}

// Told only once the clock is anchored: the video thread, waiting for the sound after a flush,
// goes on as soon as it sees this, and would otherwise pace against the clock from before.
void PlayerCore::MarkSoundStarted(double time) {
    if (std::isnan(first_audio_time_.load())) {
        first_audio_time_.store(time);
        wake_->Ring();
    }
}

void PlayerCore::AnchorAudio(int64_t pts) {
    const double time = static_cast<double>(pts) * audio_time_base_;
    double clock = time;
    if (remote_ && !std::isnan(previous_audio_time_) && time < previous_audio_time_) {
        // A remote source restarted its time stamps: continue from where playback is.
        audio_timestamp_offset_ = position_clock_.load() - time;
    }
    if (remote_ && clock < anchor_.load()) {
        clock += audio_timestamp_offset_;
    }
    audio_clock_.store(clock);
    if (std::isnan(previous_audio_time_) || std::fabs(time - previous_audio_time_) > 1.0) {
        const double position = position_clock_.load();
        const double anchor = (position > 0 ? position : clock) - start_offset_.load();
        anchor_.store(anchor);
        Event(EVENT_ANCHOR, static_cast<int64_t>(anchor * 1000));
    }
    if (!settings_.unpaced) {
        const int64_t candidate = rate_clock_.NowUs() - static_cast<int64_t>(clock * 1e6);
        if (reanchor_ || std::llabs(candidate - reference_us_.load()) > kReferenceTolerance) {
            // After a pause the video thread may wait for the clock (its pictures off).
            if (reference_us_.exchange(candidate) == 0) {
                wake_->Ring();
            }
            RequestSubtitleResync(clock);
        }
    }
    reanchor_ = false;
    previous_audio_time_ = time;
    if (!HasVideo()) {
        const int64_t reference = reference_us_.load();
        position_clock_.store(settings_.unpaced || reference == 0
                                  ? clock
                                  : static_cast<double>(rate_clock_.NowUs() - reference) / 1e6);
        if (!settings_.unpaced && reference != 0) {
            AnnounceReference(reference);
        }
    }
}

// Receives one decoded frame into the decode buffer (through the stretcher, which may keep
// it for a while). False when the decoder wants the next packet (or has given up its last
// frame, and the stretcher its last samples).
bool PlayerCore::DecodeAudioFrame() {
    audio_buffer_.clear();
    audio_buffer_read_ = 0;
    const int received = avcodec_receive_frame(audio_decoder_, audio_frame_);
    if (received < 0) {
        if (received == AVERROR_EOF && audio_draining_ && tempo_graph_ != nullptr) {
            // The decoder is done; the stretcher's last samples play before the end.
            DrainTempo();
            return true;
        }
        audio_packet_pending_ = false;
        if (received == AVERROR_EOF && audio_draining_) {
            audio_draining_ = false;
            AudioDecoderEnded();
        }
        return false;
    }
    const double seconds = static_cast<double>(audio_frame_->nb_samples) /
                           static_cast<double>(pcm_format_.sample_rate);
    if (const double rate = rate_clock_.rate(); rate != tempo_) {
        FollowRate(rate);
    }
    if (tempo_graph_ != nullptr) {
        StretchAudioFrame();
    } else {
        ConvertAudioFrame();
    }
    const double clock = audio_clock_.load();
    if (clock >= 0) {
        audio_clock_.store(clock + seconds);
    }
    return true;
}

void PlayerCore::ConvertAudioFrame() {
    const int out_samples = swr_get_out_samples(resampler_, audio_frame_->nb_samples);
    const size_t frame_bytes = static_cast<size_t>(pcm_format_.BytesPerFrame());
    const size_t kept = audio_buffer_.size();
    audio_buffer_.resize(kept + static_cast<size_t>(std::max(out_samples, 0)) * frame_bytes);
    uint8_t* out = audio_buffer_.data() + kept;
    const int converted = swr_convert(resampler_, &out, out_samples,
                                      const_cast<const uint8_t**>(audio_frame_->extended_data),
                                      audio_frame_->nb_samples);
    av_frame_unref(audio_frame_);
    audio_buffer_.resize(kept + static_cast<size_t>(std::max(converted, 0)) * frame_bytes);
}

void PlayerCore::FollowRate(double rate) {
    // Whatever the sound plays at from here on, the clock follows it from its next packet.
    reanchor_ = true;
    if (tempo_graph_ != nullptr && rate != 1.0) {
        char value[32];
        std::snprintf(value, sizeof value, "%.6f", rate);
        if (avfilter_graph_send_command(tempo_graph_, "tempo", "tempo", value, nullptr, 0, 0) >=
            0) {
            tempo_ = rate;
            return;
        }
    }
    // Back to 1, or a stretcher that would not take the new rate: what it holds plays first.
    DrainTempo();
    if (rate != 1.0 && !StartTempo(rate)) {
        // A stretcher that cannot be set up leaves the sound at its own pace; it is tried
        // again at the next change of rate or seek.
        FreeTempo();
    }
    tempo_ = rate;
}

bool PlayerCore::StartTempo(double rate) {
    PcmSampleType type = PcmSampleType::kS16;
    AVSampleFormat packed = AV_SAMPLE_FMT_S16;
    PackedFormatFor(audio_decoder_->sample_fmt, &type, &packed);
    const char* decoded_name = av_get_sample_fmt_name(audio_decoder_->sample_fmt);
    const char* packed_name = av_get_sample_fmt_name(packed);
    // A decoder that names no layout (raw PCM) plays its channels in the usual order of their
    // count; the stretcher's source takes that layout for frames that name none.
    AVChannelLayout known{};
    if (audio_decoder_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&known, audio_decoder_->ch_layout.nb_channels);
    } else if (av_channel_layout_copy(&known, &audio_decoder_->ch_layout) < 0) {
        return false;
    }
    char layout[128];
    const int described = av_channel_layout_describe(&known, layout, sizeof layout);
    av_channel_layout_uninit(&known);
    if (decoded_name == nullptr || packed_name == nullptr || described < 0) {
        return false;
    }
    tempo_graph_ = avfilter_graph_alloc();
    if (tempo_graph_ == nullptr) {
        return false;
    }
    // On the audio callback's thread only: no workers of the graph's own.
    tempo_graph_->nb_threads = 1;
    char source_args[256];
    std::snprintf(source_args, sizeof source_args,
                  "time_base=1/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s",
                  pcm_format_.sample_rate, pcm_format_.sample_rate, decoded_name, layout);
    char tempo_args[32];
    std::snprintf(tempo_args, sizeof tempo_args, "tempo=%.6f", rate);
    char format_args[64];
    std::snprintf(format_args, sizeof format_args, "sample_fmts=%s", packed_name);
    AVFilterContext* tempo = nullptr;
    AVFilterContext* format = nullptr;
    if (avfilter_graph_create_filter(&tempo_source_, avfilter_get_by_name("abuffer"), "source",
                                     source_args, nullptr, tempo_graph_) < 0 ||
        avfilter_graph_create_filter(&tempo, avfilter_get_by_name("atempo"), "tempo", tempo_args,
                                     nullptr, tempo_graph_) < 0 ||
        avfilter_graph_create_filter(&format, avfilter_get_by_name("aformat"), "format",
                                     format_args, nullptr, tempo_graph_) < 0 ||
        avfilter_graph_create_filter(&tempo_sink_, avfilter_get_by_name("abuffersink"), "sink",
                                     nullptr, nullptr, tempo_graph_) < 0 ||
        avfilter_link(tempo_source_, 0, tempo, 0) < 0 || avfilter_link(tempo, 0, format, 0) < 0 ||
        avfilter_link(format, 0, tempo_sink_, 0) < 0 ||
        avfilter_graph_config(tempo_graph_, nullptr) < 0) {
        return false;
    }
    tempo_samples_ = 0;
    return true;
}

void PlayerCore::StretchAudioFrame() {
    audio_frame_->pts = tempo_samples_;
    tempo_samples_ += audio_frame_->nb_samples;
    // A frame the stretcher refuses (its layout changed mid-stream) is not heard.
    if (av_buffersrc_add_frame(tempo_source_, audio_frame_) >= 0) {
        TakeStretched();
    }
    av_frame_unref(audio_frame_);
}

void PlayerCore::TakeStretched() {
    const size_t frame_bytes = static_cast<size_t>(pcm_format_.BytesPerFrame());
    while (av_buffersink_get_frame(tempo_sink_, tempo_frame_) >= 0) {
        const size_t bytes =
            static_cast<size_t>(std::max(tempo_frame_->nb_samples, 0)) * frame_bytes;
        const uint8_t* data = tempo_frame_->data[0];
        audio_buffer_.insert(audio_buffer_.end(), data, data + bytes);
        av_frame_unref(tempo_frame_);
    }
}

void PlayerCore::DrainTempo() {
    if (tempo_graph_ != nullptr && av_buffersrc_add_frame(tempo_source_, nullptr) >= 0) {
        TakeStretched();
    }
    FreeTempo();
}

void PlayerCore::FreeTempo() {
    avfilter_graph_free(&tempo_graph_);
    tempo_source_ = nullptr;
    tempo_sink_ = nullptr;
    tempo_ = 1.0;
}
