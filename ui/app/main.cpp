// vexavideo: the phone client, in a phone-shaped window.
#include <QApplication>
#include <QStringList>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/launch_video.h"
#include "data/config.h"
#include "data/offline_answers.h"
#include "data/portal_configuration.h"
#include "engine/base/crash_guard.h"
#include "platform/log/log.h"
#include "platform/services/app_data_folder.h"
#include "social/microblog_config.h"
#include "ui/app/qt_log_bridge.h"
#include "ui/app/vexa_video_app.h"
#include "ui/desktop/single_instance.h"
#include "ui/player/engine_surface_setup.h"

namespace {

constexpr const char* kUsage =
    "usage: vexavideo [--config FILE] [--data-dir DIR] [--reachability wifi|cellular|none]\n"
    "                 [--play VIDEO | VIDEO]\n"
    "       vexavideo --help | --version\n"
    "\n"
    "The video client in a phone-shaped window. While it runs, a second start hands its VIDEO\n"
    "to it and ends.\n"
    "  --config FILE        the portal's addresses and keys (default: "
    "$XDG_CONFIG_HOME/vexavideo/config.json when it exists)\n"
    "  --data-dir DIR       where the database, downloads and settings live (default: "
    "$XDG_DATA_HOME/vexavideo),\n"
    "                       and the answers kept for offline use, under DIR/cache (default: "
    "$XDG_CACHE_HOME/vexavideo)\n"
    "  --reachability KIND  report the network as wifi, cellular or none instead of asking the "
    "machine (for testers)\n"
    "  --play VIDEO         open a video once launched: its id, its detail address or a link\n"
    "                       vexavideo://play/ID (also taken without --play)\n"
    "  --quit-when-listed   quit once the top list's first rows are drawn (for benchmarks)\n"
    "  --quit-when-playing  quit once a video's first picture is drawn (for benchmarks)\n";

int usageError(const std::string& message) {
    std::cerr << "vexavideo: " << message << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    os_crash_guard_install();
    vexa::log::setProgramName("vexavideo");
    vexa::routeQtMessagesToLog();
    std::optional<std::string> configPath;
    std::optional<std::string> dataDir;
    vexa::AppOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "vexavideo " << VEXA_CLIENT_VERSION << "\n";
            return 0;
        }
        if (arg == "--quit-when-listed") {
            options.quitWhenListed = true;
            continue;
        }
        if (arg == "--quit-when-playing") {
            options.quitWhenPlaying = true;
            continue;
        }
        // A link handed over by the desktop (Exec=vexavideo %U) comes without an option.
        const bool bareVideo = !arg.starts_with("-");
        if (bareVideo && !options.playOnLaunch.empty()) {
            return usageError("one video at a time, not also '" + arg + "'");
        }
        if (bareVideo) {
            std::string why;
            if (!vexa::parseLaunchVideo(arg, &why)) {
                return usageError(why);
            }
            options.playOnLaunch = arg;
            continue;
        }
        if (arg != "--config" && arg != "--data-dir" && arg != "--reachability" &&
            arg != "--play") {
            // Qt's own options (-platform, -style, …) pass through to QApplication.
            if (arg.starts_with("-") && !arg.starts_with("--")) {
                continue;
            }
            return usageError("unknown option '" + arg + "'");
        }
        if (i + 1 >= argc) {
            return usageError(arg + " needs a value");
        }
        const std::string value = argv[++i];
        if (arg == "--config") {
            configPath = value;
        } else if (arg == "--data-dir") {
            dataDir = value;
        } else if (arg == "--play") {
            std::string why;
            if (!vexa::parseLaunchVideo(value, &why)) {
                return usageError("--play: " + why);
            }
            options.playOnLaunch = value;
        } else if (value == "wifi") {
            options.reachability = vexa::NetworkStatus::ReachableViaWiFi;
        } else if (value == "cellular") {
            options.reachability = vexa::NetworkStatus::ReachableViaWWAN;
        } else if (value == "none") {
            options.reachability = vexa::NetworkStatus::NotReachable;
        } else {
            return usageError("--reachability takes wifi, cellular or none, not '" + value + "'");
        }
    }
    try {
        const vexa::DataConfig config = vexa::DataConfig::loadFrom(configPath);
        vexa::configurePortal(config);
        options.uploadAppStorePage = config.uploadAppStorePage;
        options.microblog = vexa::loadMicroblogConfig(configPath);
    } catch (const vexa::ConfigError& error) {
        vexa::log::error("", error.what());
        return 1;
    }
    if (dataDir) {
        vexa::setAppDataFolder(*dataDir);
    }
    // What the screens have shown, for when the portal cannot be reached; read and written by
    // the request workers only.
    vexa::useAnswerCache(std::make_shared<vexa::AnswerCache>(
        dataDir ? std::filesystem::path(*dataDir) / "cache" / "answers"
                : vexa::AnswerCache::defaultFolder()));

    vexa::prepareEngineSurfaces();
    QApplication application(argc, argv);
    QApplication::setApplicationName("vexavideo");
    QApplication::setApplicationDisplayName("Vexa视频");
    QApplication::setApplicationVersion(VEXA_CLIENT_VERSION);
    QApplication::setDesktopFileName("vexavideo");
    vexa::SingleInstance instance;
    if (instance.handOver(options.playOnLaunch)) {
        return 0;
    }
    vexa::VexaVideoApp app(options);
    instance.opened = [&app](const std::string& video) { app.openFromOutside(video); };
    app.launch();
    return QApplication::exec();
}
