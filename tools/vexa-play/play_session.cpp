/*
 * Runs one playback: Run opens the media through MediaControl, then a main loop draws pictures,
 * handles window keys, makes the requested seek, capture and progress line, and picks the exit
 * status. Engine threads call notify, drawVideoFrame and showSubtitle; these print under
 * output_lock_, update atomics and ring the loop through WakeLoop. The loop reads the ring count
 * before looking at anything and hands it to WaitForWork, so a ring arriving in between ends the
 * wait instead of being lost. With a window a ring is also an SDL event, since the loop then
 * sleeps inside SDL.
 */
#include "tools/vexa-play/play_session.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "engine/player/frame_md5.h"
#include "engine/subtitle/subtitle_loader.h"
#include "tools/common/open_failure.h"
#include "tools/common/stop_signals.h"
#include "tools/vexa-play/media_kind.h"
#include "tools/vexa-play/png_writer.h"

namespace {

// How long buffering may stay below 100% at one unchanged level before the run ends as stalled.
constexpr int64_t kStallLimitMs = 15000;
constexpr double kSeekStepSeconds = 10;

}  // namespace

int64_t PlaySession::ElapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 started_)
        .count();
}

void PlaySession::notify(int32_t code, int64_t value) {
    if (options_.events) {
        std::lock_guard<std::mutex> hold(output_lock_);
        std::printf("event %" PRId32 " %" PRId64 " %" PRId64 "\n", code, value, ElapsedMs());
        std::fflush(stdout);
    }
    switch (code) {
        // An open failure whose value is ETIMEDOUT is remembered so Run can blame the server's
        // slowness, then it is handled like the other final events.
        case EVENT_OPEN_FAILED:
            if (value == ETIMEDOUT) {
                open_timed_out_.store(true);
            }
            [[fallthrough]];
        case EVENT_END_OF_MEDIA:
        case EVENT_UNSUPPORTED_FORMAT:
        case EVENT_PLAYBACK_FAILED: {
            // Only the first final event is kept: the exchange succeeds only while outcome_ is
            // still 0, so a later end of media cannot replace an earlier failure.
            int32_t none = 0;
            outcome_.compare_exchange_strong(none, code);
            break;
        }
        case EVENT_BUFFERING:
            // The stall clock restarts only when the level changes: 40% at 3000 ms, repeated at
            // 9000 ms, still counts from 3000 and stalls after 18000 ms.
            if (value != buffering_level_.exchange(value)) {
                buffering_since_ms_.store(ElapsedMs());
            }
            break;
        case EVENT_SEEK_DONE:
            // Snapshot of frames shown when the seek completed; CaptureOnce waits for a frame
            // beyond it, so the capture shows the sought position.
            frames_before_seek_.store(frames_shown_.load());
            seeks_done_.fetch_add(1);
            break;
        default:
            break;
    }
    WakeLoop();
}

void PlaySession::WakeLoop() {
    {
        std::lock_guard<std::mutex> hold(loop_lock_);
        ++loop_rings_;
        loop_wake_.notify_one();
    }
    if (const uint32_t type = wake_event_.load(); type != 0) {
        SDL_Event event{};
        event.type = type;
        SDL_PushEvent(&event);
    }
}

uint64_t PlaySession::LoopRings() {
    std::lock_guard<std::mutex> hold(loop_lock_);
    return loop_rings_;
}

// Per-picture wakes are needed while the loop must draw each picture, when unpaced (its waits then
// have no playback-time deadline), or while a capture still waits for its frame.
bool PlaySession::FramesWakeLoop() const {
    const bool capture_pending = !options_.capture_path.empty() && !captured_;
    return surface_ != nullptr || options_.fast || capture_pending;
}

// The loop sleeps until something happens (an event, a picture to draw or to capture, a stop
// signal, with a window its events) or until the next thing it looks at by the clock is due: the
// progress line, a stalled stream, and at real pace the playback times of the seek and of
// the limit, which come sooner at a higher speed (unpaced, every picture wakes it instead).
void PlaySession::WaitForWork(uint64_t seen, int64_t played_ms) {
    // INT64_MAX means no deadline; the wait then lasts until a ring.
    int64_t wait_ms = INT64_MAX;
    const int64_t now_ms = ElapsedMs();
    if (options_.progress) {
        // Due one second after the last line; with progress_shown_ms_ still -1 this is negative
        // and the floor below makes it 1 ms.
        wait_ms = std::min(wait_ms, progress_shown_ms_ + 1000 - now_ms);
    }
    if (buffering_level_.load() < 100) {
        // The +1 puts the wake just past the limit, where Run's strict "> kStallLimitMs" test
        // holds.
        wait_ms = std::min(wait_ms, buffering_since_ms_.load() + kStallLimitMs + 1 - now_ms);
    }
    if (!options_.fast) {
        int64_t media_ms = INT64_MAX;
        if (options_.seek_ms >= 0 && !seek_made_) {
            media_ms = std::min(media_ms, options_.seek_at_ms - played_ms);
        }
        if (options_.duration_limit_ms >= 0) {
            media_ms = std::min(media_ms, options_.duration_limit_ms - played_ms);
        }
        if (media_ms != INT64_MAX) {
            // Media time becomes wall time by dividing by the speed: a seek at 10000 ms with 4000
            // played at speed 2 gives 6000 media ms and a 3000 ms wait.
            wait_ms = std::min(
                wait_ms, static_cast<int64_t>(static_cast<double>(media_ms) / options_.speed));
        }
    }
    // A deadline already passed becomes a 1 ms wait, never zero or negative.
    wait_ms = std::max<int64_t>(1, wait_ms);
    // Published before sleeping, so the video thread knows whether to ring for each picture during
    // this wait.
    frames_wake_loop_.store(FramesWakeLoop());
    std::unique_lock<std::mutex> hold(loop_lock_);
    const auto woken = [&] { return loop_rings_ != seen; };
    if (wake_event_.load() != 0) {
        if (woken()) {
            return;
        }
        hold.unlock();
        // A wake after the look above is an SDL event by then, which ends this wait.
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<int64_t>(wait_ms, INT_MAX)));
        return;
    }
    if (wait_ms == INT64_MAX) {
        loop_wake_.wait(hold, woken);
    } else {
        loop_wake_.wait_for(hold, std::chrono::milliseconds(wait_ms), woken);
    }
}

void* PlaySession::initEGLOnThread(int pixel_format) {
    // Kept for frame_md5, which needs the pixel format of the planes drawn later.
    pixel_format_ = pixel_format;
    return surface_ != nullptr ? surface_->initEGLOnThread(pixel_format) : nullptr;
}

void PlaySession::drawVideoFrame(const uint8_t* const planes[3], int width, int height,
                                 const int line_sizes[3], int h_divisor, int v_divisor,
                                 double frame_time) {
    // Recorded for FitWindowToVideo, which runs on the main thread.
    video_width_.store(width);
    video_height_.store(height);
    if (options_.frame_md5) {
        const std::string md5 = frame_md5(pixel_format_, planes, width, height, line_sizes);
        std::lock_guard<std::mutex> hold(output_lock_);
        // The frame time in seconds is printed as rounded milliseconds: 0.0417 gives 42.
        std::printf("%lld %s\n", std::llround(frame_time * 1000), md5.c_str());
        std::fflush(stdout);
    }
    if (surface_ != nullptr) {
        surface_->drawVideoFrame(planes, width, height, line_sizes, h_divisor, v_divisor,
                                 frame_time);
    }
    frames_shown_.fetch_add(1);
    if (frames_wake_loop_.load()) {
        WakeLoop();
    }
}

void PlaySession::ReleaseEGLOnThread(void* context) {
    if (surface_ != nullptr) {
        surface_->ReleaseEGLOnThread(context);
    }
}

void PlaySession::showSubtitle(const std::string& text, int duration_ms) {
    if (!options_.events) {
        return;
    }
    // Each subtitle becomes one output line: a line break becomes a literal backslash and n, and
    // carriage returns are dropped, so "a\r\nb" prints as a\nb.
    std::string one_line;
    for (char c : text) {
        if (c == '\n') {
            one_line += "\\n";
        } else if (c != '\r') {
            one_line += c;
        }
    }
    std::lock_guard<std::mutex> hold(output_lock_);
    // The time printed is the run's elapsed wall time, not the media position.
    std::printf("subtitle %" PRId64 " %d %s\n", ElapsedMs(), duration_ms, one_line.c_str());
    std::fflush(stdout);
}

bool PlaySession::HandleWindowEvents(MediaControl& control) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) {
            return false;
        }
        if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                              event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
            // Tells Run to redraw the last picture when no new one gets drawn.
            repaint_ = true;
        }
        if (event.type != SDL_KEYDOWN) {
            continue;
        }
        switch (event.key.keysym.sym) {
            case SDLK_q:
            case SDLK_ESCAPE:
                return false;
            case SDLK_SPACE:
                paused_ = !paused_;
                if (paused_) {
                    control.pauseVideo();
                } else {
                    control.playVideo();
                }
                break;
            case SDLK_LEFT:
                // Stepping back is clamped at zero: at 4 s, left seeks to 0. Stepping forward is
                // not clamped here.
                control.seekTo(std::max(0.0, control.getCurrentPos() - kSeekStepSeconds));
                break;
            case SDLK_RIGHT:
                control.seekTo(control.getCurrentPos() + kSeekStepSeconds);
                break;
            default:
                break;
        }
    }
    return true;
}

// As players do, the window takes the size of the video once its first picture is known, made
// smaller to fit the screen when need be; drawing more pixels than the picture has only costs.
void PlaySession::FitWindowToVideo(SDL_Window* window) {
    const int width = video_width_.load();
    const int height = video_height_.load();
    // Acts once, and only after a picture has given a size; Run presets window_fitted_ when --size
    // was given, so the asked size stays.
    if (window_fitted_ || width <= 0 || height <= 0) {
        return;
    }
    window_fitted_ = true;
    SDL_Rect bounds{};
    double scale = 1;
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &bounds) == 0 &&
        bounds.w > 0 && bounds.h > 0) {
        // The scale never exceeds 1, so small videos keep their size; a 3840x2160 video on
        // 1920x1050 usable bounds gets 1050/2160, about 0.486, roughly 1866x1050. Without usable
        // bounds the video's own size is used.
        scale = std::min(
            {1.0, static_cast<double>(bounds.w) / width, static_cast<double>(bounds.h) / height});
    }
    SDL_SetWindowSize(window, std::max(1, static_cast<int>(width * scale)),
                      std::max(1, static_cast<int>(height * scale)));
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void PlaySession::CaptureOnce(MediaControl& control) {
    // Waits for any requested seek to complete and a picture to follow it; with no seek,
    // frames_before_seek_ stays 0, so the first picture counts.
    if (captured_ || options_.capture_path.empty() ||
        (options_.seek_ms >= 0 && seeks_done_.load() == 0) ||
        frames_shown_.load() <= frames_before_seek_.load()) {
        return;
    }
    // Set before capturing, so a failed capture or write is reported once and not retried on every
    // loop.
    captured_ = true;
    const std::unique_ptr<CapturedImage> image = control.captureImage();
    if (image == nullptr || !write_png(options_.capture_path, image->pixels.get(), image->width,
                                       image->height, image->stride)) {
        std::fprintf(stderr, "vexa-play: could not capture a frame into %s\n",
                     options_.capture_path.c_str());
    }
}

namespace {

std::string ClockText(double seconds) {
    // Negative times show as 00:00, and minutes do not roll into hours: 3725.9 s shows 62:05.
    const auto whole = static_cast<long long>(std::max(0.0, seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

// On a terminal one line is rewritten in place; into a file or pipe, a line a second.
void PlaySession::ShowProgress(const MediaControl& control, bool last) {
    if (!options_.progress) {
        return;
    }
    const int64_t now_ms = ElapsedMs();
    // At most one line a second, except the last line, which is always written.
    if (!last && progress_shown_ms_ >= 0 && now_ms - progress_shown_ms_ < 1000) {
        return;
    }
    progress_shown_ms_ = now_ms;
    const double position = control.getCurrentPos();
    const double duration = control.getDuration();
    std::string line = "vexa-play: " + ClockText(position);
    if (duration > 0) {
        line += " / " + ClockText(duration) + "  " +
                std::to_string(std::lround(std::min(100.0, 100.0 * position / duration))) + "%";
    }
    if (paused_) {
        line += "  paused";
    }
    const int64_t buffering = buffering_level_.load();
    if (buffering < 100) {
        line += "  buffering " + std::to_string(buffering) + "%";
    }
    const bool terminal = isatty(STDERR_FILENO) != 0;
    std::lock_guard<std::mutex> lock(output_lock_);
    // On a terminal "\r" returns to the start of the line and padding to 60 columns covers a
    // longer previous line; there only the last line ends with a newline.
    std::fprintf(stderr, terminal ? "\r%-60s%s" : "%s%s\n", line.c_str(),
                 terminal && last ? "\n" : "");
    std::fflush(stderr);
}

namespace {

// Why a subtitle file will not be shown, or null when it will.
const char* SubtitleProblem(const std::string& path) {
    // The file is loaded here only to learn whether it can be shown; the track is discarded.
    SubtitleTrack track;
    switch (LoadSubtitleFile(path, &track)) {
        case SubtitleLoadStatus::kOk:
            return nullptr;
        case SubtitleLoadStatus::kUnreadable:
            return "it cannot be read";
        case SubtitleLoadStatus::kNoText:
            return "it holds no text";
        case SubtitleLoadStatus::kTooLarge:
            return "it is too large";
        case SubtitleLoadStatus::kUnknown:
            return "it is in no known subtitle format";
        case SubtitleLoadStatus::kUnsupported:
            return "its format is not one that plays (SubRip, SubViewer, SSA and ASS do)";
    }
    // Reached only for a status the switch does not list.
    return "it cannot be read";
}

}  // namespace

int PlaySession::Run(GpuContextProvider* provider, SDL_Window* window, AudioOutputFactory audio) {
    PlayerSettings settings;
    settings.unpaced = options_.fast;
    settings.video_threads = options_.threads;
    settings.video_hidden = options_.hidden;
    settings.open_timeout_ms =
        static_cast<int>(std::min<int64_t>(options_.open_timeout_ms, INT_MAX));
    settings.audio_output = std::move(audio);
    std::optional<GLViewController> surface;
    if (provider != nullptr) {
        surface.emplace(provider, settings);
        // Set before the media opens, so the video thread's first initEGLOnThread and
        // drawVideoFrame already reach the surface.
        surface_ = &*surface;
        if (!surface->loadView()) {
            std::fprintf(stderr, "vexa-play: the drawing context cannot be used\n");
            return PLAY_EXIT_FAILED;
        }
    }
    if (options_.events) {
        // Subtitle lines are printed only with --events, so otherwise no subtitle target is given.
        settings.subtitle_target = this;
    }
    const char* subtitle_file = nullptr;
    if (!options_.subtitle_path.empty()) {
        // A subtitle file that cannot be shown is worth a word, not the playback.
        if (const char* problem = SubtitleProblem(options_.subtitle_path)) {
            std::fprintf(stderr, "vexa-play: no subtitles from %s: %s\n",
                         options_.subtitle_path.c_str(), problem);
        } else {
            subtitle_file = options_.subtitle_path.c_str();
        }
    }
    const bool remote = options_.url.find("://") != std::string::npos;
    std::string cache_dir = options_.cache_dir;
    if (cache_dir.empty() && remote) {
        cache_dir = default_cache_dir(options_.url);
    }
    // Without the network a remote address can only be played from the cache, whatever its
    // name looks like.
    const bool playlist = (looks_like_playlist(options_.url) || (remote && options_.no_network)) &&
                          !is_local_hls_folder(options_.url);
    MediaControl control(this, settings, nullptr, cache_dir);
    control.setNoNetwork(options_.no_network);
    control.setEveryEvent(true);
    control.setPlaybackRate(options_.speed);
    // The start is passed in seconds: --start 1500 gives 1.5.
    if (!control.LoadVideo(options_.url.c_str(), subtitle_file, playlist ? 1 : 0,
                           static_cast<double>(options_.start_ms) / 1000)) {
        std::string cause;
        if (remote && options_.no_network) {
            cause = "no playlist for it is cached" +
                    (options_.cache_dir.empty() ? std::string() : " in " + options_.cache_dir);
        } else if (open_timed_out_.load()) {
            cause = "the server did not get to the media within " +
                    std::to_string(options_.open_timeout_ms) + " ms";
        } else {
            cause = describe_open_failure(options_.url, playlist ? "a playlist" : "media");
        }
        std::fprintf(stderr, "vexa-play: cannot open %s: %s\n", options_.url.c_str(),
                     cause.c_str());
        return PLAY_EXIT_CANNOT_OPEN;
    }
    // A --size from the command line is kept, so the window is not fitted to the video.
    window_fitted_ = options_.window_width > 0;
    const uint32_t wake_event = window != nullptr ? SDL_RegisterEvents(1) : 0;
    // (Uint32)-1 means SDL has no event type left; wake_event_ then stays 0, and waits use the
    // condition variable.
    if (wake_event != static_cast<uint32_t>(-1)) {
        wake_event_.store(wake_event);
    }
    int result = PLAY_EXIT_DONE;
    for (;;) {
        // Read before anything is looked at: what happens after this ends the wait below.
        const uint64_t seen = LoopRings();
        if (stop_signal_received() != 0) {
            // The exit status is 128 plus the signal number, so a SIGINT, signal 2, gives 130.
            result = 128 + stop_signal_received();
            break;
        }
        if (window != nullptr && !HandleWindowEvents(control)) {
            break;
        }
        if (window != nullptr) {
            FitWindowToVideo(window);
        }
        // A newly uploaded picture is drawn first; only when there is none does a repaint request
        // redraw the last one.
        bool drew = surface && surface->drawFrame();
        if (surface && !drew && repaint_) {
            drew = surface->redrawFrame();
        }
        repaint_ = false;
        const int32_t outcome = outcome_.load();
        if (outcome == EVENT_UNSUPPORTED_FORMAT) {
            std::fprintf(stderr, "vexa-play: the video's pixel format is not supported\n");
            result = PLAY_EXIT_UNSUPPORTED;
            break;
        }
        if (outcome == EVENT_PLAYBACK_FAILED) {
            std::fprintf(stderr, "vexa-play: playback failed\n");
            result = PLAY_EXIT_FAILED;
            break;
        }
        if (outcome == EVENT_END_OF_MEDIA) {
            break;
        }
        // Measured from the start position: started at 60000 ms and now at 65.2 s gives 5200, so
        // --seek's AT_MS and --duration-limit count playback, not media position.
        const int64_t played_ms = std::llround(control.getCurrentPos() * 1000) - options_.start_ms;
        if (options_.seek_ms >= 0 && !seek_made_ && played_ms >= options_.seek_at_ms) {
            control.seekTo(static_cast<double>(options_.seek_ms) / 1000);
            seek_made_ = true;
        }
        CaptureOnce(control);
        ShowProgress(control, false);
        // With a seek requested, the limit also waits for that seek to complete, so a short limit
        // cannot end the run before it.
        if (options_.duration_limit_ms >= 0 && played_ms >= options_.duration_limit_ms &&
            (options_.seek_ms < 0 || seeks_done_.load() > 0)) {
            break;
        }
        if (buffering_level_.load() < 100 &&
            ElapsedMs() - buffering_since_ms_.load() > kStallLimitMs) {
            std::fprintf(stderr, "vexa-play: the stream stopped arriving\n");
            result = PLAY_EXIT_STALLED;
            break;
        }
        // After drawing, the loop comes round again at once, since another picture may be ready;
        // it sleeps only when nothing was drawn.
        if (!drew) {
            WaitForWork(seen, played_ms);
        }
    }
    // Cleared first so callbacks during shutdown push no more SDL events.
    wake_event_.store(0);
    ShowProgress(control, true);
    if (surface) {
        surface->CloseVideo();
    }
    control.CloseVideo();
    return result;
}
