#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/egl/egl_surfaceless_provider.h"
#include "ui/player/engine_surface_setup.h"

namespace {

// The warm-up runs on a thread nobody waits on while the GUI thread makes the window's
// contexts: it must leave that thread with nothing current and the driver usable by every
// other thread of the process.
TEST(GpuDriverWarmUp, LeavesItsThreadWithNothingCurrentAndTheDriverServingOthers) {
    bool warmed = false;
    std::string error;
    EGLContext currentAfter = EGL_NO_CONTEXT;
    std::thread worker([&] {
        warmed = vexa::warmUpGpuDriver(&error);
        currentAfter = eglGetCurrentContext();
    });
    worker.join();
    ASSERT_TRUE(warmed) << error;
    EXPECT_EQ(currentAfter, EGL_NO_CONTEXT);

    // Once more, as a second app object in the process would: the driver started serves it.
    ASSERT_TRUE(vexa::warmUpGpuDriver(&error)) << error;

    auto provider = EglSurfacelessProvider::Create(2, 2, &error);
    ASSERT_NE(provider, nullptr) << error;
    glClearColor(1.0F, 0.0F, 0.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    provider->Present();
    const std::vector<uint8_t> pixels = provider->ReadPixels();
    ASSERT_EQ(pixels.size(), 16U);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(pixels[3], 255);
}

}  // namespace
