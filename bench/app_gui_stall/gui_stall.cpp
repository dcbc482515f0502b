// How long the GUI thread goes without processing events during a user's session: launch,
// every tab, a detail page, a video played and closed, a microblog log-in and log-out through
// the stand-in, the window to the background and back. A thread of its own posts a stamp to
// the GUI thread every 2 ms; how late a stamp is handled is how long the thread was busy, which
// is how long a tap or a frame would have waited. Prints the longest wait of each step and of
// the whole session against one frame at 60 Hz (16 ms). Beside it, the most CPU time the GUI
// thread spent within one wait: on a shared machine a wait is stretched by other processes,
// its CPU time much less, and the two apart tell work from waiting.
//
//   vexa_bench_gui_stall MEDIA_DIR
#include <pthread.h>
#include <time.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/config.h"
#include "data/portal_configuration.h"
#include "platform/services/app_data_folder.h"
#include "social/microblog_config.h"
#include "social/vexa_plumo.h"
#include "store/setting.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/test_browser.h"
#include "tools/vexa-portal/client_config.h"
#include "tools/vexa-portal/media_generator.h"
#include "tools/vexa-portal/portal_server.h"
#include "ui/app/vexa_video_app.h"
#include "ui/player/engine_surface_setup.h"
#include "ui/player/player_presenter.h"
#include "ui/player/player_screen.h"
#include "ui/shell/phone_window.h"
#include "ui/shell/screen_services.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds of CPU time `clock` (a thread's) has counted.
double cpuMs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The longest waits of a stretch of the session.
struct Wait {
    double ms = 0;     // from a stamp's posting to its handling
    double cpuMs = 0;  // the GUI thread's CPU time between the two, the most of any stamp
};

// Stamps posted from a thread of its own; the GUI thread notes how late each one is handled.
class StallMeter {
public:
    // Made on the GUI thread.
    explicit StallMeter(QObject* receiver) : receiver_(receiver) {
        pthread_getcpuclockid(pthread_self(), &guiClock_);
        pinger_ = std::thread([this] { run(); });
    }
    ~StallMeter() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        pinger_.join();
    }
    // The longest waits since the last call. GUI thread.
    Wait takeLongest() { return std::exchange(longest_, Wait{}); }

private:
    void run() {
        std::unique_lock<std::mutex> hold(lock_);
        while (!wake_.wait_for(hold, std::chrono::milliseconds(2), [this] { return stopping_; })) {
            const Clock::time_point posted = Clock::now();
            const double postedCpu = cpuMs(guiClock_);
            QMetaObject::invokeMethod(
                receiver_,
                [this, posted, postedCpu] {
                    const double late =
                        std::chrono::duration<double, std::milli>(Clock::now() - posted).count();
                    longest_.ms = std::max(longest_.ms, late);
                    longest_.cpuMs = std::max(longest_.cpuMs, cpuMs(guiClock_) - postedCpu);
                },
                Qt::QueuedConnection);
        }
    }

    QObject* receiver_;
    clockid_t guiClock_{};  // set before the pinger starts, read-only afterwards
    Wait longest_;          // GUI thread only
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;  // guarded by lock_
    std::thread pinger_;
};

[[noreturn]] void fail(const std::string& what) {
    std::cerr << "bench: " << what << "\n";
    std::exit(1);
}

void waitFor(const std::string& what, const std::function<bool()>& done, int ms = 20000) {
    if (!QTest::qWaitFor(done, ms)) {
        fail("gave up waiting for " + what);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: vexa_bench_gui_stall MEDIA_DIR\n";
        return 2;
    }
    vexa::prepareEngineSurfaces();
    QApplication application(argc, argv);

    std::string error;
    if (!vexa::portal::GenerateMissingMedia(argv[1], "ffmpeg", &error)) {
        fail(error);
    }
    vexa::test::TempDir folder("vexa-gui-stall");
    vexa::portal::PortalSettings settings;
    settings.media_dir = argv[1];
    vexa::portal::PortalServer portal(settings);
    if (!portal.Start(&error) ||
        !vexa::portal::WriteClientConfig(folder.path() + "/config.json", portal.BaseUrl(),
                                         portal.upload_list_port(), &error)) {
        fail(error);
    }
    vexa::configurePortal(vexa::DataConfig::load(folder.path() + "/config.json"));
    vexa::setAppDataFolder(folder.path() + "/data");
    vexa::Setting::checkDatabaseVersion();

    vexa::test::TestBrowser browser;
    vexa::AppOptions options;
    options.reachability = vexa::NetworkStatus::ReachableViaWiFi;
    options.microblog = vexa::loadMicroblogConfig(folder.path() + "/config.json");
    options.openBrowser = browser.opener();
    options.quit = [](int) {};

    StallMeter meter(&application);
    struct Step {
        std::string name;
        Wait longest;
    };
    std::vector<Step> steps;
    const auto step = [&](const std::string& name) {
        steps.push_back({name, meter.takeLongest()});
    };
    meter.takeLongest();

    auto app = std::make_unique<vexa::VexaVideoApp>(std::move(options));
    app->launch();
    waitFor("the top list", [&] { return !app->playList().videoList().empty(); });
    QTest::qWait(500);
    step("launch to the top list");

    for (int tab = 0; tab <= vexa::VexaVideoApp::kMySpacePosition; ++tab) {
        app->window().selectTab(tab);
        QTest::qWait(700);
    }
    app->window().selectTab(vexa::VexaVideoApp::kTopListPosition);
    QTest::qWait(300);
    step("every tab");

    // The home channel's first video, as its row gives it.
    vexa::Video first;
    first.title = "视频 1";
    first.videoInfoUrl = portal.Url(vexa::portal::Service::kVideoSite, "/api/getVideoInfo.php") +
                         "?url=" + portal.RootUrl("/v/b/10001-1.html");
    app->screenServices().showDetail(first);
    QTest::qWait(1500);
    app->window().popScreen();
    QTest::qWait(300);
    step("a detail page");

    app->players().play(first);
    waitFor("the player", [&] { return app->players().presentedPlayer() != nullptr; });
    step("a video: tap to its screen");
    QTest::qWait(3000);
    step("a video: playing");
    app->players().presentedPlayer()->finish();
    waitFor("the player to close", [&] { return app->players().presentedPlayer() == nullptr; });
    QTest::qWait(500);
    step("a video: closing");

    app->microblogAccount().logIn();
    waitFor("the log-in page", [&] { return !browser.opened.empty(); });
    if (vexa::test::TestBrowser::AllowOn(browser.opened.back()) != 200) {
        fail("the stand-in did not allow the log-in");
    }
    waitFor("the log-in", [&] { return app->vexaplumo().isAuthValid(); });
    QTest::qWait(500);
    app->vexaplumo().logOut();
    waitFor("the log-out", [&] { return !app->vexaplumo().isAuthValid(); });
    QTest::qWait(500);
    step("log in and out");

    app->didEnterBackground();
    QTest::qWait(500);
    app->willEnterForeground();
    QTest::qWait(500);
    step("background and foreground");

    app.reset();
    QTest::qWait(200);
    Wait longest;
    std::printf("%-28s %12s %12s\n", "step", "longest ms", "busy CPU ms");
    for (const Step& s : steps) {
        std::printf("%-28s %12.1f %12.1f\n", s.name.c_str(), s.longest.ms, s.longest.cpuMs);
        longest.ms = std::max(longest.ms, s.longest.ms);
        longest.cpuMs = std::max(longest.cpuMs, s.longest.cpuMs);
    }
    std::printf("%-28s %12.1f %12.1f\n", "session", longest.ms, longest.cpuMs);
    std::printf("ratio to one frame (16 ms) %12.2f\n", longest.ms / 16.0);
    return 0;
}
