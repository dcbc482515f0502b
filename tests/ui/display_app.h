// What the tests of the player on a real display (Xvfb) share: the one QApplication of the
// test program, set up as the app's main() sets it up (GL ES 2.0 over EGL, Qt's FFmpeg media
// backend), and the app launched in process.
#pragma once

#include <QApplication>
#include <chrono>
#include <ctime>
#include <memory>

#include "app/upgrade_policy.h"
#include "ui/app/vexa_video_app.h"
#include "ui/player/engine_surface_setup.h"

namespace vexa::test {

inline QApplication& displayApplication() {
    static int argc = 1;
    static char name[] = "ui_player_tests";
    static char* argv[] = {name, nullptr};
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *existing;
    }
    prepareEngineSurfaces();
    return *new QApplication(argc, argv);
}

// The app launched on Wi-Fi without waiting for a keyring, its core already pointed at a
// portal (startAppAgainstPortal). The upgrade offer is declined for the week: these tests
// watch the player alone.
inline std::unique_ptr<VexaVideoApp> launchAppForPlayer() {
    AppOptions options;
    options.reachability = NetworkStatus::ReachableViaWiFi;
    options.keyringTimeout = std::chrono::milliseconds(0);
    auto app = std::make_unique<VexaVideoApp>(std::move(options));
    app->launch();
    recordUpgradeDeclined(static_cast<std::int64_t>(std::time(nullptr)));
    return app;
}

}  // namespace vexa::test
