// PlayerCore plays one media source: a URL that libavformat opens itself, or a ByteSource.
// A reader thread demultiplexes into three packet queues; audio is decoded inside the audio
// output's callback, video on a thread of its own that paces frames against a reference
// instant the audio clock keeps up to date, and hands them to a VideoTarget. Instants are
// read on a clock that runs at the playback rate (RateClock), so at another rate than 1 the
// pictures follow the stretched sound, or the rate itself in media without sound.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/wake_signal.h"
#include "engine/player/byte_source.h"
#include "engine/player/engine_event.h"
#include "engine/player/packet_queue.h"
#include "engine/player/player_settings.h"
#include "engine/player/rate_clock.h"
#include "engine/player/video_target.h"
#include "engine/subtitle/subtitle_display.h"
#include "platform/media/audio_output.h"

struct AVCodecContext;
struct AVFilterContext;
struct AVFilterGraph;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwrContext;

// A frame the video thread converted for a capture request: RGB 565, rows of width × 2 bytes.
struct CapturedFrame565 {
    std::vector<uint16_t> pixels;
    int width = 0;
    int height = 0;
};

// The core is also the clock and, for a subtitle stream of the media, the packet feed of
// its subtitle display thread.
class PlayerCore : private SubtitleClock, private SubtitlePacketFeed {
public:
    static constexpr size_t kMaxUrlBytes = 1023;
    static constexpr double kNoTime = NAN;

    // Answers a core that has opened its source (paused), or null (event 305 went out).
    static PlayerCore* Open(const char* url, int64_t start_us, const char* subtitle_path,
                            EventSink* sink, ByteSource* source, VideoTarget* target,
                            const PlayerSettings& settings);
    // Stops every thread and frees the core.
    static void Close(PlayerCore* core);

    void TogglePause();
    bool paused() const { return paused_.load(); }
    void Seek(int64_t position_us);
    // Media seconds per wall second, clamped to kMinPlaybackRate..kMaxPlaybackRate; a rate
    // that is not a number is refused. Takes effect at once, without a seek.
    void SetPlaybackRate(double rate);
    double PlaybackRate() const { return rate_clock_.rate(); }
    // Pictures off: the sound and the clock go on, the position moves, and no picture is
    // decoded, converted or handed to the target. Back on, pictures come again from the next
    // keyframe of the stream, with the decoder flushed: nothing from before shows.
    void SetVideoHidden(bool hidden);
    double Position() const;
    double Duration() const;
    int VideoWidth() const;
    int VideoHeight() const;
    double SampleAspect() const;
    // The frame on screen as RGB 565, or false when the video thread did not serve the
    // request within a second.
    bool Capture(CapturedFrame565* out);

    ~PlayerCore() override;

private:
    PlayerCore() = default;

    // Subtitles (player_subtitles.cpp), called by the display thread.
    bool StartSubtitleFile();
    void StartEmbeddedSubtitles(int stream);
    bool Ended() override;
    bool Paused() override;
    double Now() override;
    double Rate() override;
    bool ResyncPending() override;
    bool TakeResync(int64_t* position_seconds) override;
    WakeSignal* Changes() override;
    Take Next(SubtitlePacket* packet) override;
    bool SeekPending() override;
    bool Aborted() override;

    // Events.
    void Event(int32_t code, int64_t value);
    void NotifyTarget(int32_t code, int64_t value);

    // Reader thread (player_reader.cpp).
    static void* ReaderMain(void* self);
    static void ReaderCrashed(void* self);
    // FFmpeg's interrupt callback: a close, or an open past its deadline.
    static int InterruptCheck(void* self);
    void Read();
    int OpenInput();
    void OpenStreams();
    void ReadLoop();
    bool QueuesFull() const;
    bool QueuesStarved() const;
    // Arms each queue to wake the reader once that much has left it (see RingAfterTaking).
    void ArmQueueRings(int packets, int64_t bytes);
    // The media time every played stream has queued (the least of them), in seconds.
    double BufferedSeconds() const;
    // Starts the wait for the queues to fill at the start and after a seek, follows one a
    // decoder began (a stall), reports its progress, and ends it once enough is queued or
    // `ended`.
    void UpdateBuffering(bool ended);
    // The reader's side of a wait that begins: a wait after the start's or a seek's own is
    // a stall, and waits longer.
    void FollowBuffering();
    // Called by a decoder that found its queue empty. Mid-play, with every queue starved,
    // the stream stalled: the wait begins and is reported at once, since the reader may be
    // stuck in a read until data comes. True when a wait runs.
    bool BufferAfterUnderrun();
    bool PlayedOut() const;
    // Reader, once a read gave no packet: whether the input failed rather than ended.
    bool InputBroke() const;
    void SeekTo(int64_t target_us);
    bool SeekStream(int64_t target_us);
    // From here on, pictures and sound before target_us (stream time) are decoded but not
    // played: a seek lands on the keyframe before its target and shows from the target.
    // With at_flush (a seek), each decoding thread takes the target with its flush marker.
    void SkipUntil(int64_t target_us, bool at_flush);
    void FlushQueues();
    void SetOpened(int value);
    void CloseComponents();

    // Audio (player_audio.cpp).
    bool OpenAudio();
    void CloseAudio();
    static size_t FillAudio(void* self, uint8_t* buffer, size_t size);
    size_t Fill(uint8_t* buffer, size_t size);
    // The audio decoder gave up its last frame: drained once the output played it.
    void AudioDecoderEnded();
    bool AudioSilent() const;
    bool TakeAudioPacket(int* early_count, bool* silence_rest);
    void AnchorAudio(int64_t pts);
    void MarkSoundStarted(double time);
    bool DecodeAudioFrame();
    // The decoded frame as the output's packed PCM, into the decode buffer.
    void ConvertAudioFrame();
    // Playing at another rate than 1, the decoded frames go through a time-stretcher
    // (FFmpeg's atempo) that keeps their pitch; at 1 they bypass it.
    void FollowRate(double rate);
    bool StartTempo(double rate);
    void StretchAudioFrame();
    // Ends the stretcher: what it still holds goes into the decode buffer.
    void DrainTempo();
    void TakeStretched();
    void FreeTempo();
    void FlushAudio();

    // Video (player_video.cpp).
    bool OpenVideo();
    void CloseVideo();
    static void* VideoMain(void* self);
    static void VideoCrashed(void* self);
    void DecodeVideo();
    bool VideoWaits();
    void TellVideoWait(VideoWait wait);
    void FlushVideo();
    // The pictures go off: what the decoder holds is dropped, and nothing is left to capture.
    void TurnPicturesOff();
    // A packet whose picture is not decoded: it leaves the queue at its time, so the reader
    // keeps the pace of playback, and it moves the position as its picture would have.
    void PassPacket(PacketQueue::Take take);
    bool SetUpDrawing(int pixel_format);
    void PresentFrame(AVFrame* frame);
    // The media time of a picture's time stamp.
    double FrameTime(int64_t stamp);
    // A picture before the target of the latest start or seek, not to be shown.
    bool SkipsFrame(const AVFrame* frame);
    bool PacketBeforeSkipTarget(const AVPacket* packet) const;
    // Waits until the picture is due (the first after an open or a flush is due at once);
    // false when it is not to be shown (the core closes, or a seek is asked for).
    bool PaceFrame(double frame_time, bool first);
    void ServeCapture(const AVFrame* frame);

    // Shared helpers.
    void DecreaseSettleCount();
    void RequestSubtitleResync(double seconds);
    void AnnounceReference(int64_t reference);
    bool HasAudio() const { return audio_stream_ >= 0; }
    bool HasVideo() const { return video_stream_ >= 0; }
    bool HasSubtitle() const { return subtitle_stream_ >= 0; }

    // Set by Open before any thread starts; read-only afterwards.
    std::string url_;
    std::string subtitle_path_;
    int64_t start_us_ = 0;  // INT64_MIN (AV_NOPTS_VALUE) to start at the beginning
    VideoTarget* target_ = nullptr;
    EventSink sink_{};
    bool has_sink_ = false;
    ByteSource* source_ = nullptr;
    PlayerSettings settings_;
    bool remote_ = false;
    bool embedded_subtitles_allowed_ = false;

    // Open hand-shake: guarded by open_lock_.
    pthread_mutex_t open_lock_;
    pthread_cond_t open_changed_;  // signalled whenever opened_ changes
    int opened_ = 0;               // 0 opening, 1 open, <0 failed
    bool reader_in_open_ = true;   // the reader has not finished opening

    // Written by the reader while opening (before opened_ = 1 is published under
    // open_lock_, or before the video thread and audio output start); read-only after.
    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    bool source_opened_ = false;
    int audio_stream_ = -1;
    int video_stream_ = -1;
    int subtitle_stream_ = -1;
    bool embedded_subtitles_ = false;
    AVCodecContext* audio_decoder_ = nullptr;  // then used only by the audio callback
    AVCodecContext* video_decoder_ = nullptr;  // then used only by the video thread
    double audio_time_base_ = 0;
    double video_time_base_ = 0;
    std::unique_ptr<AudioOutput> audio_output_;
    double subtitle_time_base_ = 0;
    std::unique_ptr<SubtitleDisplay> subtitle_display_;  // created before it runs; owned by
                                                         // whoever closes the components
    PcmFormat pcm_format_;

    // Rung by whatever the reader and the video thread may wait for: a packet leaving a
    // queue, a pause or play, a seek, a decoder drained, the first audio, a capture asked
    // for, the buffering state changing, the close. Guards itself.
    const RefPtr<WakeSignal> wake_{new WakeSignal};

    PacketQueue audio_queue_;     // has its own lock
    PacketQueue video_queue_;     // has its own lock
    PacketQueue subtitle_queue_;  // has its own lock

    pthread_t reader_{};
    pthread_t video_thread_{};
    bool reader_started_ = false;        // owned by the caller's thread
    bool video_thread_started_ = false;  // owned by the reader while opening, then read-only

    // Control flags: atomics, written by the caller and read by the engine threads.
    std::atomic<bool> abort_{false};
    std::atomic<bool> paused_{true};
    std::atomic<bool> seek_requested_{false};
    std::atomic<int64_t> seek_target_us_{0};
    std::atomic<bool> redraw_requested_{false};
    std::atomic<bool> capture_requested_{false};
    std::atomic<bool> video_hidden_{false};  // pictures off (SetVideoHidden)

    // Reader-owned (FFmpeg calls InterruptCheck on the reader thread).
    uint64_t open_deadline_us_ = 0;  // os_clock_us; 0 when the open has no deadline (any more)
    bool open_timed_out_ = false;
    bool last_paused_ = true;
    bool end_of_input_ = false;
    bool input_broken_ = false;  // that end is a failure: what was read plays out, then 1002
    int last_buffer_level_ = -1;
    double buffer_seconds_ = 0;          // media time that ends buffering
    bool buffered_since_start_ = false;  // buffering after this is a stall
    bool following_wait_ = false;        // the reader has taken up the wait buffering_ says runs
    bool stalled_ = false;               // that wait is a stall, and playing on is reported
    bool sent_final_event_ = false;      // 304, 305 or the broken input's 1002 went out

    // Clocks and alignment, shared by the reader, the audio callback and the video
    // thread: atomics.
    // Set by the reader when it starts a wait, or by a decoder (BufferAfterUnderrun) that
    // won stall_watch_; cleared only by the reader.
    std::atomic<bool> buffering_{false};
    // Armed by the reader once a wait ends short of the end of input; disarmed by a seek and
    // the end of input. The decoder that takes it reports the one stall.
    std::atomic<bool> stall_watch_{false};
    std::atomic<int> settle_count_{0};
    std::atomic<bool> aligning_{false};
    std::atomic<double> first_video_time_{kNoTime};
    std::atomic<double> first_audio_time_{kNoTime};
    std::atomic<int> pictureless_count_{0};
    // Stream times (seconds) before which decoded pictures and audio packets are dropped
    // after a start position or seek; NaN when nothing is skipped. Set by the reader at the
    // start; after a seek taken from flush_skip_until_ by the video thread and the audio
    // callback with their flush markers. Cleared by them when they reach the target.
    std::atomic<double> video_skip_until_{kNoTime};
    std::atomic<double> audio_skip_until_{kNoTime};
    // The last seek's target (seconds), written by the reader before its flush markers go
    // out; NaN before any seek (the queues' first markers leave the start's target alone). Taken
    // only with a marker: what a decoding thread still holds from before the seek must not be
    // measured against it (a stale picture past the target would end the skip).
    std::atomic<double> flush_skip_until_{kNoTime};
    std::atomic<int64_t> reference_us_{0};  // rate_clock_ instant at which media time 0 is due
    std::atomic<double> audio_clock_{0};
    std::atomic<double> position_clock_{0};
    std::atomic<double> start_offset_{0};
    std::atomic<double> anchor_{0};
    std::atomic<bool> subtitle_resync_{false};
    std::atomic<int64_t> subtitle_resync_position_{0};
    std::atomic<bool> played_out_{false};     // what was read has played (304 or 1002 went out)
    std::atomic<bool> audio_drained_{false};  // the audio decoder gave up its last samples
    std::atomic<bool> video_drained_{false};  // the video decoder gave up its last frame
    std::atomic<int> video_width_{0};         // of the last frame, for the caller
    std::atomic<int> video_height_{0};
    std::atomic<double> sample_aspect_{1.0};
    // Pictures and sound are paced by it; the caller sets its rate. Guards itself.
    RateClock rate_clock_;

    // Audio-callback-owned.
    AVFrame* audio_frame_ = nullptr;
    SwrContext* resampler_ = nullptr;
    bool audio_packet_pending_ = false;  // a packet was sent; frames may still come
    bool audio_draining_ = false;
    // Fills of the output still to come before the last decoded samples have played; 0
    // when the decoder has not ended.
    int audio_fills_to_drained_ = 0;
    std::vector<uint8_t> audio_buffer_;
    size_t audio_buffer_read_ = 0;
    double previous_audio_time_ = kNoTime;
    double audio_timestamp_offset_ = 0;
    AVPacket* audio_packet_ = nullptr;
    // The time-stretcher, while the sound plays at another rate than 1.
    AVFilterGraph* tempo_graph_ = nullptr;
    AVFilterContext* tempo_source_ = nullptr;
    AVFilterContext* tempo_sink_ = nullptr;
    AVFrame* tempo_frame_ = nullptr;
    double tempo_ = 1.0;         // the rate the sound follows: 1 while nothing stretches it
    int64_t tempo_samples_ = 0;  // samples given to the stretcher: the next one's time stamp
    // The sound's pace changed: the next packet anchors the clock, however close it is.
    bool reanchor_ = false;

    // Video-thread-owned.
    AVPacket* subtitle_packet_ = nullptr;  // owned by the subtitle display thread
    AVFrame* video_frame_ = nullptr;
    AVFrame* last_frame_ = nullptr;  // the picture on screen, for captures while paused
    AVPacket* video_packet_ = nullptr;
    void* drawing_context_ = nullptr;
    bool drawing_ready_ = false;
    int h_divisor_ = 1;
    int v_divisor_ = 1;
    double lateness_ = 0;
    int64_t late_count_ = 0;
    double last_frame_time_ = 0;
    double previous_video_time_ = kNoTime;
    double video_timestamp_offset_ = 0;
    int64_t audio_wait_since_us_ = 0;  // when the wait for the sound began (VideoWaits); 0: none
    // Pictures are not decoded: they are off, or back on and waiting for a keyframe, since a
    // picture decoded from anything else would smear what it refers to.
    bool pictures_off_ = false;
    // The reference the position last followed when clock_moved was rung; owned by the thread
    // that moves the position: the video thread, or the audio callback in media without video.
    int64_t announced_reference_ = 0;

    // Capture hand-over: guarded by capture_lock_.
    pthread_mutex_t capture_lock_;
    pthread_cond_t capture_served_cond_;  // with capture_lock_: signalled when served
    bool capture_served_ = false;
    bool capture_ok_ = false;
    CapturedFrame565 capture_;
};
