#include "ui/player/engine_surface_setup.h"

#include <QByteArray>
#include <QSurfaceFormat>
#include <QtGlobal>
#include <string>

#include "platform/egl/gpu_driver_warm_up.h"
#include "platform/log/log.h"

namespace vexa {

void prepareEngineSurfaces() {
    // Streams go to Qt Multimedia's FFmpeg backend, unless the user chose another.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) {
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    }
    // The decoding threads make their own contexts, which EGL allows on any thread while
    // GLX shares one Xlib connection with the GUI thread and crashes doing so.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "xcb_egl");
    }
    // The engine's surface draws with OpenGL ES 2.0.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGLES);
    format.setVersion(2, 0);
    QSurfaceFormat::setDefaultFormat(format);
}

GpuDriverWarmUp::GpuDriverWarmUp()
    : thread_([this] {
          std::string error;
          if (!WarmUpGpuDriver(&error)) {
              // The window's own context will say what is wrong if it cannot be made either.
              log::debug("", "the GPU driver was not started ahead: " + error);
          }
          finished_.store(true);
      }) {}

GpuDriverWarmUp::~GpuDriverWarmUp() {
    thread_.join();
}

}  // namespace vexa
