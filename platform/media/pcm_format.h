// The packed PCM layouts the audio output takes.
#pragma once

#include <cstddef>

// Each sample of each channel is stored packed as one of these four types.
enum class PcmSampleType { kS16, kS32, kFloat, kDouble };

struct PcmFormat {
    int sample_rate = 0;
    int channels = 0;
    PcmSampleType type = PcmSampleType::kS16;

    // Bytes per sample; the final 2 is reached only when `type` holds a value outside the four
    // enumerators.
    int BytesPerSample() const {
        switch (type) {
            case PcmSampleType::kS16:
                return 2;
            case PcmSampleType::kS32:
            case PcmSampleType::kFloat:
                return 4;
            case PcmSampleType::kDouble:
                return 8;
        }
        return 2;
    }
    // A frame holds one sample per channel, so two channels of kFloat take 2 × 4 = 8 bytes.
    int BytesPerFrame() const { return channels * BytesPerSample(); }
};
