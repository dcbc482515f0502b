/*
 * Creates an SDL window with two OpenGL ES 2.0 contexts in one share group. The drawing context is
 * left current on the creating thread. The upload context is made current on another thread by
 * CreateUploadContext and given up by ReleaseUploadContext. Present swaps the window's buffers,
 * and the destructor deletes both contexts before the window, then quits the video subsystem.
 */
#include "platform/sdl/sdl_window_provider.h"

std::unique_ptr<SdlWindowProvider> SdlWindowProvider::Create(const char* title, int width,
                                                             int height, std::string* error) {
    // Keeps SDL from installing its own signal handlers in the process.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = SDL_GetError();
        return nullptr;
    }
    // The provider owns whatever has been made so far, so each early return below frees it through
    // the destructor, which also balances the subsystem init.
    std::unique_ptr<SdlWindowProvider> provider(new SdlWindowProvider());
    // GL attributes apply to contexts created afterwards, so they are set before the window and
    // both contexts exist.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    provider->window_ =
        SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (provider->window_ == nullptr) {
        *error = SDL_GetError();
        return nullptr;
    }
    provider->drawing_ = SDL_GL_CreateContext(provider->window_);
    if (provider->drawing_ == nullptr) {
        *error = SDL_GetError();
        return nullptr;
    }
    // Made while the drawing context is current, so the two share textures and programs.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    provider->upload_ = SDL_GL_CreateContext(provider->window_);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    // SDL makes a newly created context current, so the drawing context is made current again
    // here; failing that counts as failure too.
    if (provider->upload_ == nullptr || !provider->MakeDrawingCurrent()) {
        *error = SDL_GetError();
        return nullptr;
    }
    // A swap interval of 1 ties Present to the display's refresh.
    SDL_GL_SetSwapInterval(1);
    return provider;
}

SdlWindowProvider::~SdlWindowProvider() {
    if (upload_ != nullptr) {
        SDL_GL_DeleteContext(upload_);
    }
    if (drawing_ != nullptr) {
        SDL_GL_DeleteContext(drawing_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindowProvider::MakeDrawingCurrent() {
    return SDL_GL_MakeCurrent(window_, drawing_) == 0;
}

void* SdlWindowProvider::CreateUploadContext() {
    // The shared context itself serves as the handle; null when it cannot be made current on this
    // thread.
    return SDL_GL_MakeCurrent(window_, upload_) == 0 ? upload_ : nullptr;
}

void SdlWindowProvider::ReleaseUploadContext(void* context) {
    // Detaches only when the calling thread holds that very context, so a null or foreign handle
    // leaves the current context alone.
    if (context != nullptr && SDL_GL_GetCurrentContext() == context) {
        SDL_GL_MakeCurrent(window_, nullptr);
    }
}

void SdlWindowProvider::DrawableSize(int* width, int* height) {
    SDL_GL_GetDrawableSize(window_, width, height);
}

void SdlWindowProvider::Present() {
    SDL_GL_SwapWindow(window_);
}
