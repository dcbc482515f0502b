// One run of vexa-play: the engine's media control (a player core or the playlist player) drawing
// through the video surface,
// driven from the main thread, which draws each picture once it is uploaded (and again when the
// window needs it), and reports what the engine says.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "engine/player/engine_event.h"
#include "engine/player/media_control.h"
#include "engine/player/player_api.h"
#include "engine/player/video_target.h"
#include "engine/subtitle/subtitle_display.h"
#include "engine/surface/gl_view_controller.h"
#include "tools/vexa-play/play_options.h"

struct SDL_Window;

// Exit statuses of vexa-play.
enum PlayExit : int {
    PLAY_EXIT_DONE = 0,
    PLAY_EXIT_USAGE = 1,
    PLAY_EXIT_CANNOT_OPEN = 2,
    PLAY_EXIT_UNSUPPORTED = 3,
    PLAY_EXIT_FAILED = 4,
    PLAY_EXIT_STALLED = 5,
};

class PlaySession : public VideoTarget, public SubtitleTarget {
public:
    explicit PlaySession(const PlayOptions& options) : options_(options) {}

    // Plays to the end (or the limit, or until the window asks to quit). `window` is null
    // when headless; `provider` too when nothing is drawn.
    int Run(GpuContextProvider* provider, SDL_Window* window, AudioOutputFactory audio);

    void notify(int32_t code, int64_t value) override;
    void* initEGLOnThread(int pixel_format) override;
    void drawVideoFrame(const uint8_t* const planes[3], int width, int height,
                        const int line_sizes[3], int h_divisor, int v_divisor,
                        double frame_time) override;
    void ReleaseEGLOnThread(void* context) override;
    void showSubtitle(const std::string& text, int duration_ms) override;

    // Ends the main loop's wait, so it looks at what changed (a stop signal, say).
    void WakeLoop();

private:
    bool HandleWindowEvents(MediaControl& control);  // false when asked to quit
    void FitWindowToVideo(SDL_Window* window);
    void CaptureOnce(MediaControl& control);
    void ShowProgress(const MediaControl& control, bool last);
    int64_t ElapsedMs() const;
    uint64_t LoopRings();
    bool FramesWakeLoop() const;
    void WaitForWork(uint64_t seen, int64_t played_ms);

    const PlayOptions options_;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    GLViewController* surface_ = nullptr;  // set by Run before the core opens; null: no drawing

    std::mutex output_lock_;  // one line of output at a time
    std::mutex loop_lock_;
    std::condition_variable loop_wake_;  // notified when loop_rings_ goes up
    uint64_t loop_rings_ = 0;            // guarded by loop_lock_
    int pixel_format_ = -1;              // owned by the video thread

    // Written by engine threads, read by the main loop: atomics.
    std::atomic<int32_t> outcome_{0};          // 304, 305, 1001 or 1002 once known
    std::atomic<bool> open_timed_out_{false};  // 305 came for an open that took too long
    std::atomic<int64_t> frames_shown_{0};
    std::atomic<int64_t> buffering_level_{100};
    std::atomic<int64_t> buffering_since_ms_{0};
    std::atomic<int64_t> seeks_done_{0};
    std::atomic<int64_t> frames_before_seek_{0};  // frames shown when the seek was done
    std::atomic<bool> frames_wake_loop_{true};    // a picture shown wakes the main loop
    std::atomic<int> video_width_{0};             // of the last picture
    std::atomic<int> video_height_{0};
    // With a window the main loop waits in SDL for its events; a wake is an SDL event of this
    // type then (0 without a window).
    std::atomic<uint32_t> wake_event_{0};

    // Main thread only.
    bool seek_made_ = false;
    bool captured_ = false;
    bool paused_ = false;
    bool repaint_ = false;            // the window lost its picture (exposed, resized)
    bool window_fitted_ = false;      // the window has the video's size, or the one asked for
    int64_t progress_shown_ms_ = -1;  // when the progress line was last written
};
