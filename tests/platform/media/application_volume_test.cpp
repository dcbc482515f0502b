// The application's volume as the listener gets it: the samples SDL's output plays, written
// to a file by SDL's disk driver, have half the amplitude at 50 %.
#include "platform/media/application_volume.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "platform/sdl/sdl_audio_output.h"
#include "tests/support/environment.h"
#include "tests/support/temp_dir.h"

namespace {

// For each sample type, writes one positive and one negative sample, applies the gain in place and
// reads both back. The tolerance is one millionth of the full value plus one, which allows for
// integer rounding.
TEST(ApplicationVolume, GainScalesEverySampleType) {
    struct Case {
        PcmSampleType type;
        double full;
    };
    for (const Case& c : {Case{PcmSampleType::kS16, 20000}, Case{PcmSampleType::kS32, 2e9},
                          Case{PcmSampleType::kFloat, 0.8}, Case{PcmSampleType::kDouble, 0.8}}) {
        // One channel at 48000 Hz, with two samples so that both signs are tested.
        PcmFormat format{48000, 1, c.type};
        for (float gain : {1.0f, 0.5f, 0.0f}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(c.type) << " gain " << gain);
            // Holds exactly two samples, e.g. 4 bytes for kS16 or 16 for kDouble.
            std::vector<uint8_t> bytes(static_cast<size_t>(format.BytesPerSample()) * 2);
            // put and get go through memcpy, so samples are stored in native byte order without
            // aliasing casts.
            auto put = [&](size_t i, double value) {
                switch (c.type) {
                    case PcmSampleType::kS16: {
                        auto v = static_cast<int16_t>(value);
                        std::memcpy(&bytes[i * 2], &v, 2);
                        break;
                    }
                    case PcmSampleType::kS32: {
                        auto v = static_cast<int32_t>(value);
                        std::memcpy(&bytes[i * 4], &v, 4);
                        break;
                    }
                    case PcmSampleType::kFloat: {
                        auto v = static_cast<float>(value);
                        std::memcpy(&bytes[i * 4], &v, 4);
                        break;
                    }
                    case PcmSampleType::kDouble:
                        std::memcpy(&bytes[i * 8], &value, 8);
                        break;
                }
            };
            auto get = [&](size_t i) -> double {
                switch (c.type) {
                    case PcmSampleType::kS16: {
                        int16_t v;
                        std::memcpy(&v, &bytes[i * 2], 2);
                        return v;
                    }
                    case PcmSampleType::kS32: {
                        int32_t v;
                        std::memcpy(&v, &bytes[i * 4], 4);
                        return v;
                    }
                    case PcmSampleType::kFloat: {
                        float v;
                        std::memcpy(&v, &bytes[i * 4], 4);
                        return v;
                    }
                    case PcmSampleType::kDouble: {
                        double v;
                        std::memcpy(&v, &bytes[i * 8], 8);
                        return v;
                    }
                }
                return 0;
            };
            put(0, c.full);
            put(1, -c.full);
            applyGain(format, bytes.data(), bytes.size(), gain);
            // For kS16 at gain 0.5, 20000 must come back as 10000 within 20000*1e-6+1 = 1.02.
            EXPECT_NEAR(get(0), c.full * gain, std::abs(c.full) * 1e-6 + 1);
            EXPECT_NEAR(get(1), -c.full * gain, std::abs(c.full) * 1e-6 + 1);
        }
    }
}

// A square wave of ±16000 through the SDL output at 50 % and 100 %, as SDL's disk driver
// writes it.
std::vector<int16_t> PlayThroughSdl(float volume, const std::string& file) {
    // SDL's disk driver writes the played samples to the named file instead of a device, and a
    // zero delay lets it take buffers as fast as the callback fills them.
    vexa::test::SetEnvironment("SDL_AUDIODRIVER", "disk");
    vexa::test::SetEnvironment("SDL_DISKAUDIOFILE", file);
    vexa::test::SetEnvironment("SDL_DISKAUDIODELAY", "0");
    // The volume is set before the output opens, so every buffer carries this gain. It is reset to
    // 1.0 afterwards so the next run and later tests start at full volume.
    setApplicationVolume(volume);
    struct Source {
        std::mutex lock;
        std::condition_variable enough;
        size_t written = 0;  // guarded by lock
    } source;
    // Fills the buffer with a square wave, counts the bytes under the lock, then wakes the test
    // thread waiting for enough data.
    auto fill = [](void* user, uint8_t* buffer, size_t size) -> size_t {
        auto* s = static_cast<Source*>(user);
        auto* samples = reinterpret_cast<int16_t*>(buffer);
        for (size_t i = 0; i < size / 2; ++i) {
            // Indices 0-7 give 16000, indices 8-15 give -16000, and so on.
            samples[i] = (i / 8) % 2 == 0 ? 16000 : -16000;
        }
        std::lock_guard<std::mutex> hold(s->lock);
        s->written += size;
        s->enough.notify_all();
        return size;
    };
    SdlAudioOutput output;
    const PcmFormat format{48000, 1, PcmSampleType::kS16};
    EXPECT_TRUE(output.Open(format, 4096, fill, &source));
    output.Start();
    {
        std::unique_lock<std::mutex> hold(source.lock);
        // Waits until 64 KiB has been handed to SDL or 10 seconds pass. The predicate covers
        // spurious wakeups and a notify sent before the wait began.
        source.enough.wait_for(hold, std::chrono::seconds(10),
                               [&] { return source.written >= 64 * 1024; });
    }
    // Playback is stopped before the file is read back.
    output.Dispose();
    setApplicationVolume(1.0f);
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The bytes are read as native-order 16-bit samples; halving the count drops an odd trailing
    // byte.
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Largest absolute sample value; for the square wave at full volume this is 16000.
int16_t Peak(const std::vector<int16_t>& samples) {
    int16_t peak = 0;
    for (int16_t s : samples) {
        peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
    }
    return peak;
}

TEST(ApplicationVolume, HalfTheVolumeHalvesWhatSdlPlays) {
    // Both runs write their files into this folder of their own.
    vexa::test::TempDir folder("vexa-volume");
    const std::vector<int16_t> full = PlayThroughSdl(1.0f, folder.path() + "/full.raw");
    const std::vector<int16_t> half = PlayThroughSdl(0.5f, folder.path() + "/half.raw");
    // More than 4096 samples shows the driver really wrote audio before the peaks are compared.
    ASSERT_GT(full.size(), 4096u);
    ASSERT_GT(half.size(), 4096u);
    EXPECT_EQ(Peak(full), 16000);
    // 0.5 times 16000 is exactly 8000, so equality is expected rather than nearness.
    EXPECT_EQ(Peak(half), 8000);
}

}  // namespace
