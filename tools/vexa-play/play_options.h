// The command line of vexa-play.
#pragma once

#include <cstdint>
#include <string>

struct PlayOptions {
    std::string url;
    bool headless = false;
    // Headless, and pictures are decoded and paced but drawn nowhere: what the engine alone
    // costs.
    bool no_draw = false;
    // The pictures off from the start, as in the app's background: sound only, nothing decoded.
    bool hidden = false;
    bool events = false;
    bool frame_md5 = false;
    bool fast = false;
    bool progress = false;
    int64_t start_ms = 0;
    int64_t seek_ms = -1;            // -1: no seek
    int64_t seek_at_ms = 0;          // playback time after which the seek is made
    int64_t duration_limit_ms = -1;  // of media time
    double speed = 1.0;              // the playback rate, kMinPlaybackRate..kMaxPlaybackRate
    int threads = 0;
    int64_t open_timeout_ms = 30000;  // media FFmpeg reads: opening takes at most this long
    // The window's size in pixels; 0 x 0: the video's own, within the screen.
    int window_width = 0;
    int window_height = 0;
    std::string capture_path;
    std::string cache_dir;      // playlists: where segments are cached
    std::string subtitle_path;  // a side subtitle file
    bool no_network = false;    // playlists: play only what the cache holds
};

// False with `error` set for a command line that cannot be used. --help and --version are
// answered before (answer_help_or_version).
bool parse_play_options(int argc, char** argv, PlayOptions* options, std::string* error);

extern const char kPlayUsage[];
