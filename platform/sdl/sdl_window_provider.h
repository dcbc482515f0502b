// GPU contexts for a desktop window made with SDL2: the drawing context of the window and
// one upload context in its share group for the decoding thread.
#pragma once

#include <SDL2/SDL.h>

#include <memory>
#include <string>

#include "platform/media/gpu_context.h"

class SdlWindowProvider : public GpuContextProvider {
public:
    // Opens the window with an OpenGL ES 2.0 context current on the calling thread. Null
    // (with `error` set) when there is no display or no such context.
    static std::unique_ptr<SdlWindowProvider> Create(const char* title, int width, int height,
                                                     std::string* error);
    ~SdlWindowProvider() override;

    bool MakeDrawingCurrent() override;
    void* CreateUploadContext() override;
    void ReleaseUploadContext(void* context) override;
    unsigned DrawFramebuffer() override { return 0; }
    void DrawableSize(int* width, int* height) override;
    void Present() override;

    SDL_Window* window() const { return window_; }

private:
    SdlWindowProvider() = default;

    // Set up by Create; read-only afterwards.
    SDL_Window* window_ = nullptr;
    SDL_GLContext drawing_ = nullptr;
    SDL_GLContext upload_ = nullptr;  // current on at most one decoding thread at a time
};
