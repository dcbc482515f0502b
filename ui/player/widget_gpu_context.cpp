/*
 * Gives the engine a drawing target and per-thread upload contexts on top of a QOpenGLWidget.
 * prepare, run on the GUI thread, records the widget's context as share_, watches for it being
 * destroyed and makes off-screen surfaces up to kUploadSurfaces. CreateUploadContext then takes a
 * free surface under lock_ and makes a context that shares with share_, and ReleaseUploadContext
 * destroys that context and puts the surface back. The drawing calls go straight to the widget and
 * answer false or zero once the QPointer has gone.
 */
#include "ui/player/widget_gpu_context.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

namespace vexa {

WidgetGpuContext::WidgetGpuContext(QOpenGLWidget* widget) : widget_(widget) {}

WidgetGpuContext::~WidgetGpuContext() {
    // Drops the destroyed-context handler, which captures this, so it cannot run after this object
    // is gone.
    QObject::disconnect(shareGoes_);
}

// May run again when the widget makes its context anew: the old connection is dropped before a new
// one is made, and surfaces already made are kept, so the loop only tops them up.
void WidgetGpuContext::prepare() {
    std::lock_guard<std::mutex> lock(lock_);
    share_ = widget_->context();
    // The widget goes (or makes its context anew) while a video thread may still be about
    // to make its upload context: from then on it gets none.
    QObject::disconnect(shareGoes_);
    if (share_ != nullptr) {
        shareGoes_ = QObject::connect(share_, &QOpenGLContext::aboutToBeDestroyed, [this] {
            std::lock_guard<std::mutex> hold(lock_);
            share_ = nullptr;
        });
    }
    // No share context means no surfaces. Each surface takes share_'s format so the upload
    // contexts made on it match.
    while (surfaces_.size() < kUploadSurfaces && share_ != nullptr) {
        auto surface = std::make_unique<QOffscreenSurface>();
        surface->setFormat(share_->format());
        surface->create();
        freeSurfaces_.push_back(surface.get());
        surfaces_.push_back(std::move(surface));
    }
}

bool WidgetGpuContext::MakeDrawingCurrent() {
    if (!widget_) {
        return false;
    }
    widget_->makeCurrent();
    return widget_->context() != nullptr && widget_->context()->isValid();
}

// Returns an opaque Upload pointer, or null when the widget's context is gone or every surface is
// taken; with kUploadSurfaces at 3, a fourth caller while three are held gets null.
void* WidgetGpuContext::CreateUploadContext() {
    auto upload = std::make_unique<Upload>();
    bool made = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (share_ == nullptr || freeSurfaces_.empty()) {
            return nullptr;
        }
        upload->surface = freeSurfaces_.back();
        freeSurfaces_.pop_back();
        upload->context = std::make_unique<QOpenGLContext>();
        upload->context->setFormat(share_->format());
        upload->context->setShareContext(share_);
        // Made while the context shared with cannot go.
        made = upload->context->create() && upload->context->makeCurrent(upload->surface);
    }
    // A failed context still holds a surface, so it goes back through the same release path.
    if (!made) {
        ReleaseUploadContext(upload.release());
        return nullptr;
    }
    return upload.release();
}

// Takes back ownership of the Upload and ignores null. The context is made not current if it is
// current on this thread, then destroyed, and only the surface returns to the free list, under
// lock_.
void WidgetGpuContext::ReleaseUploadContext(void* context) {
    std::unique_ptr<Upload> upload(static_cast<Upload*>(context));
    if (!upload) {
        return;
    }
    if (upload->context && QOpenGLContext::currentContext() == upload->context.get()) {
        upload->context->doneCurrent();
    }
    upload->context.reset();
    std::lock_guard<std::mutex> lock(lock_);
    freeSurfaces_.push_back(upload->surface);
}

unsigned WidgetGpuContext::DrawFramebuffer() {
    return widget_ ? widget_->defaultFramebufferObject() : 0;
}

// Size in device pixels, truncated: a 400x300 widget at ratio 1.5 gives 600x450.
void WidgetGpuContext::DrawableSize(int* width, int* height) {
    if (!widget_) {
        *width = *height = 0;
        return;
    }
    const qreal ratio = widget_->devicePixelRatioF();
    *width = static_cast<int>(widget_->width() * ratio);
    *height = static_cast<int>(widget_->height() * ratio);
}

}  // namespace vexa
