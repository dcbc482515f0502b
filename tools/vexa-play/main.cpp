// vexa-play: plays one media URL or file through the engine, in a window or headless.
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "engine/base/crash_guard.h"
#include "platform/egl/egl_surfaceless_provider.h"
#include "platform/headless/capture_audio_output.h"
#include "platform/sdl/sdl_audio_output.h"
#include "platform/sdl/sdl_window_provider.h"
#include "tools/common/help_version.h"
#include "tools/common/stop_signals.h"
#include "tools/vexa-play/play_options.h"
#include "tools/vexa-play/play_session.h"

namespace {

constexpr int kHeadlessWidth = 320;
constexpr int kHeadlessHeight = 180;
// The window's size until the first picture gives it the video's.
constexpr int kWindowWidth = 960;
constexpr int kWindowHeight = 540;

// The session whose main loop a stop signal wakes, while it lives.
std::mutex g_session_lock;
PlaySession* g_session = nullptr;  // guarded by g_session_lock

void WakeSessionForStop(int) {
    std::lock_guard<std::mutex> hold(g_session_lock);
    if (g_session != nullptr) {
        g_session->WakeLoop();
    }
}

// Names the session for the stop signal's thread while it is in scope.
class SessionForStop {
public:
    explicit SessionForStop(PlaySession* session) {
        std::lock_guard<std::mutex> hold(g_session_lock);
        g_session = session;
    }
    ~SessionForStop() {
        std::lock_guard<std::mutex> hold(g_session_lock);
        g_session = nullptr;
    }
    SessionForStop(const SessionForStop&) = delete;
    SessionForStop& operator=(const SessionForStop&) = delete;
};

}  // namespace

int main(int argc, char** argv) {
    if (answer_help_or_version(argc, argv, "vexa-play", kPlayUsage)) {
        return PLAY_EXIT_DONE;
    }
    // The main loop ends the playback at the next refresh; an open still waiting on the
    // network ends with the process after the grace.
    install_stop_signals(WakeSessionForStop, std::chrono::milliseconds(800));
    os_crash_guard_install();
    PlayOptions options;
    std::string error;
    if (!parse_play_options(argc, argv, &options, &error)) {
        std::fprintf(stderr, "vexa-play: %s\n%s", error.c_str(), kPlayUsage);
        return PLAY_EXIT_USAGE;
    }
    PlaySession session(options);
    const SessionForStop stop_wakes(&session);
    // Without pacing no sound card could keep up, so the PCM goes to no device at all.
    const CaptureAudioOutput::Pace pace =
        options.fast ? CaptureAudioOutput::Pace::kFast : CaptureAudioOutput::Pace::kRealTime;
    AudioOutputFactory silent = [pace]() -> std::unique_ptr<AudioOutput> {
        return std::make_unique<CaptureAudioOutput>(pace, false);
    };
    if (options.no_draw) {
        return session.Run(nullptr, nullptr, silent);
    }
    if (options.headless) {
        auto provider = EglSurfacelessProvider::Create(kHeadlessWidth, kHeadlessHeight, &error);
        if (provider == nullptr) {
            std::fprintf(stderr, "vexa-play: no headless drawing: %s\n", error.c_str());
            return PLAY_EXIT_FAILED;
        }
        return session.Run(provider.get(), nullptr, silent);
    }
    int result = PLAY_EXIT_FAILED;
    {
        const bool sized = options.window_width > 0;
        auto window =
            SdlWindowProvider::Create("vexa-play", sized ? options.window_width : kWindowWidth,
                                      sized ? options.window_height : kWindowHeight, &error);
        if (window == nullptr) {
            std::fprintf(stderr, "vexa-play: no window (%s); try --headless\n", error.c_str());
        } else {
            result = session.Run(window.get(), window->window(),
                                 options.fast ? silent : SdlAudioOutput::Factory());
        }
    }
    SDL_Quit();
    return result;
}
