#include "ui/player/engine_surface_setup.h"

#include <QSurfaceFormat>
#include <QByteArray>
#include <QtGlobal>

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

}  // namespace vexa
