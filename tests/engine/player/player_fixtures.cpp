/*
 * Implements the shared player-test helpers. MakeClip, FfmpegFrameMd5s and FfmpegPcm run the
 * ffmpeg command line through RunProcess, to build clips and to produce reference decodings.
 * MeasureTone reads captured PCM back as numbers. EventLog and RecordingTarget each keep their
 * records under one mutex and notify one condition variable on every change. Their waits re-check
 * a predicate over everything recorded so far, so an event or frame that came before the wait
 * still counts.
 */
#include "tests/engine/player/player_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "engine/player/frame_md5.h"
#include "tests/support/process.h"

namespace vexa::test {

std::string MakeClip(const std::string& dir, const std::string& name,
                     const std::vector<std::string>& args) {
    // -y overwrites an existing file. -v error limits stderr to errors, which then make up the
    // failure message.
    std::vector<std::string> argv = {"ffmpeg", "-y", "-v", "error"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string path = dir + "/" + name;
    argv.push_back(path);
    const ProcessResult result = RunProcess(argv);
    if (result.exit_code != 0) {
        ADD_FAILURE() << "ffmpeg could not make " << name << ": " << result.err;
        return "";
    }
    return path;
}

PlayerSettings TestSettings() {
    PlayerSettings settings;
#if defined(__SANITIZE_THREAD__)
    settings.video_threads = 1;
#endif
    return settings;
}

std::vector<std::string> FfmpegFrameMd5s(const std::string& path) {
    // Only the first video stream is read. passthrough keeps every decoded frame without
    // duplicating or dropping any, and the framemd5 text goes to stdout.
    const ProcessResult result = RunProcess({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0",
                                             "-fps_mode", "passthrough", "-f", "framemd5", "-"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::vector<std::string> md5s;
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        // Lines starting with '#' are framemd5 headers. A data line ends with the hash after its
        // last space; a line without a space would be taken whole.
        if (!line.empty() && line[0] != '#') {
            md5s.push_back(line.substr(line.rfind(' ') + 1));
        }
    }
    return md5s;
}

std::string FfmpegPcm(const std::string& path, const std::string& format) {
    const ProcessResult result =
        RunProcess({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-f", format, "-"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.out;
}

namespace {

// Reads one sample in host byte order from possibly unaligned bytes. Integers are scaled into [-1,
// 1): for example, 16384 as s16 gives 0.5 and -32768 gives -1.0.
double Sample(const uint8_t* at, PcmSampleType type) {
    switch (type) {
        case PcmSampleType::kS16: {
            int16_t value = 0;
            std::memcpy(&value, at, sizeof value);
            return value / 32768.0;
        }
        case PcmSampleType::kS32: {
            int32_t value = 0;
            std::memcpy(&value, at, sizeof value);
            return value / 2147483648.0;
        }
        case PcmSampleType::kFloat: {
            float value = 0;
            std::memcpy(&value, at, sizeof value);
            return value;
        }
        case PcmSampleType::kDouble: {
            double value = 0;
            std::memcpy(&value, at, sizeof value);
            return value;
        }
    }
    // Reached only for a type outside the cases above.
    return 0;
}

}  // namespace

Tone MeasureTone(const std::vector<uint8_t>& pcm, const PcmFormat& format) {
    // Sampling once per frame reads only the first sample of each frame, that is, the first
    // channel of packed PCM.
    const auto frame_bytes = static_cast<size_t>(format.BytesPerFrame());
    if (frame_bytes == 0 || format.sample_rate <= 0) {
        return {};
    }
    // A trailing partial frame is dropped.
    std::vector<double> samples(pcm.size() / frame_bytes);
    double peak = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = Sample(pcm.data() + i * frame_bytes, format.type);
        peak = std::max(peak, std::fabs(samples[i]));
    }
    size_t first = samples.size();
    size_t last = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        // Samples above a tenth of the peak bound the tone, which trims quiet lead-in and tail.
        if (std::fabs(samples[i]) > peak / 10) {
            first = std::min(first, i);
            last = i;
        }
    }
    // With no loud sample, first stays at size; with exactly one, first equals last. Either way
    // the answer is an all-zero Tone.
    if (first >= last) {
        return {};
    }
    size_t crossings = 0;
    size_t first_crossing = 0;
    size_t last_crossing = 0;
    for (size_t i = first; i < last; ++i) {
        // A rising crossing goes from negative to zero or above. Since i stays below last, i + 1
        // is in range.
        if (samples[i] < 0 && samples[i + 1] >= 0) {
            first_crossing = crossings == 0 ? i : first_crossing;
            last_crossing = i;
            ++crossings;
        }
    }
    const double rate = format.sample_rate;
    Tone tone;
    tone.seconds = static_cast<double>(last - first) / rate;
    if (crossings >= 2) {
        // There are crossings - 1 whole periods between the first and last crossing. For example,
        // 1001 crossings spanning 44100 samples at 44100 Hz give 1000 Hz.
        tone.frequency = static_cast<double>(crossings - 1) /
                         (static_cast<double>(last_crossing - first_crossing) / rate);
    }
    return tone;
}

namespace {

// The plain-function callback behind Sink. user is the EventLog passed there, so the log must
// outlive every use of the sink.
void RecordEvent(const EngineEvent& event, void* user) {
    static_cast<EventLog*>(user)->Add(event.code, event.value);
}

}  // namespace

EventSink EventLog::Sink() {
    return EventSink{RecordEvent, this};
}

void EventLog::Add(int32_t code, int64_t value) {
    std::lock_guard<std::mutex> hold(lock_);
    events_.push_back({code, value});
    // Wakes every waiter; each one re-checks its own predicate.
    arrived_.notify_all();
}

std::vector<EngineEvent> EventLog::Events() const {
    std::lock_guard<std::mutex> hold(lock_);
    // Returns a copy, so the caller can read it without the lock.
    return events_;
}

bool EventLog::WaitFor(int32_t code, std::chrono::milliseconds timeout, int64_t value,
                       size_t times) const {
    std::unique_lock<std::mutex> hold(lock_);
    // The whole log is counted at each wake-up, so events from before the call count as well. The
    // result is false when the timeout passes first.
    return arrived_.wait_for(hold, timeout, [&] {
        const auto seen = std::count_if(events_.begin(), events_.end(), [&](const EngineEvent& e) {
            return e.code == code && (value < 0 || e.value == value);
        });
        return static_cast<size_t>(seen) >= times;
    });
}

int32_t EventLog::WaitForFirstOf(std::initializer_list<int32_t> codes,
                                 std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> hold(lock_);
    int32_t first = 0;
    // The search runs from the start of the log, so the earliest matching event wins even if it
    // came before the call. Because 0 means none, a code of 0 in codes can never be answered.
    arrived_.wait_for(hold, timeout, [&] {
        const auto found = std::find_if(events_.begin(), events_.end(), [&](const EngineEvent& e) {
            return std::find(codes.begin(), codes.end(), e.code) != codes.end();
        });
        first = found != events_.end() ? found->code : 0;
        return first != 0;
    });
    return first;
}

void RecordingTarget::notify(int32_t code, int64_t value) {
    // A target built with a null log drops notifications.
    if (log_ != nullptr) {
        log_->Add(code, value);
    }
}

void* RecordingTarget::initEGLOnThread(int pixel_format) {
    std::lock_guard<std::mutex> hold(lock_);
    // Kept for frame_md5 on later frames; it stays -1 if this is never called.
    pixel_format_ = pixel_format;
    return nullptr;
}

void RecordingTarget::drawVideoFrame(const uint8_t* const planes[3], int width, int height,
                                     const int line_sizes[3], int, int, double) {
    std::lock_guard<std::mutex> hold(lock_);
    md5s_.push_back(frame_md5(pixel_format_, planes, width, height, line_sizes));
    drawn_.notify_all();
}

void RecordingTarget::ReleaseEGLOnThread(void*) {}

std::vector<std::string> RecordingTarget::Md5s() const {
    std::lock_guard<std::mutex> hold(lock_);
    return md5s_;
}

bool RecordingTarget::WaitForFrames(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> hold(lock_);
    return drawn_.wait_for(hold, timeout, [&] { return md5s_.size() >= count; });
}

std::function<void(VideoWait)> RecordingTarget::VideoWaitHook() {
    return [this](VideoWait kind) {
        std::lock_guard<std::mutex> hold(lock_);
        // Notes how many frames were drawn before this wait. drawn_ is notified, so frame waiters
        // and wait waiters both wake.
        waits_.push_back({kind, md5s_.size()});
        drawn_.notify_all();
    };
}

bool RecordingTarget::WaitForVideoWait(VideoWait kind, size_t drawn,
                                       std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> hold(lock_);
    return drawn_.wait_for(hold, timeout, [&] {
        return std::any_of(waits_.begin(), waits_.end(), [&](const NotedWait& wait) {
            // Any noted wait of that kind with at least drawn frames before it matches, however
            // long ago it began.
            return wait.kind == kind && wait.drawn >= drawn;
        });
    });
}

bool RecordingTarget::WaitUntil(const std::function<bool()>& done,
                                std::chrono::milliseconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        // The count of frames plus waits is taken before unlocking. A change made while done()
        // runs therefore ends the next wait at once instead of being missed.
        const size_t seen = md5s_.size() + waits_.size();
        hold.unlock();
        if (done()) {
            return true;
        }
        hold.lock();
        // At the deadline, done is asked one last time before giving up.
        if (!drawn_.wait_until(hold, until, [&] { return md5s_.size() + waits_.size() != seen; })) {
            hold.unlock();
            return done();
        }
    }
}

}  // namespace vexa::test
