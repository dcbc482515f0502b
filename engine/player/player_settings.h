// How a player core is wired to its surroundings beyond the media itself.
#pragma once

#include <functional>

#include "platform/media/audio_output.h"

class SubtitleTarget;
class WakeSignal;

// The waits of the video thread that end only when something changes or a picture falls due.
enum class VideoWait { kPicture, kPaused };

struct PlayerSettings {
    // Makes the platform audio queue. Empty: a silent output that plays at real pace.
    AudioOutputFactory audio_output;
    // Decode as fast as possible: no waiting for the clock and no frame skipping (for
    // measurements and exact comparisons).
    bool unpaced = false;
    // Video decoding threads; 0 lets the decoder choose as the ffmpeg CLI does.
    int video_threads = 0;
    // Receives subtitle texts (from the subtitle file, else from a text or SSA stream of the
    // media). Null: subtitles are not read.
    SubtitleTarget* subtitle_target = nullptr;
    // With a start position: the source begins on a keyframe a few seconds before it at
    // most (a playlist's transport-stream segment), so the core decodes from there instead
    // of seeking in the container, whose search in such a stream lands on any packet.
    bool decode_to_start = false;
    // Starts with the pictures off, as player_set_video_hidden does.
    bool video_hidden = false;
    // How long opening network media that FFmpeg reads itself may take in all: connecting,
    // the answer's head and finding the streams. Each read has its own time-out, but a server
    // that trickles header lines or bytes meets it every time and would hold the open for
    // ever. Past it the open fails with event 305 and the value ETIMEDOUT. Negative: no limit.
    int open_timeout_ms = 30000;
    // How long each read of network media that FFmpeg reads itself may wait for the server to
    // send anything (a demuxer may try a few reads before it gives up). Past it the input has
    // failed: what was read plays, then event 1002.
    int read_timeout_ms = 30000;
    // Rung once the position follows a new reference instant (playback starts or resumes, or
    // the sound moved the clock past its tolerance): between two rings the position runs on
    // with the monotonic clock, so an owner keeping another clock in step with it (a
    // playlist's side subtitles) needs to look only then. Null: nobody listens.
    WakeSignal* clock_moved = nullptr;
    // Told on the video thread as it begins a wait: for a decoded picture to fall due
    // (kPicture), or, paused, for playback to go on (kPaused). Until something changes, nothing
    // more is drawn, so a test can act or look at that point instead of sleeping. Empty: nobody
    // is told.
    std::function<void(VideoWait)> video_waits;
};
