// The registry of playlist catchers. It brings a playlist URL to disk, decides its format,
// follows a master playlist to its first variant, turns a plain media URL into a
// one-segment playlist, and creates the catcher. The download manager drives it through
// the C functions below; the player through AcquirePlaylist and the catcher itself.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "engine/base/ref_count.h"
#include "engine/cache/playlist_catch.h"

class VPlaylistCatchManager : public RefCountImpl {
public:
    VPlaylistCatchManager();
    ~VPlaylistCatchManager() override;

    // Returns the catcher's id, or -1 when the playlist cannot be fetched, opened, read or
    // parsed. file_name null means "1.m3u8".
    int AcquirePlaylist(const char* url, const char* cache_dir, const char* file_name);
    RefPtr<CPlaylistCatch> FindCatch(int id);
    // Unlinks the catcher when it is not downloading; false when it stays.
    bool Remove(int id);
    // Stops every catcher, waiting for each, and empties the list.
    void StopAll();
    // Only playlists already on disk are acquired; nothing is downloaded.
    void SetNoNetwork(bool on) { no_network_ = on; }
    // How long a request for a playlist or a segment may wait for the server to send anything
    // (milliseconds; 0 keeps the HTTP client's default), for the catchers acquired after it.
    void SetIoTimeout(int milliseconds) { io_timeout_ms_ = milliseconds; }

private:
    int AcquireAtDepth(const char* url, const char* cache_dir, const char* file_name, int depth);
    RefPtr<CPlaylistCatch> FindMatching(const char* url);
    void Link(CPlaylistCatch* catcher);

    pthread_mutex_t list_mutex_;
    RefPtr<CPlaylistCatch> head_;  // guarded by list_mutex_, newest first
    int next_id_ = 0;              // guarded by list_mutex_
    std::atomic<bool> no_network_{false};
    std::atomic<int> io_timeout_ms_{0};
};

using catch_manager_t = VPlaylistCatchManager*;

catch_manager_t catch_manager_new();
void catch_manager_close(catch_manager_t manager);
int catch_manager_add(catch_manager_t manager, const char* url, const char* cache_dir);
int catch_manager_start(catch_manager_t manager, int id);
int catch_manager_stop(catch_manager_t manager, int id);
void catch_manager_remove(catch_manager_t manager, int id);
void catch_manager_status(catch_manager_t manager, int id, int* status, int64_t* speed,
                          int* percent, int64_t* total_duration_ms, int64_t* total_bytes);
