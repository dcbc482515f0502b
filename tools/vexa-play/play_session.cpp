#include "tools/vexa-play/play_session.h"

#include <SDL2/SDL.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <thread>

#include "engine/player/frame_md5.h"
#include "tools/vexa-play/png_writer.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kRefresh = std::chrono::microseconds(16667);
constexpr int64_t kStallLimitMs = 15000;
constexpr double kSeekStepSeconds = 10;

}  // namespace

int64_t PlaySession::ElapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 started_)
        .count();
}

void PlaySession::OnEvent(const EngineEvent& event, void* self) {
    static_cast<PlaySession*>(self)->Report(event.code, event.value);
}

void PlaySession::notify(int32_t code, int64_t value) {
    Report(code, value);
}

void PlaySession::Report(int32_t code, int64_t value) {
    if (options_.events) {
        std::lock_guard<std::mutex> hold(output_lock_);
        std::printf("event %" PRId32 " %" PRId64 " %" PRId64 "\n", code, value, ElapsedMs());
        std::fflush(stdout);
    }
    switch (code) {
        case EVENT_END_OF_MEDIA:
        case EVENT_OPEN_FAILED:
        case EVENT_UNSUPPORTED_FORMAT:
        case EVENT_PLAYBACK_FAILED: {
            int32_t none = 0;
            outcome_.compare_exchange_strong(none, code);
            break;
        }
        case EVENT_BUFFERING:
            if (value != buffering_level_.exchange(value)) {
                buffering_since_ms_.store(ElapsedMs());
            }
            break;
        case EVENT_SEEK_DONE:
            frames_before_seek_.store(frames_shown_.load());
            seeks_done_.fetch_add(1);
            break;
        default:
            break;
    }
}

void* PlaySession::initEGLOnThread(int pixel_format) {
    pixel_format_ = pixel_format;
    return surface_->initEGLOnThread(pixel_format);
}

void PlaySession::drawVideoFrame(const uint8_t* const planes[3], int width, int height,
                                 const int line_sizes[3], int h_divisor, int v_divisor,
                                 double frame_time) {
    if (options_.frame_md5) {
        const std::string md5 = frame_md5(pixel_format_, planes, width, height, line_sizes);
        std::lock_guard<std::mutex> hold(output_lock_);
        std::printf("%lld %s\n", std::llround(frame_time * 1000), md5.c_str());
        std::fflush(stdout);
    }
    surface_->drawVideoFrame(planes, width, height, line_sizes, h_divisor, v_divisor, frame_time);
    frames_shown_.fetch_add(1);
}

void PlaySession::ReleaseEGLOnThread(void* context) {
    surface_->ReleaseEGLOnThread(context);
}

bool PlaySession::HandleWindowEvents(PlayerCore* core) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) {
            return false;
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
                    player_pause(core);
                } else {
                    player_play(core);
                }
                break;
            case SDLK_LEFT:
                player_seek(core, std::max(0.0, player_position(core) - kSeekStepSeconds));
                break;
            case SDLK_RIGHT:
                player_seek(core, player_position(core) + kSeekStepSeconds);
                break;
            default:
                break;
        }
    }
    return true;
}

void PlaySession::CaptureOnce(PlayerCore* core) {
    if (captured_ || options_.capture_path.empty() ||
        (options_.seek_ms >= 0 && seeks_done_.load() == 0) ||
        frames_shown_.load() <= frames_before_seek_.load()) {
        return;
    }
    captured_ = true;
    const std::unique_ptr<CapturedImage> image = player_capture_frame(core);
    if (image == nullptr || !write_png(options_.capture_path, image->pixels.get(), image->width,
                                       image->height, image->stride)) {
        std::fprintf(stderr, "vexa-play: could not capture a frame into %s\n",
                     options_.capture_path.c_str());
    }
}

int PlaySession::Run(GpuContextProvider* provider, SDL_Window* window, AudioOutputFactory audio) {
    PlayerSettings settings;
    settings.unpaced = options_.fast;
    settings.video_threads = options_.threads;
    settings.audio_output = std::move(audio);
    GLViewController surface(provider, settings);
    surface_ = &surface;
    if (!surface.loadView()) {
        std::fprintf(stderr, "vexa-play: the drawing context cannot be used\n");
        return PLAY_EXIT_FAILED;
    }
    EventSink sink{OnEvent, this};
    PlayerCore* core =
        player_open(options_.url.c_str(), static_cast<double>(options_.start_ms) / 1000, nullptr,
                    this, &sink, nullptr, settings);
    if (core == nullptr) {
        std::fprintf(stderr, "vexa-play: cannot open %s: not found, not reachable or not media\n",
                     options_.url.c_str());
        return PLAY_EXIT_CANNOT_OPEN;
    }
    player_play(core);
    int result = PLAY_EXIT_DONE;
    auto next_refresh = std::chrono::steady_clock::now();
    for (;;) {
        if (window != nullptr && !HandleWindowEvents(core)) {
            break;
        }
        const bool drew = surface.drawFrame();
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
        const int64_t played_ms = std::llround(player_position(core) * 1000) - options_.start_ms;
        if (options_.seek_ms >= 0 && !seek_made_ && played_ms >= options_.seek_at_ms) {
            player_seek(core, static_cast<double>(options_.seek_ms) / 1000);
            seek_made_ = true;
        }
        CaptureOnce(core);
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
        if (options_.fast) {
            if (!drew) {
                std::this_thread::sleep_for(200us);
            }
            continue;
        }
        if (window == nullptr || !drew) {
            next_refresh += kRefresh;
            const auto now = std::chrono::steady_clock::now();
            if (next_refresh < now) {
                next_refresh = now;
            }
            std::this_thread::sleep_until(next_refresh);
        }
    }
    surface.CloseVideo();
    player_close(core);
    return result;
}
