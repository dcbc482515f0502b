// What the process sets up so that the engine's picture can draw: before its QApplication
// exists, the GL integration and the default surface format; afterwards, the GPU driver
// started off the GUI thread.
#pragma once

#include <atomic>
#include <thread>

namespace vexa {

// Call before constructing the QApplication. Leaves choices the user made in the
// environment as they are.
void prepareEngineSurfaces();

// The GPU driver's one-time start (its loading, its compiler's first program), on a thread of
// its own from construction: the first OpenGL widget of the window then makes its context
// without paying it on the GUI thread. Waits for the thread when it goes.
class GpuDriverWarmUp {
public:
    GpuDriverWarmUp();
    ~GpuDriverWarmUp();
    GpuDriverWarmUp(const GpuDriverWarmUp&) = delete;
    GpuDriverWarmUp& operator=(const GpuDriverWarmUp&) = delete;

    // Whether the driver has started, successfully or not.
    bool finished() const { return finished_.load(); }

private:
    std::atomic<bool> finished_{false};
    std::thread thread_;  // last: it sets finished_
};

}  // namespace vexa
