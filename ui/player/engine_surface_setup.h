// What the process sets up so that the engine's picture can draw: before its QApplication
// exists, the GL integration and the default surface format; afterwards, the GPU driver
// started off the GUI thread.
#pragma once

#include <string>
#include <thread>

namespace vexa {

// Call before constructing the QApplication. Leaves choices the user made in the
// environment as they are.
void prepareEngineSurfaces();

// The GPU driver's one-time start in the process, which a window's first OpenGL context pays
// on the GUI thread unless it was paid before: on Mesa's software rasteriser the loading and
// relocation of its libraries, LLVM's start and its first shader, a tenth of a second or
// more. Loads the driver through EGL, makes a context, builds the picture's program and draws
// with it once, and lets go of all it made but the loaded driver. False (with `error` set)
// when EGL or OpenGL ES 2.0 is not available. Any thread; leaves nothing current on it.
bool warmUpGpuDriver(std::string* error);

// The GPU driver's one-time start (its loading, its compiler's first program), on a thread of
// its own from construction: the first OpenGL widget of the window then makes its context
// without paying it on the GUI thread. Waits for the thread when it goes.
class GpuDriverWarmUp {
public:
    GpuDriverWarmUp();
    ~GpuDriverWarmUp();
    GpuDriverWarmUp(const GpuDriverWarmUp&) = delete;
    GpuDriverWarmUp& operator=(const GpuDriverWarmUp&) = delete;

private:
    std::thread thread_;
};

}  // namespace vexa
