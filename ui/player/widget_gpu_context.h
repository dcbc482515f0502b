// The engine surface's GPU contexts inside a QOpenGLWidget: the widget's own context draws
// (on the GUI thread, inside paintGL), and each decoding thread gets an upload context in
// the same share group, current on an off-screen surface the GUI thread made beforehand
// (off-screen surfaces can only be made there).
#pragma once

#include <QOpenGLWidget>
#include <QPointer>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/media/gpu_context.h"

class QOffscreenSurface;
class QOpenGLContext;

namespace vexa {

class WidgetGpuContext final : public GpuContextProvider {
public:
    // Upload contexts that may be current at once: a player core's video thread, and the
    // next core's while a playlist moves on.
    static constexpr int kUploadSurfaces = 3;

    explicit WidgetGpuContext(QOpenGLWidget* widget);
    ~WidgetGpuContext() override;

    // GUI thread, from the widget's initializeGL: takes its context as the one to share with
    // and makes the off-screen surfaces.
    void prepare();

    bool MakeDrawingCurrent() override;
    void* CreateUploadContext() override;
    void ReleaseUploadContext(void* context) override;
    unsigned DrawFramebuffer() override;
    void DrawableSize(int* width, int* height) override;
    // QOpenGLWidget puts the frame on screen itself after paintGL.
    void Present() override {}

private:
    struct Upload {
        std::unique_ptr<QOpenGLContext> context;
        QOffscreenSurface* surface;
    };

    // GUI thread only. Once the widget has gone nothing draws: the media closes after it.
    const QPointer<QOpenGLWidget> widget_;
    std::mutex lock_;
    // Guarded by lock_; the widget's context, null once it is being destroyed. An upload
    // context is made under lock_, so the widget's context never goes while one is made.
    QOpenGLContext* share_ = nullptr;
    QMetaObject::Connection shareGoes_;                         // GUI thread
    std::vector<std::unique_ptr<QOffscreenSurface>> surfaces_;  // made and freed on the GUI thread
    std::vector<QOffscreenSurface*> freeSurfaces_;              // guarded by lock_
};

}  // namespace vexa
