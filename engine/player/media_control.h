// The control methods a video surface offers its player screen: it opens single media or a
// playlist (by media type), and every later call goes to the family it was opened with.
// Called on the interface's thread only; the fields are owned by that thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/ref_count.h"
#include "engine/cache/catch_manager.h"
#include "engine/player/player_api.h"
#include "engine/player/player_settings.h"
#include "engine/player/playlist_control.h"
#include "engine/player/video_target.h"

class MediaControl {
public:
    // Playlists open on `manager` (the download manager's, so both share one cache); null
    // makes one of its own on first use. `cache_dir` holds the cache of http playlists.
    MediaControl(VideoTarget* target, PlayerSettings settings, VPlaylistCatchManager* manager,
                 std::string cache_dir);
    ~MediaControl();
    MediaControl(const MediaControl&) = delete;
    MediaControl& operator=(const MediaControl&) = delete;

    // Media type 0 is single media, any other a playlist. Plays at once; false when
    // nothing could be opened.
    bool LoadVideo(const char* url, const char* subtitle_file, int media_type,
                   double start_position);
    void CloseVideo();
    void playVideo();
    void pauseVideo();
    void seekTo(double seconds);
    double getDuration() const { return duration_; }
    double getCurrentPos() const;
    void videoSize(int* width, int* height) const;
    double sampleAspect() const;
    std::unique_ptr<CapturedImage> captureImage();

    // As player_set_rate; the rate holds for the media open and every media loaded after it.
    void setPlaybackRate(double rate);
    double playbackRate() const { return rate_; }
    // As player_set_video_hidden; it holds for the media open and every media loaded after it.
    void setVideoHidden(bool hidden);

    // The engine plays its first audio track only.
    void setAudioTrack(int) {}
    int audioTrack() const { return 1; }
    std::vector<std::string> audioTracks() const { return {}; }

private:
    bool IsPlaylist() const { return media_type_ != 0; }

    VideoTarget* const target_;
    const PlayerSettings settings_;
    const std::string cache_dir_;
    RefPtr<VPlaylistCatchManager> manager_;
    bool owns_manager_ = false;  // made here: its catchers stop with this control
    int media_type_ = 0;
    PlayerCore* media_ = nullptr;
    PlaylistHandle* playlist_ = nullptr;
    double duration_ = 0;
    double rate_ = 1.0;
    bool video_hidden_ = false;
};
