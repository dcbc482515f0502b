// The GPU driver's one-time start in a process, off the thread that draws: on Mesa's
// software rasteriser its libraries' loading and relocation, LLVM's start and its first
// shader cost a tenth of a second or more, and a window's first OpenGL context pays them on
// the GUI thread unless they were paid before.
#pragma once

#include <string>

// Loads the driver through EGL, makes a context, compiles, links and draws with a small
// program, and lets go of everything it made but the loaded driver. False (with `error` set)
// when EGL or OpenGL ES 2.0 is not available. Any thread; leaves nothing current on it.
bool WarmUpGpuDriver(std::string* error);
