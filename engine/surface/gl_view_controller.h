// The video surface: receives decoded frames from a player core's video thread, uploads them
// into textures of a two-slot ring on that thread, tells its delegate a picture is ready, and
// draws it on the drawing thread; the picture on screen stays in its slot, so it can be drawn
// again when the view needs repainting. It is also the bridge through which a player screen opens,
// drives and closes single media or playlists, and it forwards the engine's events to its delegate.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/cache/catch_manager.h"
#include "engine/player/media_control.h"
#include "engine/player/player_api.h"
#include "engine/player/player_settings.h"
#include "engine/player/video_target.h"
#include "engine/surface/shader_program.h"
#include "engine/surface/surface_delegate.h"
#include "platform/media/gpu_context.h"

class GLViewController : public VideoTarget {
public:
    // `settings` is handed to every player core the controller opens. Playlists open on
    // `manager` (the download manager's, so that both share one cache), or on a manager of
    // the controller's own made at the first playlist; `playlist_cache_dir` holds the cache
    // of http playlists.
    GLViewController(GpuContextProvider* provider, PlayerSettings settings,
                     VPlaylistCatchManager* manager = nullptr, std::string playlist_cache_dir = {});
    ~GLViewController() override;
    GLViewController(const GLViewController&) = delete;
    GLViewController& operator=(const GLViewController&) = delete;

    // Drawing thread: makes the drawing context current and prepares the ring and shaders.
    // Media may be loaded before: its pictures wait for the view (sound plays on while
    // pictures are off, and CloseVideo ends the wait).
    bool loadView();
    // Drawing thread, once the delegate heard frameReady: draws the uploaded frame, if any.
    // Answers whether a frame was drawn.
    bool drawFrame();
    // Drawing thread, when the view needs repainting (exposed, resized) without a new frame:
    // draws the picture on screen again. Answers whether there was one.
    bool redrawFrame();

    void setNotifyDelegate(SurfaceDelegate* delegate) { notify_delegate_.store(delegate); }

    // Control methods, on the drawing thread. Media type 0 is single media, any other a
    // playlist; later calls go to the family the media was opened with.
    bool LoadVideo(const char* url, const char* subtitle_file, int media_type,
                   double start_position);
    void CloseVideo();
    void playVideo();
    void pauseVideo();
    void seekTo(double seconds);
    // As player_set_rate; it holds for every media loaded after it too.
    void setPlaybackRate(double rate);
    double playbackRate() const;
    // As player_set_video_hidden; it holds for every media loaded after it too. A frame
    // waiting for a free slot meanwhile is dropped.
    void setVideoHidden(bool hidden);
    double getDuration() const;
    double getCurrentPos() const;
    void videoSize(int* width, int* height) const;
    double sampleAspect() const;
    std::unique_ptr<CapturedImage> captureImage();

    // VideoTarget, called by the video thread (notify: any engine thread). A video thread
    // that starts before the view is loaded waits for it in initEGLOnThread, unless the media
    // closes or its pictures are off; one that did not wait gets its upload context at its
    // first picture, once the view is there.
    void notify(int32_t code, int64_t value) override;
    void* initEGLOnThread(int pixel_format) override;
    void drawVideoFrame(const uint8_t* const planes[3], int width, int height,
                        const int line_sizes[3], int h_divisor, int v_divisor,
                        double frame_time) override;
    void ReleaseEGLOnThread(void* context) override;

    // Frames uploaded and not yet drawn (0 or 1).
    int queued_frames() const;
    // Drawing thread: the time stamp (seconds) of the picture on screen; NaN before any.
    double shownFrameTime() const;

private:
    // What initEGLOnThread hands a video thread, given back in ReleaseEGLOnThread.
    struct Upload {
        void* context = nullptr;  // the provider's upload context, current on the thread
        bool asked = false;       // the provider was asked for it (once: it may have none)
    };
    struct Slot {
        unsigned textures[3] = {0, 0, 0};  // Y, U, V; only the first for RGB
        int texture_width = 0;
        int texture_height = 0;
        unsigned texture_format = 0;  // what the textures were made for
        unsigned texture_type = 0;
        bool yuv = true;
        int last_width = 0;
        int last_height = 0;
        double frame_time = 0;
        float texture_coordinates[8] = {};
        // The first texture's filter: nearest while the picture is drawn at its own size,
        // where it gives the same pixels as linear filtering for less work.
        int first_filter = 0;
    };
    void UploadPlane(unsigned texture, int unit, const uint8_t* plane, int line_size,
                     int upload_width, int copy_bytes, int rows, int bytes_per_pixel);
    void CreateTextures(Slot* slot, int width, int height, int h_divisor, int v_divisor);
    void DeleteTextures(Slot* slot);
    void DrawSlot(Slot* slot);
    // Video thread, with ring_lock_ held: waits until the view is loaded, or the media is
    // closed or its pictures are off. Answers whether the view is loaded.
    bool WaitForView();
    // Video thread, once the view is loaded.
    void MakeUploadContext(Upload* upload);

    GpuContextProvider* const provider_;
    std::atomic<SurfaceDelegate*> notify_delegate_{nullptr};

    // The ring: the mutex guards the queued count and the abort and hidden flags. A slot
    // belongs to the video thread while it uploads into it (the write index), and to the
    // drawing thread once counted as queued (the read index) and while its picture is on
    // screen: the writer waits while a frame is queued, so it never writes the slot being
    // drawn nor the one shown, which the slots alternate between.
    mutable pthread_mutex_t ring_lock_;
    pthread_cond_t ring_changed_;  // signalled when a frame is drawn, on close and on hiding
    int queued_ = 0;               // guarded by ring_lock_
    bool abort_ = false;           // guarded by ring_lock_
    // Guarded by ring_lock_: pictures are off, and frames are not uploaded: the drawing thread
    // may have stopped drawing (a minimised window), and the writer must not wait for it.
    bool hidden_ = false;
    bool loaded_ = false;  // guarded by ring_lock_: loadView made the view
    Slot slots_[2];
    int write_index_ = 0;  // owned by the video thread
    int read_index_ = 0;   // owned by the drawing thread
    bool shown_ = false;   // owned by the drawing thread: the slot before read_index_ is on screen

    // The calling video thread's, from initEGLOnThread to ReleaseEGLOnThread.
    static thread_local Upload* thread_upload_;
    // Owned by the video thread: set by initEGLOnThread for the frames that follow.
    int pixel_format_ = -1;
    bool is_yuv_ = true;
    unsigned texture_format_ = 0;
    unsigned texture_type_ = 0;
    std::vector<uint8_t> conversion_buffer_;
    // Owned by the drawing thread, made by loadView.
    ShaderProgram yuv_program_;
    ShaderProgram rgb_program_;

    // The open media: owned by the controlling (drawing) thread.
    MediaControl control_;
};
