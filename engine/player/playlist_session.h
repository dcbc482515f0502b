// One call for a program that plays a playlist: a catch manager of its own over a cache
// folder, the playlist opened on it, and both closed together.
#pragma once

#include <memory>
#include <string>

#include "engine/cache/catch_manager.h"
#include "engine/player/playlist_control.h"

struct PlaylistSessionOptions {
    std::string url;          // an M3U8 or in-house playlist: http:// or a local path
    std::string cache_dir;    // where segments are cached (for a local playlist: its folder)
    bool no_network = false;  // play only what the cache already holds
    double start_seconds = 0;
    PlaylistOpenOptions open;  // settings, subtitle file; its cache_dir is set from above
};

class PlaylistSession {
public:
    // Null when the playlist does not open. Events and frames go to `target`; the playlist
    // is paused until playlist_play(handle()).
    static std::unique_ptr<PlaylistSession> Open(const PlaylistSessionOptions& options,
                                                 VideoTarget* target);
    ~PlaylistSession();
    PlaylistSession(const PlaylistSession&) = delete;
    PlaylistSession& operator=(const PlaylistSession&) = delete;

    PlaylistHandle* handle() const { return handle_; }

private:
    PlaylistSession(catch_manager_t manager, PlaylistHandle* handle)
        : manager_(manager), handle_(handle) {}

    catch_manager_t manager_;
    PlaylistHandle* handle_;
};
