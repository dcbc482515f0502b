/*
 * Puts the two engine backends, a single player core and a playlist session, behind the one
 * Playback interface, and decides from an address or file whether it is a playlist or a local HLS
 * folder. open_media and open_playlist return null when the engine cannot open the media.
 * Otherwise each returns an object that owns the engine handle for its lifetime. open_playlist
 * picks a cache folder and creates it before the session opens.
 */
#include "tools/vexa-play/playback.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/net/md5.h"
#include "engine/player/playlist_control.h"
#include "engine/player/playlist_session.h"

namespace {

class CorePlayback : public Playback {
public:
    explicit CorePlayback(PlayerCore* core) : core_(core) {}
    // The wrapper owns the core and closes it on destruction; copying is deleted so only one
    // wrapper can close it.
    ~CorePlayback() override { player_close(core_); }
    CorePlayback(const CorePlayback&) = delete;
    CorePlayback& operator=(const CorePlayback&) = delete;

    void Play() override { player_play(core_); }
    void Pause() override { player_pause(core_); }
    void Seek(double seconds) override { player_seek(core_, seconds); }
    void SetRate(double rate) override { player_set_rate(core_, rate); }
    double Position() override { return player_position(core_); }
    double Duration() override { return player_duration(core_); }
    std::unique_ptr<CapturedImage> Capture() override { return player_capture_frame(core_); }

private:
    PlayerCore* core_;
};

class PlaylistPlayback : public Playback {
public:
    // Owns the session; every call goes through that session's handle.
    explicit PlaylistPlayback(std::unique_ptr<PlaylistSession> session)
        : session_(std::move(session)) {}

    void Play() override { playlist_play(session_->handle()); }
    void Pause() override { playlist_pause(session_->handle()); }
    void Seek(double seconds) override { playlist_seek(session_->handle(), seconds); }
    void SetRate(double rate) override { playlist_set_rate(session_->handle(), rate); }
    double Position() override { return playlist_position(session_->handle()); }
    double Duration() override { return playlist_duration(session_->handle()); }
    std::unique_ptr<CapturedImage> Capture() override {
        return playlist_capture_frame(session_->handle());
    }

private:
    std::unique_ptr<PlaylistSession> session_;
};

// Where a remote playlist's segments go when no --cache was given: a folder of its own per
// address, as the cache's files are named by segment number alone.
std::string DefaultCacheDir(const std::string& url) {
    // XDG_CACHE_HOME is used only when set and non-empty; otherwise $HOME/.cache, or /tmp/.cache
    // without HOME. The hex MD5 of the whole address names the folder, so addresses differing only
    // in their query get separate folders.
    const char* cache_home = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path base =
        cache_home != nullptr && *cache_home != '\0'
            ? std::filesystem::path(cache_home)
            : std::filesystem::path(home != nullptr ? home : "/tmp") / ".cache";
    return (base / "vexavideo" / "vexa-play" / Md5Hex(url)).string();
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

bool looks_like_playlist(const std::string& url) {
    // The query or fragment is cut first, so "a.m3u8?x=1" still ends in .m3u8; only all-lowercase
    // or all-uppercase extensions match.
    const std::string path = url.substr(0, url.find_first_of("?#"));
    if (EndsWith(path, ".m3u8") || EndsWith(path, ".M3U8")) {
        return true;
    }
    // A remote address without that extension is not fetched to look inside.
    if (url.find("://") != std::string::npos) {
        return false;
    }
    std::ifstream file(url, std::ios::binary);
    std::string first_line;
    std::getline(file, first_line);
    // rfind(prefix, 0) == 0 tests that the line starts with the prefix; a file that cannot be
    // opened gives an empty line and false.
    return first_line.rfind("#EXTM3U", 0) == 0 || first_line.rfind("#TAVO-PLAYLIST", 0) == 0;
}

bool is_local_hls_folder(const std::string& url) {
    if (url.find("://") != std::string::npos) {
        return false;
    }
    std::ifstream file(url, std::ios::binary);
    std::string line;
    if (!std::getline(file, line) || line.rfind("#EXTM3U", 0) != 0) {
        return false;
    }
    // The first line that is neither blank nor a tag decides: a segment named by a local or
    // relative path means a folder, while one with "://" does not.
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line[0] != '#') {
            return line.find("://") == std::string::npos;
        }
    }
    return false;
}

std::unique_ptr<Playback> open_media(const PlaybackRequest& request, VideoTarget* target,
                                     EventSink* sink) {
    PlayerCore* core =
        player_open(request.url.c_str(), request.start_seconds,
                    request.subtitle_path.empty() ? nullptr : request.subtitle_path.c_str(), target,
                    sink, nullptr, request.settings);
    if (core == nullptr) {
        return nullptr;
    }
    return std::make_unique<CorePlayback>(core);
}

std::unique_ptr<Playback> open_playlist(const PlaybackRequest& request, VideoTarget* target) {
    PlaylistSessionOptions options;
    options.url = request.url;
    options.cache_dir = request.cache_dir;
    // A default cache is made only for remote addresses; a local playlist gets none unless --cache
    // names one.
    if (options.cache_dir.empty() && request.url.find("://") != std::string::npos) {
        options.cache_dir = DefaultCacheDir(request.url);
    }
    if (!options.cache_dir.empty()) {
        std::error_code ignored;  // an unusable folder shows as a playlist that does not open
        std::filesystem::create_directories(options.cache_dir, ignored);
    }
    options.no_network = request.no_network;
    options.start_seconds = request.start_seconds;
    options.open.settings = request.settings;
    options.open.subtitle_path = request.subtitle_path;
    std::unique_ptr<PlaylistSession> session = PlaylistSession::Open(options, target);
    if (session == nullptr) {
        return nullptr;
    }
    return std::make_unique<PlaylistPlayback>(std::move(session));
}
