// The receiver of the surface's notifications (the player screen).
#pragma once

#include <cstdint>

class SurfaceDelegate {
public:
    virtual ~SurfaceDelegate() = default;
    // Engine events, on engine threads; the receiver moves its reaction to its own thread.
    virtual void notify(int32_t code, int64_t arg) = 0;
    // A picture was uploaded and is due now: the drawing thread should call drawFrame. On
    // the video thread, which uploads nothing more until it is drawn.
    virtual void frameReady() {}
};
