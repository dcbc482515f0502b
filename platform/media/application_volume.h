// The application's own volume, applied to what it plays as a software gain: the desktop has
// no per-application output volume that the app could set, as the phone's music player has.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/media/pcm_format.h"

// 0 … 1; any thread. Values outside are held to the range.
void setApplicationVolume(float volume);
float applicationVolume();
// The share of that volume the sound fades to (a sleep timer's last seconds); 1 otherwise.
void setVolumeFade(float share);
// What the output plays at: the application volume times its fade.
float outputVolume();

// Scales the packed samples in `data` by `gain` (0 … 1), in place. Integer samples are
// rounded towards zero, so a gain of 1 leaves them as they are and 0 gives silence.
void applyGain(const PcmFormat& format, uint8_t* data, size_t size, float gain);
