// The engine's picture in a widget: the video surface draws into a QOpenGLWidget, and the
// engine's control calls (open, pause, seek, close), which may wait on the network or join
// threads, run on a worker of the picture's own, never on the GUI thread. Their answers and
// the engine's events come back on the GUI thread, and only while the widget exists.
#pragma once

#include <QOpenGLWidget>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/cache/catch_manager.h"
#include "engine/player/player_settings.h"

namespace vexa {

struct EngineSession;

class EnginePicture final : public QOpenGLWidget {
public:
    // What the engine knows of the open media.
    struct MediaFacts {
        bool opened = false;
        double duration = 0;  // seconds; 0 for none (a live stream, or nothing opened)
        int width = 0;        // pixels; 0 when there is no picture
        int height = 0;
        double sampleAspect = 1;
    };

    // Playlists open on `manager` (the download manager's, so both share one cache).
    EnginePicture(PlayerSettings settings, VPlaylistCatchManager* manager,
                  QWidget* parent = nullptr);
    // Does not wait: the media closes on the worker after the widget has gone.
    ~EnginePicture() override;

    // Opens the media at once, while the widget makes its drawing context: the first picture
    // is decoded meanwhile and drawn once the context is there. `opened` follows on the GUI
    // thread. Media type 0 is single media, any other a playlist.
    void load(const std::string& url, int mediaType, double startSeconds,
              std::function<void(const MediaFacts&)> opened);
    void play();
    void pause();
    void seekTo(double seconds);
    // Media seconds per wall second (0.5 to 2; others are clamped). It holds for the media
    // open and for every media loaded after it.
    void setRate(double rate);
    // Pictures off (the sound plays on, nothing is decoded or drawn) or back on from the next
    // keyframe. It holds for the media open and for every media loaded after it.
    void setVideoHidden(bool hidden);
    // The position and picture size as the engine has them now, on the GUI thread. A query
    // while one is on its way is dropped: the answer on its way serves both.
    void query(std::function<void(double position, const MediaFacts& facts)> answer);
    // Closes the media on the worker after what was handed over before, then runs `work`
    // there with the position and duration the media had; `closed` follows on the GUI
    // thread.
    void close(std::function<void(double position, double duration)> work,
               std::function<void()> closed);

    // Engine events (codes of the player API), on the GUI thread.
    std::function<void(int code, std::int64_t arg)> engineEvent;
    // A subtitle line of the media and how long it shows, on the GUI thread.
    std::function<void(const std::string& text, int durationMs)> subtitleShown;

    // Frames drawn so far (tests and the start-up measurement).
    int framesDrawn() const { return framesDrawn_; }
    std::function<void()> firstFrameDrawn;

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    // Runs `work` on the worker, then `then` with its result on the GUI thread while this
    // widget exists.
    template <typename Result>
    void onWorker(std::function<Result()> work, std::function<void(Result)> then);

    std::shared_ptr<EngineSession> session_;
    bool drawingReady_ = false;
    bool queryOnItsWay_ = false;
    int framesDrawn_ = 0;
};

}  // namespace vexa
