// The single-media control functions: one player core on one URL or byte source. The
// handle is the core itself. Subtitle-only contexts follow the same play/pause/close shape.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/player/byte_source.h"
#include "engine/player/engine_event.h"
#include "engine/player/player_settings.h"
#include "engine/player/rate_clock.h"
#include "engine/player/video_target.h"

class PlayerCore;

// A captured frame as RGBA, rows of `stride` bytes.
struct CapturedImage {
    std::unique_ptr<uint8_t[]> pixels;
    int width = 0;
    int height = 0;
    int stride = 0;
    double sample_aspect = 1.0;
};

// `start_seconds` of 0 or less plays from the beginning. Answers the core, paused, or null
// when the source cannot be opened.
PlayerCore* player_open(const char* url, double start_seconds, const char* subtitle_path,
                        VideoTarget* target, EventSink* sink, ByteSource* source,
                        const PlayerSettings& settings = PlayerSettings{});
void player_play(PlayerCore* core);
void player_pause(PlayerCore* core);
void player_seek(PlayerCore* core, double seconds);
// Plays at `rate` media seconds per wall second, from now on and without a seek: the sound
// keeps its pitch, pictures and subtitles follow, positions stay media times. Rates outside
// kMinPlaybackRate..kMaxPlaybackRate are clamped to it; one that is not a number is ignored.
void player_set_rate(PlayerCore* core, double rate);
double player_rate(PlayerCore* core);
// Pictures off (true): the sound and the clock go on and no picture is decoded or drawn, as
// for a player in the background; back on (false), pictures come again from the next
// keyframe. PlayerSettings::video_hidden opens a core with them off.
void player_set_video_hidden(PlayerCore* core, bool hidden);
double player_duration(PlayerCore* core);
double player_position(PlayerCore* core);
int player_video_width(PlayerCore* core);
int player_video_height(PlayerCore* core);
double player_sample_aspect(PlayerCore* core);
// Null when there is no frame to capture or the video thread did not answer within a second.
std::unique_ptr<CapturedImage> player_capture_frame(PlayerCore* core);
void player_close(PlayerCore* core);
