// The GPU contexts the video surface draws with: one that draws on the drawing thread and
// presents, and upload contexts in the same share group, one per decoding thread.
#pragma once

class GpuContextProvider {
public:
    virtual ~GpuContextProvider() = default;

    // Makes the drawing context current on the calling thread.
    virtual bool MakeDrawingCurrent() = 0;
    // A context sharing textures with the drawing one, made current on the calling thread;
    // null when none can be made.
    virtual void* CreateUploadContext() = 0;
    // Called on the thread the upload context is current on.
    virtual void ReleaseUploadContext(void* context) = 0;
    // The framebuffer drawing goes to (0: the window's own) and its size in pixels.
    virtual unsigned DrawFramebuffer() = 0;
    virtual void DrawableSize(int* width, int* height) = 0;
    // Shows what was drawn.
    virtual void Present() = 0;
};
