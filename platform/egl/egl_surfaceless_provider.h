// GPU contexts without a display: EGL on Mesa's surfaceless platform, drawing into an
// off-screen framebuffer whose pixels can be read back. For tests and headless runs.
#pragma once

#include <EGL/egl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/gpu_context.h"

class EglSurfacelessProvider : public GpuContextProvider {
public:
    // Creates the drawing context and a `width` × `height` RGBA framebuffer, current on the
    // calling thread. Null (with `error` set) when EGL or OpenGL ES 2.0 is not available.
    static std::unique_ptr<EglSurfacelessProvider> Create(int width, int height,
                                                          std::string* error);
    ~EglSurfacelessProvider() override;

    bool MakeDrawingCurrent() override;
    void* CreateUploadContext() override;
    void ReleaseUploadContext(void* context) override;
    unsigned DrawFramebuffer() override { return framebuffer_; }
    void DrawableSize(int* width, int* height) override;
    void Present() override;

    // The framebuffer's pixels, RGBA, top row first. Drawing thread only.
    std::vector<uint8_t> ReadPixels() const;
    int presented_count() const { return presented_; }

private:
    EglSurfacelessProvider() = default;

    // Set up by Create; read-only afterwards.
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLConfig config_ = nullptr;
    EGLContext drawing_ = EGL_NO_CONTEXT;
    int width_ = 0;
    int height_ = 0;
    // Owned by the drawing thread.
    unsigned framebuffer_ = 0;
    unsigned colour_texture_ = 0;
    int presented_ = 0;
};
