// Numbered events the player reports, and the sink that can take all of them.
#pragma once

#include <cstdint>

struct EngineEvent {
    int32_t code = 0;
    int64_t value = 0;
};

struct EventSink {
    void (*callback)(const EngineEvent& event, void* user) = nullptr;
    void* user = nullptr;
};

enum EngineEventCode : int32_t {
    EVENT_PLAYING = 300,
    EVENT_CLOSED = 301,
    EVENT_PAUSED = 302,
    EVENT_ANCHOR = 303,
    EVENT_END_OF_MEDIA = 304,
    EVENT_OPEN_FAILED = 305,  // value: 0, or ETIMEDOUT when the open took longer than allowed
    EVENT_DURATION = 306,
    EVENT_BUFFERING = 308,
    EVENT_OPENING = 309,
    EVENT_SEEK_DONE = 310,
    EVENT_DOWNLOAD_PERCENT = 311,
    EVENT_UNSUPPORTED_FORMAT = 1001,
    EVENT_PLAYBACK_FAILED = 1002,
};
