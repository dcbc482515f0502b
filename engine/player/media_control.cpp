/*
 * Sends each playback call either to a playlist handle or to a single player core, chosen by the
 * media type of the last LoadVideo. Settings that outlive one load (rate, hidden pictures, no
 * network, every event) are kept in fields and applied again on each load. The playlist catch
 * manager is either borrowed or made here on the first playlist load, and is then owned.
 */
#include "engine/player/media_control.h"

#include <filesystem>
#include <system_error>
#include <utility>

// video_hidden_ starts from the settings and afterwards changes only through setVideoHidden.
MediaControl::MediaControl(VideoTarget* target, PlayerSettings settings,
                           VPlaylistCatchManager* manager, std::string cache_dir)
    : target_(target),
      settings_(std::move(settings)),
      cache_dir_(std::move(cache_dir)),
      manager_(manager),
      video_hidden_(settings_.video_hidden) {}

// The handles are closed before an owned manager's catchers are stopped.
MediaControl::~MediaControl() {
    CloseVideo();
    // A shared manager's other catchers (downloads) are not ours to stop.
    if (manager_ && owns_manager_) {
        manager_->StopAll();
    }
}

bool MediaControl::LoadVideo(const char* url, const char* subtitle_file, int media_type,
                             double start_position) {
    // Any earlier media is closed before media_type_ changes, so the handle closed is the one of
    // the earlier family.
    CloseVideo();
    media_type_ = media_type;
    // The pictures are off from the first packet on, not from the first picture.
    PlayerSettings settings = settings_;
    settings.video_hidden = video_hidden_;
    if (IsPlaylist()) {
        if (!manager_) {
            manager_ = new VPlaylistCatchManager;
            owns_manager_ = true;
        }
        // A borrowed manager keeps the network setting its owner gave it.
        if (owns_manager_) {
            manager_->SetNoNetwork(no_network_);
        }
        if (!cache_dir_.empty()) {
            std::error_code ignored;  // a folder that cannot be made fails the open below
            std::filesystem::create_directories(cache_dir_, ignored);
        }
        PlaylistOpenOptions options;
        options.settings = settings;
        options.cache_dir = cache_dir_;
        if (subtitle_file != nullptr) {
            options.subtitle_path = subtitle_file;
        }
        // If the open fails, media_type_ still names a playlist and playlist_ stays null.
        playlist_ = playlist_open(manager_.get(), url, start_position,
                                  no_network_ ? PLAYLIST_MODE_NO_NETWORK : PLAYLIST_MODE_NORMAL,
                                  target_, options);
        if (playlist_ == nullptr) {
            return false;
        }
        // The stored rate goes on before play, so a rate set before this load holds from the
        // start.
        playlist_set_rate(playlist_, rate_);
        playlist_play(playlist_);
        return true;
    }
    // The sink's user pointer is the target, which ForwardEvent casts back. The sink is passed
    // only when every_event_ is on.
    EventSink every{&MediaControl::ForwardEvent, target_};
    media_ = player_open(url, start_position, subtitle_file, target_,
                         every_event_ ? &every : nullptr, nullptr, settings);
    if (media_ == nullptr) {
        return false;
    }
    player_set_rate(media_, rate_);
    player_play(media_);
    return true;
}

void MediaControl::ForwardEvent(const EngineEvent& event, void* target) {
    static_cast<VideoTarget*>(target)->notify(event.code, event.value);
}

void MediaControl::CloseVideo() {
    if (playlist_ != nullptr) {
        playlist_close(playlist_);
        playlist_ = nullptr;
    }
    if (media_ != nullptr) {
        player_close(media_);
        media_ = nullptr;
    }
}

void MediaControl::playVideo() {
    if (IsPlaylist()) {
        playlist_play(playlist_);
    } else {
        player_play(media_);
    }
}

void MediaControl::pauseVideo() {
    if (IsPlaylist()) {
        playlist_pause(playlist_);
    } else {
        player_pause(media_);
    }
}

void MediaControl::seekTo(double seconds) {
    if (IsPlaylist()) {
        playlist_seek(playlist_, seconds);
    } else {
        player_seek(media_, seconds);
    }
}

void MediaControl::setPlaybackRate(double rate) {
    // A rate that clamp_playback_rate refuses leaves both the stored rate and the open media
    // unchanged.
    if (!clamp_playback_rate(&rate)) {
        return;
    }
    rate_ = rate;
    if (IsPlaylist()) {
        playlist_set_rate(playlist_, rate);
    } else {
        player_set_rate(media_, rate);
    }
}

void MediaControl::setVideoHidden(bool hidden) {
    video_hidden_ = hidden;
    if (IsPlaylist()) {
        playlist_set_video_hidden(playlist_, hidden);
    } else {
        player_set_video_hidden(media_, hidden);
    }
}

// After CloseVideo these still go by the last media type, to a null handle; for single media,
// player_duration answers 0 for a null core.
double MediaControl::getDuration() const {
    return IsPlaylist() ? playlist_duration(playlist_) : player_duration(media_);
}

double MediaControl::getCurrentPos() const {
    return IsPlaylist() ? playlist_position(playlist_) : player_position(media_);
}

void MediaControl::videoSize(int* width, int* height) const {
    *width = IsPlaylist() ? playlist_video_width(playlist_) : player_video_width(media_);
    *height = IsPlaylist() ? playlist_video_height(playlist_) : player_video_height(media_);
}

double MediaControl::sampleAspect() const {
    return IsPlaylist() ? playlist_sample_aspect(playlist_) : player_sample_aspect(media_);
}

std::unique_ptr<CapturedImage> MediaControl::captureImage() {
    return IsPlaylist() ? playlist_capture_frame(playlist_) : player_capture_frame(media_);
}
