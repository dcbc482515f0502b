#include "platform/egl/gpu_driver_warm_up.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <memory>

#include "platform/egl/egl_surfaceless_provider.h"

namespace {

// What a picture is drawn with: a textured quad. The driver's first program builds its
// compiler and code generator, which every later program of the process then finds made.
const char* const kVertexShader =
    "attribute vec2 position;\n"
    "varying vec2 coordinate;\n"
    "void main() {\n"
    "    coordinate = position * 0.5 + 0.5;\n"
    "    gl_Position = vec4(position, 0.0, 1.0);\n"
    "}\n";
const char* const kFragmentShader =
    "precision mediump float;\n"
    "varying vec2 coordinate;\n"
    "uniform sampler2D picture;\n"
    "void main() {\n"
    "    gl_FragColor = texture2D(picture, coordinate);\n"
    "}\n";

GLuint compiled(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Draws one quad into the provider's framebuffer; false when the program could not be made.
bool drawOnce() {
    const GLuint vertex = compiled(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = compiled(GL_FRAGMENT_SHADER, kFragmentShader);
    if (vertex == 0 || fragment == 0) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        glDeleteProgram(program);
        return false;
    }
    const unsigned char texel[4] = {0, 0, 0, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    static const GLfloat kQuad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glUseProgram(program);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
    glEnableVertexAttribArray(0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glFinish();
    glDisableVertexAttribArray(0);
    glDeleteTextures(1, &texture);
    glDeleteProgram(program);
    return glGetError() == GL_NO_ERROR;
}

}  // namespace

bool WarmUpGpuDriver(std::string* error) {
    bool drawn = false;
    {
        std::unique_ptr<EglSurfacelessProvider> provider =
            EglSurfacelessProvider::Create(1, 1, error);
        if (!provider) {
            return false;
        }
        drawn = drawOnce();
    }
    // The provider made nothing current on its way out; this thread's own EGL state goes too.
    eglReleaseThread();
    if (!drawn) {
        *error = "the driver could not build or draw with an OpenGL ES 2.0 program";
    }
    return drawn;
}
