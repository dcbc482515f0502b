// The playlist control functions: a playlist player over a catcher of the catch manager,
// with a control thread per handle that replaces the player core when a segment starts a
// new stream, the stream ends, or a seek needs another segment. Seeks and segment switches
// are serialised on that thread; the functions below only post to it or read state.
//
// Events reach the interface target's notify: 300 playing, 301 closed, 302 paused, 304 end
// of the last segment, 305 failed, 306 total duration in seconds, 308 buffering (only while
// the segment is not fully cached), 309 opening, 310 seek started (1) / ended (0), 311 the
// playlist's download percentage, 1001 and 1002 from the core.
#pragma once

#include <memory>
#include <string>

#include "engine/cache/catch_manager.h"
#include "engine/player/player_api.h"
#include "engine/player/player_settings.h"
#include "engine/player/video_target.h"

struct PlaylistHandle;

enum PlaylistMode : int { PLAYLIST_MODE_NORMAL = 0, PLAYLIST_MODE_NO_NETWORK = 1 };

// What the interface adds to a playlist beyond its URL.
struct PlaylistOpenOptions {
    PlayerSettings settings;  // handed to every core
    // A side subtitle file, shown on the playlist's timeline to settings.subtitle_target
    // in place of subtitle streams inside the media; "" for none.
    std::string subtitle_path;
    std::string cache_dir;  // the cache folder of an http playlist
};

// `start_seconds` above 0 starts inside the playlist. Null when the playlist cannot be
// acquired or its first segment does not open.
PlaylistHandle* playlist_open(VPlaylistCatchManager* manager, const char* url, double start_seconds,
                              int mode, VideoTarget* target,
                              const PlaylistOpenOptions& options = PlaylistOpenOptions{});
void playlist_play(PlaylistHandle* handle);
void playlist_pause(PlaylistHandle* handle);
// Ignored while the first segment opens or another seek runs.
void playlist_seek(PlaylistHandle* handle, double seconds);
// As player_set_rate, for the playlist: every core it opens from here on (the next segment,
// a seek's) plays at the rate too, and so does a side subtitle file.
void playlist_set_rate(PlaylistHandle* handle, double rate);
double playlist_rate(PlaylistHandle* handle);
// As player_set_video_hidden, for the playlist: every core it opens from here on starts so.
// The options' settings.video_hidden opens the playlist with the pictures off.
void playlist_set_video_hidden(PlaylistHandle* handle, bool hidden);
double playlist_duration(PlaylistHandle* handle);
double playlist_position(PlaylistHandle* handle);
int playlist_video_width(PlaylistHandle* handle);
int playlist_video_height(PlaylistHandle* handle);
double playlist_sample_aspect(PlaylistHandle* handle);
std::unique_ptr<CapturedImage> playlist_capture_frame(PlaylistHandle* handle);
// Waits for a segment switch in progress, stops everything and answers the target.
VideoTarget* playlist_close(PlaylistHandle* handle);
