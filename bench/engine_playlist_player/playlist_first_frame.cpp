// Times a playlist played through the catch manager and the playlist functions: from the
// open to the first frame drawn, and from a seek into another segment (once every segment
// is cached) to the first frame of the new core. Prints "FIRST_FRAME_MS SEEK_MS".
//
//   vexa_bench_playlist_first_frame URL CACHE_DIR SEEK_SECONDS
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "engine/player/playlist_session.h"

namespace {

using Clock = std::chrono::steady_clock;

class TimingTarget : public VideoTarget {
public:
    void notify(int32_t code, int64_t value) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (code == EVENT_SEEK_DONE && value == 0) {
            seek_done_ = true;
        }
        if (code == EVENT_DOWNLOAD_PERCENT && value == 100) {
            cached_ = true;
        }
        if (code == EVENT_OPEN_FAILED) {
            failed_ = true;
        }
        changed_.notify_all();
    }
    void* initEGLOnThread(int) override { return this; }
    void drawVideoFrame(const uint8_t* const*, int, int, const int*, int, int, double) override {
        std::lock_guard<std::mutex> hold(lock_);
        ++frames_;
        if (seek_done_ && frames_after_seek_ == 0) {
            ++frames_after_seek_;
        }
        changed_.notify_all();
    }
    void ReleaseEGLOnThread(void*) override {}

    // Waits until `ready` holds; false on time-out or when playback failed.
    template <class Ready>
    bool Wait(Ready ready) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::seconds(60), [&] {
            return failed_ || ready();
        }) && !failed_;
    }
    bool HasFrame() const { return frames_ > 0; }
    bool IsCached() const { return cached_; }
    bool HasFrameAfterSeek() const { return frames_after_seek_ > 0; }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int frames_ = 0;             // guarded by lock_
    int frames_after_seek_ = 0;  // guarded by lock_
    bool seek_done_ = false;     // guarded by lock_
    bool cached_ = false;        // guarded by lock_
    bool failed_ = false;        // guarded by lock_
};

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s URL CACHE_DIR SEEK_SECONDS\n", argv[0]);
        return 2;
    }
    TimingTarget target;
    PlaylistSessionOptions options;
    options.url = argv[1];
    options.cache_dir = argv[2];
    const Clock::time_point opened = Clock::now();
    std::unique_ptr<PlaylistSession> session = PlaylistSession::Open(options, &target);
    if (!session) {
        std::fprintf(stderr, "the playlist did not open\n");
        return 1;
    }
    playlist_play(session->handle());
    if (!target.Wait([&] { return target.HasFrame(); })) {
        std::fprintf(stderr, "no frame\n");
        return 1;
    }
    const double first_frame_ms = MsSince(opened);
    if (!target.Wait([&] { return target.IsCached(); })) {
        std::fprintf(stderr, "the playlist was not cached\n");
        return 1;
    }
    const Clock::time_point seeking = Clock::now();
    playlist_seek(session->handle(), std::strtod(argv[3], nullptr));
    if (!target.Wait([&] { return target.HasFrameAfterSeek(); })) {
        std::fprintf(stderr, "no frame after the seek\n");
        return 1;
    }
    std::printf("%.1f %.1f\n", first_frame_ms, MsSince(seeking));
    return 0;
}
