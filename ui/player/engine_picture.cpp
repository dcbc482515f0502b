#include "ui/player/engine_picture.h"

#include <QCoreApplication>

#include "engine/subtitle/subtitle_display.h"
#include "engine/surface/gl_view_controller.h"
#include "engine/surface/surface_delegate.h"
#include "platform/services/serial_worker.h"
#include "ui/player/widget_gpu_context.h"

namespace vexa {
namespace {

// Runs `work` on the GUI thread, whichever thread asks.
void onGuiThread(std::function<void()> work) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    }
}

}  // namespace

// What lives as long as the media is open, which may be longer than the widget: the surface,
// its contexts and the worker that drives it. Made and freed on the GUI thread.
struct EngineSession final : SurfaceDelegate, SubtitleTarget {
    EngineSession(QOpenGLWidget* widget, PlayerSettings settings, VPlaylistCatchManager* manager)
        : gpu(widget), surface(&gpu, withSubtitles(std::move(settings), this), manager) {
        surface.setNotifyDelegate(this);
    }

    static PlayerSettings withSubtitles(PlayerSettings settings, SubtitleTarget* target) {
        settings.subtitle_target = target;
        return settings;
    }

    // Engine threads: the line goes to the GUI thread, to the picture if it still exists.
    void showSubtitle(const std::string& text, int duration_ms) override {
        onGuiThread([weak = std::weak_ptr<EngineSession>(self), text, duration_ms] {
            if (auto session = weak.lock();
                session && session->picture && session->picture->subtitleShown) {
                session->picture->subtitleShown(text, duration_ms);
            }
        });
    }
    ~EngineSession() override { surface.setNotifyDelegate(nullptr); }

    // The video thread uploaded a picture that is due: the widget paints it at once, and
    // nothing is painted while no picture comes.
    void frameReady() override {
        onGuiThread([weak = std::weak_ptr<EngineSession>(self)] {
            if (auto session = weak.lock(); session && session->picture) {
                session->picture->update();
            }
        });
    }

    // Engine threads: the event goes to the GUI thread, to the picture if it still exists.
    void notify(int32_t code, int64_t arg) override {
        onGuiThread([weak = std::weak_ptr<EngineSession>(self), code, arg] {
            if (auto session = weak.lock();
                session && session->picture && session->picture->engineEvent) {
                session->picture->engineEvent(code, arg);
            }
        });
    }

    EnginePicture::MediaFacts facts() const {
        EnginePicture::MediaFacts facts;
        facts.duration = surface.getDuration();
        surface.videoSize(&facts.width, &facts.height);
        facts.sampleAspect = surface.sampleAspect();
        return facts;
    }

    WidgetGpuContext gpu;  // outlives the surface that draws with it
    GLViewController surface;
    QPointer<EnginePicture> picture;  // GUI thread
    std::weak_ptr<EngineSession> self;
    SerialWorker worker;  // last: its work uses the rest, and it ends first
};

EnginePicture::EnginePicture(PlayerSettings settings, VPlaylistCatchManager* manager,
                             QWidget* parent)
    : QOpenGLWidget(parent),
      session_(std::make_shared<EngineSession>(this, std::move(settings), manager)) {
    session_->self = session_;
    session_->picture = this;
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

EnginePicture::~EnginePicture() {
    // The last reference goes back to the GUI thread once the media is closed, so the worker
    // is never ended from its own thread.
    EngineSession* session = session_.get();
    // NOLINTNEXTLINE(bugprone-unhandled-exception-at-new): out of memory ends the app anyway
    auto* held = new std::shared_ptr<EngineSession>(std::move(session_));
    session->worker.post([session, held] {
        session->surface.CloseVideo();
        onGuiThread([held] { delete held; });
    });
}

void EnginePicture::initializeGL() {
    session_->gpu.prepare();
    drawingReady_ = session_->surface.loadView();
}

// Painted when a new picture is ready, and when the widget lost its pixels (shown, resized):
// then the picture on screen is drawn again.
void EnginePicture::paintGL() {
    if (!drawingReady_) {
        return;
    }
    if (!session_->surface.drawFrame()) {
        session_->surface.redrawFrame();
        return;
    }
    if (++framesDrawn_ == 1 && firstFrameDrawn) {
        firstFrameDrawn();
    }
}

template <typename Result>
void EnginePicture::onWorker(std::function<Result()> work, std::function<void(Result)> then) {
    session_->worker.post(
        [work = std::move(work), then = std::move(then), self = QPointer<EnginePicture>(this)] {
            Result result = work();
            onGuiThread([self, then, result] {
                if (self && then) {
                    then(result);
                }
            });
        });
}

void EnginePicture::load(const std::string& url, int mediaType, double startSeconds,
                         std::function<void(const MediaFacts&)> opened) {
    EngineSession* session = session_.get();
    onWorker<MediaFacts>(
        [session, url, mediaType, startSeconds] {
            const bool ok =
                session->surface.LoadVideo(url.c_str(), nullptr, mediaType, startSeconds);
            MediaFacts facts = session->facts();
            facts.opened = ok;
            return facts;
        },
        [opened = std::move(opened)](MediaFacts facts) {
            if (opened) {
                opened(facts);
            }
        });
}

void EnginePicture::play() {
    EngineSession* session = session_.get();
    session->worker.post([session] { session->surface.playVideo(); });
}

void EnginePicture::pause() {
    EngineSession* session = session_.get();
    session->worker.post([session] { session->surface.pauseVideo(); });
}

void EnginePicture::seekTo(double seconds) {
    EngineSession* session = session_.get();
    session->worker.post([session, seconds] { session->surface.seekTo(seconds); });
}

void EnginePicture::setRate(double rate) {
    EngineSession* session = session_.get();
    session->worker.post([session, rate] { session->surface.setPlaybackRate(rate); });
}

void EnginePicture::setVideoHidden(bool hidden) {
    // Paints follow the pictures that come, so none are asked for while hidden.
    EngineSession* session = session_.get();
    session->worker.post([session, hidden] { session->surface.setVideoHidden(hidden); });
}

void EnginePicture::query(std::function<void(double position, const MediaFacts& facts)> answer) {
    if (queryOnItsWay_) {
        return;
    }
    queryOnItsWay_ = true;
    EngineSession* session = session_.get();
    using Answer = std::pair<double, MediaFacts>;
    onWorker<Answer>(
        [session] {
            return Answer{session->surface.getCurrentPos(), session->facts()};
        },
        [this, answer = std::move(answer)](Answer result) {
            queryOnItsWay_ = false;
            if (answer) {
                answer(result.first, result.second);
            }
        });
}

void EnginePicture::close(std::function<void(double position, double duration)> work,
                          std::function<void()> closed) {
    EngineSession* session = session_.get();
    onWorker<bool>(
        [session, work = std::move(work)] {
            const double position = session->surface.getCurrentPos();
            const double duration = session->surface.getDuration();
            session->surface.CloseVideo();
            if (work) {
                work(position, duration);
            }
            return true;
        },
        [closed = std::move(closed)](bool) {
            if (closed) {
                closed();
            }
        });
}

}  // namespace vexa
