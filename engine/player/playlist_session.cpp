/*
 * Builds a playlist session: makes the cache folder if one is named, creates a catch manager, and
 * opens the playlist on it. The session then owns both handles, and its destructor closes them.
 */
#include "engine/player/playlist_session.h"

#include <filesystem>
#include <system_error>

std::unique_ptr<PlaylistSession> PlaylistSession::Open(const PlaylistSessionOptions& options,
                                                       VideoTarget* target) {
    if (!options.cache_dir.empty()) {
        std::error_code ignored;  // a folder that cannot be made fails the open below
        std::filesystem::create_directories(options.cache_dir, ignored);
    }
    catch_manager_t manager = catch_manager_new();
    manager->SetNoNetwork(options.no_network);
    // A copy, so the caller's options keep their own cache_dir; the session's folder replaces it.
    PlaylistOpenOptions open = options.open;
    open.cache_dir = options.cache_dir;
    PlaylistHandle* handle = playlist_open(
        manager, options.url.c_str(), options.start_seconds,
        options.no_network ? PLAYLIST_MODE_NO_NETWORK : PLAYLIST_MODE_NORMAL, target, open);
    // A failed open leaves only the manager, which is closed so the caller gets null and nothing
    // to free.
    if (handle == nullptr) {
        catch_manager_close(manager);
        return nullptr;
    }
    return std::unique_ptr<PlaylistSession>(new PlaylistSession(manager, handle));
}

PlaylistSession::~PlaylistSession() {
    // The playlist was opened on the manager, so it is closed first.
    playlist_close(handle_);
    catch_manager_close(manager_);
}
