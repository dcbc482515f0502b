/*
 * Holds two process-wide factors, a volume and a fade share, each clamped to 0..1 and stored
 * atomically so any thread may read or set them. outputVolume is their product. applyGain scales
 * PCM samples in place by a gain the caller passes.
 */
#include "platform/media/application_volume.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

std::atomic<float> volume{1.0f};
std::atomic<float> fade{1.0f};

// memcpy allows unaligned buffers. Wide is double for 32-bit and double samples to keep precision,
// and the cast back truncates toward zero: int16 1001 × 0.5 gives 500. Trailing bytes that do not
// fill a whole sample are left as they are.
template <typename Sample, typename Wide>
void scale(uint8_t* data, size_t size, float gain) {
    const size_t count = size / sizeof(Sample);
    for (size_t i = 0; i < count; ++i) {
        Sample sample;
        std::memcpy(&sample, data + i * sizeof(Sample), sizeof(Sample));
        sample = static_cast<Sample>(static_cast<Wide>(sample) * gain);
        std::memcpy(data + i * sizeof(Sample), &sample, sizeof(Sample));
    }
}

}  // namespace

void setApplicationVolume(float value) {
    volume.store(std::clamp(value, 0.0f, 1.0f));
}

float applicationVolume() {
    return volume.load();
}

void setVolumeFade(float share) {
    fade.store(std::clamp(share, 0.0f, 1.0f));
}

float outputVolume() {
    return volume.load() * fade.load();
}

void applyGain(const PcmFormat& format, uint8_t* data, size_t size, float gain) {
    // A gain of 1 or more leaves the data unchanged, so nothing is ever amplified.
    if (gain >= 1.0f) {
        return;
    }
    switch (format.type) {
        case PcmSampleType::kS16:
            scale<int16_t, float>(data, size, gain);
            break;
        case PcmSampleType::kS32:
            scale<int32_t, double>(data, size, gain);
            break;
        case PcmSampleType::kFloat:
            scale<float, float>(data, size, gain);
            break;
        case PcmSampleType::kDouble:
            scale<double, double>(data, size, gain);
            break;
    }
}
