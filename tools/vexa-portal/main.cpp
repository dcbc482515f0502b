// vexa-portal: the stand-in for the portal's services, on loopback.
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tools/common/help_version.h"
#include "tools/vexa-portal/client_config.h"
#include "tools/vexa-portal/media_generator.h"
#include "tools/vexa-portal/portal_server.h"

namespace {

constexpr const char kUsage[] =
    "usage: vexa-portal [--port N] [--media-dir DIR] [--ffmpeg PATH] [--write-config FILE] [--knob "
    "SPEC]...\n"
    "       vexa-portal --help | --version\n"
    "\n"
    "Serves every portal service on 127.0.0.1 under its own base address, with a demo catalogue.\n"
    "  --port N            port to listen on (default 0: any free port; the address is printed)\n"
    "  --media-dir DIR     serve media from DIR, making the missing files with ffmpeg first\n"
    "                      (default: vexa-portal/media in the user's cache folder)\n"
    "  --ffmpeg PATH       the ffmpeg program (default: ffmpeg from PATH)\n"
    "  --write-config FILE write the client configuration that points at this portal\n"
    "  --knob [PATH:]K=V[,K=V...]  shape answers under PATH (default: all) with latency=MS,\n"
    "                      status=CODE, rate=BYTES_PER_SECOND, cut=BYTES; POST/DELETE /_knobs at "
    "run time\n";

// The user's cache folder by the XDG base directory rules, with our folder in it; empty when
// the environment names none.
std::filesystem::path DefaultMediaDir() {
    // Only absolute paths count: a relative XDG_CACHE_HOME is ignored, as the XDG rules require,
    // and HOME/.cache is tried instead.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/') {
        return std::filesystem::path(cache) / "vexa-portal" / "media";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".cache" / "vexa-portal" / "media";
    }
    return {};
}

// Prints the message after the program name and returns 2, which main passes on as its exit
// status.
int Fail(const std::string& message) {
    std::cerr << "vexa-portal: " << message << "\n";
    return 2;
}

}  // namespace

// Parses options, makes the media, starts the server and then waits for SIGINT or SIGTERM; each
// step needs the one before it.
int main(int argc, char** argv) {
    if (answer_help_or_version(argc, argv, "vexa-portal", kUsage)) {
        return 0;
    }
    vexa::portal::PortalSettings settings;
    std::string config_file;
    std::string ffmpeg = "ffmpeg";
    std::vector<vexa::portal::KnobSetting> knobs;
    // Every option takes exactly one value, so options are read in pairs; repeating an option
    // overwrites its value, except --knob, where each one adds a setting.
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg != "--port" && arg != "--media-dir" && arg != "--ffmpeg" &&
            arg != "--write-config" && arg != "--knob") {
            return Fail("unknown option '" + arg + "'\n" + kUsage);
        }
        if (i + 1 >= args.size()) {
            return Fail(arg + " needs a value");
        }
        const std::string& value = args[++i];
        if (arg == "--port") {
            // from_chars must consume the whole value, so "80x" or an empty value is refused; 0
            // asks for any free port.
            auto [end, ec] =
                std::from_chars(value.data(), value.data() + value.size(), settings.port);
            if (ec != std::errc() || end != value.data() + value.size() || settings.port < 0 ||
                settings.port > 65535) {
                return Fail("--port needs a number from 0 to 65535, got '" + value + "'");
            }
        } else if (arg == "--media-dir") {
            settings.media_dir = value;
        } else if (arg == "--ffmpeg") {
            ffmpeg = value;
        } else if (arg == "--write-config") {
            config_file = value;
        } else {
            std::string error;
            std::optional<vexa::portal::KnobSetting> knob =
                vexa::portal::ParseKnobSetting(value, &error);
            if (!knob) {
                return Fail("--knob " + value + ": " + error);
            }
            knobs.push_back(*knob);
        }
    }

    // The default folder is looked up only when --media-dir was not given.
    if (settings.media_dir.empty()) {
        settings.media_dir = DefaultMediaDir();
        if (settings.media_dir.empty()) {
            return Fail(
                "no cache folder for the media (neither XDG_CACHE_HOME nor HOME is set): "
                "give --media-dir DIR");
        }
    }
    {
        std::string error;
        std::cerr << "vexa-portal: making missing media in " << settings.media_dir.string() << "\n";
        // The media is made before the server starts, so every file it serves exists from the
        // first request.
        if (!vexa::portal::GenerateMissingMedia(settings.media_dir, ffmpeg, &error)) {
            return Fail(error);
        }
    }

    // The server's threads inherit this mask, so the signals reach only the wait below.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // Blocked before the server is created, so every thread it starts inherits the mask and only
    // the sigwait below takes these signals.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // Ignoring SIGPIPE turns a write to a closed client connection into an error return instead of
    // ending the process.
    static_cast<void>(signal(SIGPIPE, SIG_IGN));  // a valid signal: it cannot fail

    vexa::portal::PortalServer server(settings);
    // Command-line knobs are set before Start, so the first answers are already shaped; Set fails
    // when the table is full or the path is too long.
    for (const vexa::portal::KnobSetting& knob : knobs) {
        if (!server.knobs().Set(knob)) {
            return Fail("--knob: too many knobs, or a path longer than " +
                        std::to_string(vexa::portal::KnobTable::kMaxPrefixBytes) + " bytes");
        }
    }
    std::string error;
    if (!server.Start(&error)) {
        return Fail(error);
    }
    // The config is written after Start, so it carries the address the server actually listens on.
    if (!config_file.empty() &&
        !vexa::portal::WriteClientConfig(config_file, server.BaseUrl(), server.upload_list_port(),
                                         &error)) {
        return Fail(error);
    }
    std::cout << "vexa-portal: serving on " << server.BaseUrl() << " (upload list also on port "
              << server.upload_list_port() << ")" << std::endl;
    int received = 0;
    // Blocks until SIGINT or SIGTERM arrives, then stops the server and exits with 0.
    sigwait(&stop_signals, &received);
    server.Stop();
    return 0;
}
