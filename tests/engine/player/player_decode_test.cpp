// The core decodes exactly what FFmpeg's own command line decodes: every picture, in order,
// and every audio sample, whether the bytes come from a file name or a ByteSource.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/player/player_api.h"
#include "platform/headless/capture_audio_output.h"
#include "tests/engine/player/player_fixtures.h"
#include "tests/support/temp_dir.h"

namespace vexa::test {
namespace {

using namespace std::chrono_literals;

// A ByteSource over a local file; `seekable` decides the flag open reports.
struct FileSource {
    // Null until open succeeds and again after close.
    FILE* file = nullptr;
    bool seekable = true;
    // The callbacks reach this struct through table.user, which holds this, so the struct must
    // stay at one address while the player uses the table.
    ByteSource table;

    explicit FileSource(bool can_seek) : seekable(can_seek) {
        table.user = this;
        // The flags are written at open time from seekable. The callback answers 1 when fopen
        // succeeded and 0 otherwise.
        table.open = [](void* user, const char* url) {
            auto* self = static_cast<FileSource*>(user);
            self->file = std::fopen(url, "rb");
            self->table.flags = self->seekable ? kByteSourceSeekable : 0;
            return self->file != nullptr ? 1 : 0;
        };
        table.read = [](void* user, uint8_t* buffer, int size) {
            auto* self = static_cast<FileSource*>(user);
            // A short or zero count at end of file is passed on as is; -1 comes only when the
            // stream's error indicator is set.
            const size_t n = std::fread(buffer, 1, static_cast<size_t>(size), self->file);
            return std::ferror(self->file) != 0 ? -1 : static_cast<int>(n);
        };
        table.tell = [](void* user) {
            return static_cast<int64_t>(std::ftell(static_cast<FileSource*>(user)->file));
        };
        // Measures the size by seeking to the end and back to where reading was. If either seek
        // fails, the answer is -1.
        table.size = [](void* user) {
            FILE* f = static_cast<FileSource*>(user)->file;
            const long here = std::ftell(f);
            const long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
            return std::fseek(f, here, SEEK_SET) == 0 ? static_cast<int64_t>(size) : -1;
        };
        table.seek = [](void* user, int64_t position) {
            return std::fseek(static_cast<FileSource*>(user)->file, static_cast<long>(position),
                              SEEK_SET) == 0
                       ? 1
                       : 0;
        };
        // The url argument is ignored; the handle is closed and cleared.
        table.close = [](void* user, const char*) {
            auto* self = static_cast<FileSource*>(user);
            static_cast<void>(std::fclose(self->file));  // only read: nothing to lose
            self->file = nullptr;
        };
    }
};

// name is both the clip's file name in the temp directory and the prefix of the test's name.
struct ClipCase {
    const char* name;
    std::vector<std::string> ffmpeg_args;
    const char* pcm_format;  // "" for a clip without audio
};

const std::vector<std::string> kTestSource = {"-f", "lavfi", "-i",
                                              "testsrc=size=322x180:rate=25:duration=2"};
const std::vector<std::string> kTone = {"-f", "lavfi", "-i",
                                        "sine=frequency=440:sample_rate=44100:duration=2"};

// Takes a by value and appends b, so inputs listed first stay ahead of the options after them.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each argument list holds only inputs and output options; MakeClip adds the output path last.
const ClipCase kClips[] = {
    // Odd width: FFmpeg pads every plane's lines on its own.
    {"h264_pcm.mkv",
     Join(Join(kTestSource, kTone),
          {"-ac", "2", "-c:v", "libx264", "-bf", "2", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le"}),
     "s16le"},
    // Planar float from the decoder leaves as packed float.
    {"mpeg4_aac.mp4",
     Join(Join({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2"}, kTone),
          {"-c:v", "mpeg4", "-c:a", "aac", "-movflags", "+faststart"}),
     "f32le"},
    {"yuv444.mkv", Join(kTestSource, {"-c:v", "libx264", "-pix_fmt", "yuv444p"}), ""},
    {"yuv422.mkv", Join(kTestSource, {"-c:v", "ffv1", "-pix_fmt", "yuv422p"}), ""},
    {"rgb24.nut", Join(kTestSource, {"-c:v", "rawvideo", "-pix_fmt", "rgb24"}), ""},
};

class DecodeMatchesFfmpeg
    : public ::testing::TestWithParam<std::tuple<ClipCase, int /* 0 url, 1 seekable, 2 not */>> {};

TEST_P(DecodeMatchesFfmpeg, FramesAndSamples) {
    const ClipCase& clip = std::get<0>(GetParam());
    // 0 opens by path with no ByteSource, 1 passes a seekable FileSource, and 2 passes one whose
    // open reports no seek flag.
    const int via = std::get<1>(GetParam());
    TempDir dir("player-decode");
    const std::string path = MakeClip(dir.path(), clip.name, clip.ffmpeg_args);
    ASSERT_FALSE(path.empty());

    EventLog events;
    EventSink sink = events.Sink();
    RecordingTarget target(&events);
    // Shared buffer into which the capture output writes the played PCM, read after playback
    // against ffmpeg's decoding.
    auto pcm = std::make_shared<CaptureAudioOutput::Shared>();
    PlayerSettings settings = TestSettings();
    settings.unpaced = true;
    settings.audio_output = CaptureAudioOutput::FactoryInto(pcm, CaptureAudioOutput::Pace::kFast);
    // Built for every case, but handed to player_open only when via is not 0.
    FileSource source(via == 1);
    PlayerCore* core = player_open(path.c_str(), 0, nullptr, &target, &sink,
                                   via == 0 ? nullptr : &source.table, settings);
    ASSERT_NE(core, nullptr);
    player_play(core);
    // EXPECT rather than ASSERT, so player_close still runs after a timeout.
    EXPECT_TRUE(events.WaitFor(EVENT_END_OF_MEDIA, 60s));
    player_close(core);

    // The reference comes from the same file that was played, decoded by ffmpeg's command line.
    const std::vector<std::string> expected = FfmpegFrameMd5s(path);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(target.Md5s(), expected);
    // An empty pcm_format marks a clip without audio, and the sound comparison is skipped.
    if (*clip.pcm_format != '\0') {
        const std::string reference = FfmpegPcm(path, clip.pcm_format);
        std::lock_guard<std::mutex> hold(pcm->lock);
        // Sizes are compared first, so a length mismatch stops here. The bytes are then compared
        // with ==, so a failure prints the message rather than both buffers.
        ASSERT_EQ(pcm->pcm.size(), reference.size());
        const std::string played(pcm->pcm.begin(), pcm->pcm.end());
        EXPECT_TRUE(played == reference) << "the played PCM differs from ffmpeg's";
    }
    const std::vector<EngineEvent> log = events.Events();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log.front().code, EVENT_OPENING);
    EXPECT_EQ(log.back().code, EVENT_END_OF_MEDIA);
    for (const EngineEvent& event : log) {
        if (via == 0) {
            EXPECT_NE(event.code, EVENT_BUFFERING) << "a local file never buffers";
        }
        // Checked for the path and seekable cases only: about 2000 ms, within 100, for the
        // two-second clips.
        if (event.code == EVENT_DURATION && via != 2) {
            EXPECT_NEAR(static_cast<double>(event.value), 2000, 100);
        }
    }
}

// Test names may hold only letters, digits and underscores. For example, "h264_pcm.mkv" with via 1
// becomes "h264_pcm_mkv_seekable_source".
std::string CaseName(const ::testing::TestParamInfo<DecodeMatchesFfmpeg::ParamType>& info) {
    std::string text = std::get<0>(info.param).name;
    for (char& c : text) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    static const char* const kVia[] = {"url", "seekable_source", "stream_source"};
    return text + "_" + kVia[std::get<1>(info.param)];
}

// Five clips times three ways of opening gives fifteen cases.
INSTANTIATE_TEST_SUITE_P(Clips, DecodeMatchesFfmpeg,
                         ::testing::Combine(::testing::ValuesIn(kClips),
                                            ::testing::Values(0, 1, 2)),
                         CaseName);

}  // namespace
}  // namespace vexa::test
