/*
 * Sets up an OpenGL ES 2.0 context on EGL's surfaceless platform, with no window or pbuffer.
 * Create makes the display, config and drawing context, then a colour texture attached to a
 * framebuffer; each failure returns null with `error` set. The drawing thread renders into
 * DrawFramebuffer and calls Present, which finishes the work and counts it; ReadPixels returns the
 * result top row first. Upload contexts share objects with the drawing context, so textures made
 * on other threads can be drawn.
 */
#include "platform/egl/egl_surfaceless_provider.h"

#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>

namespace {

const EGLint kContextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};

}  // namespace

// eglGetPlatformDisplayEXT is an extension, so it is looked up by name and is null when the EGL
// library lacks it.
std::unique_ptr<EglSurfacelessProvider> EglSurfacelessProvider::Create(int width, int height,
                                                                       std::string* error) {
    auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_platform_display == nullptr) {
        *error = "EGL has no eglGetPlatformDisplayEXT";
        return nullptr;
    }
    std::unique_ptr<EglSurfacelessProvider> provider(new EglSurfacelessProvider());
    provider->width_ = width;
    provider->height_ = height;
    provider->display_ =
        get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // On each early return below, the unique_ptr destroys the half-built provider, and its
    // destructor releases whatever was already made.
    if (provider->display_ == EGL_NO_DISPLAY ||
        eglInitialize(provider->display_, nullptr, nullptr) != EGL_TRUE) {
        *error = "the surfaceless EGL platform is not available";
        return nullptr;
    }
    // A surface type of 0 asks for no surface kind, since none is ever created.
    const EGLint config_attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE,
                                        0, EGL_NONE};
    EGLint count = 0;
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE ||
        eglChooseConfig(provider->display_, config_attributes, &provider->config_, 1, &count) !=
            EGL_TRUE ||
        count < 1) {
        *error = "no EGL configuration for OpenGL ES 2.0";
        return nullptr;
    }
    provider->drawing_ =
        eglCreateContext(provider->display_, provider->config_, EGL_NO_CONTEXT, kContextAttributes);
    if (provider->drawing_ == EGL_NO_CONTEXT || !provider->MakeDrawingCurrent()) {
        *error = "could not create an OpenGL ES 2.0 context";
        return nullptr;
    }
    glGenTextures(1, &provider->colour_texture_);
    glBindTexture(GL_TEXTURE_2D, provider->colour_texture_);
    // Storage is allocated without data, so its contents are undefined until drawn. GL_NEAREST for
    // the min filter matters: the default min filter uses mipmaps, and without it this
    // single-level texture would be incomplete.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &provider->framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, provider->framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           provider->colour_texture_, 0);
    // The framebuffer stays bound on return.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        *error = "the off-screen framebuffer is incomplete";
        return nullptr;
    }
    return provider;
}

// GL objects are deleted only when the drawing context is current on this thread, because GL calls
// act on whatever context is current. Otherwise they go with the context. The thread's binding is
// dropped before the context is destroyed.
EglSurfacelessProvider::~EglSurfacelessProvider() {
    if (display_ == EGL_NO_DISPLAY) {
        return;
    }
    if (drawing_ != EGL_NO_CONTEXT && eglGetCurrentContext() == drawing_) {
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &colour_texture_);
    }
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (drawing_ != EGL_NO_CONTEXT) {
        eglDestroyContext(display_, drawing_);
    }
    // The display stays initialised: EGL hands the same one to every provider of the
    // process, and terminating it would unload the driver under the next provider.
}

bool EglSurfacelessProvider::MakeDrawingCurrent() {
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, drawing_) == EGL_TRUE;
}

void* EglSurfacelessProvider::CreateUploadContext() {
    // Passing drawing_ as the share context makes objects created here visible to the drawing
    // context. The new context is current on the calling thread, and the EGLContext is returned as
    // an opaque pointer.
    EGLContext context = eglCreateContext(display_, config_, drawing_, kContextAttributes);
    if (context == EGL_NO_CONTEXT) {
        return nullptr;
    }
    if (eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
        eglDestroyContext(display_, context);
        return nullptr;
    }
    return context;
}

void EglSurfacelessProvider::ReleaseUploadContext(void* context) {
    if (context == nullptr) {
        return;
    }
    // Unbinds only when the context is current on the calling thread.
    if (eglGetCurrentContext() == context) {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display_, static_cast<EGLContext>(context));
}

void EglSurfacelessProvider::DrawableSize(int* width, int* height) {
    *width = width_;
    *height = height_;
}

void EglSurfacelessProvider::Present() {
    // glFinish blocks until all drawing is done, so a later ReadPixels sees the whole frame.
    glFinish();
    ++presented_;
}

std::vector<uint8_t> EglSurfacelessProvider::ReadPixels() const {
    // The size is computed in size_t, so width × height × 4 cannot overflow int.
    std::vector<uint8_t> pixels(static_cast<size_t>(width_) * height_ * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Pack alignment 1 keeps each row at exactly width × 4 bytes, matching `row` below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL's rows start at the bottom.
    const size_t row = static_cast<size_t>(width_) * 4;
    std::vector<uint8_t> top_first(pixels.size());
    // Output row y comes from source row height − 1 − y; with height 3, row 0 is source row 2.
    for (int y = 0; y < height_; ++y) {
        std::memcpy(top_first.data() + static_cast<size_t>(y) * row,
                    pixels.data() + static_cast<size_t>(height_ - 1 - y) * row, row);
    }
    return top_first;
}
