#include "ui/player/engine_surface_setup.h"

#include <GLES2/gl2.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QtGlobal>
#include <memory>
#include <string>

#include "engine/surface/shader_program.h"
#include "platform/egl/egl_surfaceless_provider.h"
#include "platform/log/log.h"

namespace vexa {
namespace {

// Draws one quad with the picture's own program into the current context's framebuffer: the
// driver's compiler and code generator are made on the way, and every later program of the
// process finds them made. False when the program could not be built.
bool drawWithThePicturesProgram() {
    ShaderProgram program = shader_program_load("YUVPlanarShader");
    if (program.program == 0) {
        return false;
    }
    const unsigned char texel[4] = {0, 0, 0, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    static const GLfloat kQuad[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
    glUseProgram(program.program);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), kQuad);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), kQuad + 2);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glFinish();
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glDeleteTextures(1, &texture);
    shader_program_delete(&program);
    return glGetError() == GL_NO_ERROR;
}

}  // namespace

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

bool warmUpGpuDriver(std::string* error) {
    bool drawn = false;
    {
        std::unique_ptr<EglSurfacelessProvider> provider =
            EglSurfacelessProvider::Create(1, 1, error);
        if (!provider) {
            return false;
        }
        drawn = drawWithThePicturesProgram();
    }
    // The provider left nothing current on its way out; this thread's own EGL state goes too.
    eglReleaseThread();
    if (!drawn) {
        *error = "the driver could not build or draw with the picture's program";
    }
    return drawn;
}

GpuDriverWarmUp::GpuDriverWarmUp()
    : thread_([] {
          std::string error;
          if (!warmUpGpuDriver(&error)) {
              // The window's own context will say what is wrong if it cannot be made either.
              log::debug("", "the GPU driver was not started ahead: " + error);
          }
          // Qt sets its own OpenGL integration up (its display, on the driver now loaded) the
          // first time it is asked about OpenGL, which only the GUI thread may do: asked now,
          // on an event of its own, the first OpenGL widget finds it made.
          if (QCoreApplication* app = QCoreApplication::instance()) {
              QMetaObject::invokeMethod(
                  app, [] { QOpenGLContext::supportsThreadedOpenGL(); }, Qt::QueuedConnection);
          }
      }) {}

GpuDriverWarmUp::~GpuDriverWarmUp() {
    thread_.join();
}

}  // namespace vexa
