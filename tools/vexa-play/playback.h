// What vexa-play drives: one media through a player core, or a playlist through the
// playlist player over a catch manager. Closing happens in the destructor.
#pragma once

#include <memory>
#include <string>

#include "engine/player/player_api.h"
#include "engine/player/player_settings.h"
#include "engine/player/video_target.h"

class Playback {
public:
    virtual ~Playback() = default;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Seek(double seconds) = 0;
    virtual void SetRate(double rate) = 0;
    virtual double Position() = 0;
    virtual double Duration() = 0;
    virtual std::unique_ptr<CapturedImage> Capture() = 0;
};

struct PlaybackRequest {
    std::string url;
    double start_seconds = 0;
    std::string subtitle_path;  // "" for none
    std::string cache_dir;      // playlists only
    bool no_network = false;    // playlists only
    PlayerSettings settings;
};

// True for what goes through the playlist player: an .m3u8 address or file, or a local
// file that starts like a playlist of either format.
bool looks_like_playlist(const std::string& url);
// True for a local M3U8 file whose first entry is a local file (an HLS folder as ffmpeg
// writes it). The segment cache fetches over http only, and there is nothing to cache:
// such a playlist plays as media, read by FFmpeg's own HLS reader.
bool is_local_hls_folder(const std::string& url);

// Null when the media or playlist cannot be opened. Events reach `sink` for single media
// and the target's notify for playlists; the two carry the same codes.
std::unique_ptr<Playback> open_media(const PlaybackRequest& request, VideoTarget* target,
                                     EventSink* sink);
std::unique_ptr<Playback> open_playlist(const PlaybackRequest& request, VideoTarget* target);
