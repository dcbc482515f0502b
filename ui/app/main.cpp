// vexavideo: the phone client, in a phone-shaped window.
#include <QApplication>
#include <QStringList>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <variant>

#include "data/config.h"
#include "data/offline_answers.h"
#include "data/portal_configuration.h"
#include "engine/base/crash_guard.h"
#include "platform/log/log.h"
#include "platform/services/app_data_folder.h"
#include "social/microblog_config.h"
#include "ui/app/command_line.h"
#include "ui/app/qt_log_bridge.h"
#include "ui/app/vexa_video_app.h"
#include "ui/desktop/single_instance.h"
#include "ui/player/engine_surface_setup.h"
#include "ui/shell/scroll_area_accessibility.h"
#include "ui/widgets/choice_button.h"

// Sets up logging and the crash guard first, so messages from command-line parsing and config
// loading already go through the program's log. It answers --help or --version before any
// QApplication exists and stops with 1 on a config error. It hands a video to an already running
// instance when there is one, and otherwise builds the app and runs Qt's event loop.
int main(int argc, char** argv) {
    os_crash_guard_install();
    vexa::log::setProgramName("vexavideo");
    vexa::routeQtMessagesToLog();
    QCoreApplication::setApplicationName("vexavideo");
    QStringList arguments;
    // Converted with the local 8-bit encoding, with the program's name first, as readCommandLine
    // expects.
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    auto read = vexa::readCommandLine(arguments);
    if (auto* answer = std::get_if<vexa::CommandLineAnswer>(&read)) {
        (answer->status == 0 ? std::cout : std::cerr) << answer->text;
        return answer->status;
    }
    // Anything but an answer is a command line to run with; std::get would check that again
    // and throw from main.
    auto& [configPath, dataDir, options] = *std::get_if<vexa::CommandLine>(&read);
    // A ConfigError from any of the three config steps ends the program with status 1 before a
    // window or cache exists.
    try {
        const vexa::DataConfig config = vexa::DataConfig::loadFrom(configPath);
        vexa::configurePortal(config);
        // options refers into `read`, so these settings reach the VexaVideoApp built below.
        options.uploadAppStorePage = config.uploadAppStorePage;
        options.microblog = vexa::loadMicroblogConfig(configPath);
    } catch (const vexa::ConfigError& error) {
        vexa::log::error("", error.what());
        return 1;
    }
    // Example: a data folder of /tmp/v also puts the answer cache at /tmp/v/cache/answers; without
    // one, the cache takes AnswerCache's default folder.
    if (dataDir) {
        vexa::setAppDataFolder(*dataDir);
    }
    // What the screens have shown, for when the portal cannot be reached; read and written by
    // the request workers only.
    vexa::useAnswerCache(std::make_shared<vexa::AnswerCache>(
        dataDir ? std::filesystem::path(*dataDir) / "cache" / "answers"
                : vexa::AnswerCache::defaultFolder()));

    vexa::prepareEngineSurfaces();
    // Built only after the command line has been answered, so --help works without a display; Qt
    // takes its own options from argc/argv here.
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName("Vexa视频");
    QApplication::setApplicationVersion(VEXA_CLIENT_VERSION);
    QApplication::setDesktopFileName("vexavideo");
    vexa::installScrollAreaAccessibility();
    vexa::installChoiceButtonAccessibility();
    vexa::SingleInstance instance;
    // When handOver returns true, this process ends with status 0 without making the app.
    if (instance.handOver(options.playOnLaunch)) {
        return 0;
    }
    vexa::VexaVideoApp app(options);
    // Videos that later starts hand over reach the running app through openFromOutside.
    instance.opened = [&app](const std::string& video) { app.openFromOutside(video); };
    app.launch();
    // Returns the status that VexaVideoApp::quit passes to QApplication::exit.
    return QApplication::exec();
}
