// The one way to drive playback, for the video surface's player screen and for vexa-play: it
// opens single media or a playlist (by media type), and every later call goes to the family it
// was opened with. Frames and events of both families reach the target.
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
    // makes one of its own on first use. `cache_dir` holds the cache of http playlists, made
    // when a playlist loads. `settings` go to every core; their video_hidden is the first
    // setVideoHidden.
    MediaControl(VideoTarget* target, PlayerSettings settings, VPlaylistCatchManager* manager,
                 std::string cache_dir);
    ~MediaControl();
    MediaControl(const MediaControl&) = delete;
    MediaControl& operator=(const MediaControl&) = delete;

    // For the loads after it: playlists play only what the cache holds, and a manager of the
    // control's own fetches nothing (a shared manager is its owner's to set).
    void setNoNetwork(bool on) { no_network_ = on; }
    // For the loads after it: single media tells the target every event of its core, as a
    // playlist does. Off, the target hears 300, 304, 308, 1001 and 1002 of single media (what
    // the app's player screen acts on; an open that fails is LoadVideo's false).
    void setEveryEvent(bool on) { every_event_ = on; }

    // Media type 0 is single media, any other a playlist. `subtitle_file` (null for none) is
    // shown in place of subtitle streams inside the media. Plays at once, from
    // `start_position` seconds when above 0; false when nothing could be opened.
    bool LoadVideo(const char* url, const char* subtitle_file, int media_type,
                   double start_position);
    void CloseVideo();
    void playVideo();
    void pauseVideo();
    void seekTo(double seconds);
    double getDuration() const;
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
    static void ForwardEvent(const EngineEvent& event, void* target);

    VideoTarget* const target_;
    const PlayerSettings settings_;
    const std::string cache_dir_;
    RefPtr<VPlaylistCatchManager> manager_;
    bool owns_manager_ = false;  // made here: its catchers stop with this control
    int media_type_ = 0;
    PlayerCore* media_ = nullptr;
    PlaylistHandle* playlist_ = nullptr;
    double rate_ = 1.0;
    bool video_hidden_;
    bool no_network_ = false;
    bool every_event_ = false;
};
