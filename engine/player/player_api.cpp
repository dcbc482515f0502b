/*
 * Thin function wrappers over one PlayerCore. Each one checks for a null core and converts seconds
 * to microseconds where needed. With no core, they answer a neutral value: 0, or 1.0 for rate and
 * aspect.
 */
#include "engine/player/player_api.h"

extern "C" {
#include <libavutil/avutil.h>
}

#include "engine/player/frame_capture.h"
#include "engine/player/player_core.h"

PlayerCore* player_open(const char* url, double start_seconds, const char* subtitle_path,
                        VideoTarget* target, EventSink* sink, ByteSource* source,
                        const PlayerSettings& settings) {
    // 12.5 seconds becomes 12500000 µs; 0 or less is passed as AV_NOPTS_VALUE.
    const int64_t start_us =
        start_seconds > 0 ? static_cast<int64_t>(start_seconds * 1e6) : AV_NOPTS_VALUE;
    return PlayerCore::Open(url, start_us, subtitle_path, sink, source, target, settings);
}

void player_play(PlayerCore* core) {
    // Toggles only when the state differs, so repeated calls change nothing.
    if (core != nullptr && core->paused()) {
        core->TogglePause();
    }
}

void player_pause(PlayerCore* core) {
    if (core != nullptr && !core->paused()) {
        core->TogglePause();
    }
}

void player_seek(PlayerCore* core, double seconds) {
    if (core != nullptr) {
        // The conversion truncates toward zero: 1.0000009 seconds becomes 1000000 µs.
        core->Seek(static_cast<int64_t>(seconds * 1e6));
    }
}

void player_set_rate(PlayerCore* core, double rate) {
    if (core != nullptr) {
        core->SetPlaybackRate(rate);
    }
}

void player_set_video_hidden(PlayerCore* core, bool hidden) {
    if (core != nullptr) {
        core->SetVideoHidden(hidden);
    }
}

double player_rate(PlayerCore* core) {
    return core != nullptr ? core->PlaybackRate() : 1.0;
}

double player_duration(PlayerCore* core) {
    return core != nullptr ? core->Duration() : 0;
}

double player_position(PlayerCore* core) {
    return core != nullptr ? core->Position() : 0;
}

int player_video_width(PlayerCore* core) {
    return core != nullptr ? core->VideoWidth() : 0;
}

int player_video_height(PlayerCore* core) {
    return core != nullptr ? core->VideoHeight() : 0;
}

double player_sample_aspect(PlayerCore* core) {
    return core != nullptr ? core->SampleAspect() : 1.0;
}

std::unique_ptr<CapturedImage> player_capture_frame(PlayerCore* core) {
    CapturedFrame565 frame;
    if (core == nullptr || !core->Capture(&frame)) {
        return nullptr;
    }
    auto image = std::make_unique<CapturedImage>();
    image->width = frame.width;
    image->height = frame.height;
    // Four bytes per pixel with no padding: 640 × 360 gives a stride of 2560 and a buffer of
    // 921600 bytes.
    image->stride = frame.width * 4;
    image->sample_aspect = core->SampleAspect();
    image->pixels = std::make_unique<uint8_t[]>(static_cast<size_t>(image->stride) * frame.height);
    // The 565 pixels are tight, so width × height of them fill the RGBA rows in order.
    rgb565_to_rgba(frame.pixels.data(), frame.width * frame.height, image->pixels.get());
    return image;
}

void player_close(PlayerCore* core) {
    PlayerCore::Close(core);
}
