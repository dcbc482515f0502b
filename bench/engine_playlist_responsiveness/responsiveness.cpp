// How quickly a playlist answers on a slow link, beside ffmpeg (and mpv when installed) on
// the same server in the same run: the folder ROOT (an HLS playlist index.m3u8 and its
// segments) is served at 250 KB/s per connection with 50 ms before the first byte of every
// answer, with keep-alive and byte ranges. Prints one table row per case with the medians of
// ROUNDS runs and the ratios.
//
//   vexa_bench_playlist_responsiveness ROOT ROUNDS
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/player/playlist_session.h"
#include "tests/support/process.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using vexa::test::ReceivedRequest;
using vexa::test::ScriptedHttpServer;
using vexa::test::ScriptedReply;

// Pace of each throttled reply, per connection: at 250,000 bytes a second a 500 kB segment takes 2
// s to arrive.
constexpr size_t kBytesPerSecond = 250 * 1000;
// Set on every throttled reply, so each extra request adds another 50 ms before its first byte.
constexpr auto kFirstByteDelay = 50ms;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What the cache folder holds: the segments' files grow as their bytes arrive, so this is
// what has been fetched (and a few bytes of header per file).
int64_t CachedBytes(const std::string& dir) {
    // The error_code overloads keep a missing or unreadable folder from throwing; a folder that
    // cannot be opened is iterated as empty, giving 0.
    int64_t total = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() == ".mav") {
            total += static_cast<int64_t>(entry.file_size(ec));
        }
    }
    return total;
}

// Serves a folder the way a CDN does, slowly; counts requests per file.
class SlowFolderServer {
public:
    // Every request the scripted server receives goes to Answer; Answer and the count readers
    // share requests_ and all_requests_ under lock_.
    explicit SlowFolderServer(std::string root) : root_(std::move(root)) {
        server_.SetHandler([this](const ReceivedRequest& request) { return Answer(request); });
    }
    std::string Url(const std::string& path) const { return server_.Url(path); }
    // Read under lock_ as each reply is built, so it affects only replies answered after the call.
    void SetThrottled(bool on) {
        std::lock_guard<std::mutex> hold(lock_);
        throttled_ = on;
    }
    // Clears only the per-file counts; all_requests_ keeps counting over the whole run.
    void ResetCounts() {
        std::lock_guard<std::mutex> hold(lock_);
        requests_.clear();
    }
    // The sum of the per-file counts since the last ResetCounts; PlayOnce divides it by Files.
    size_t Requests() const {
        std::lock_guard<std::mutex> hold(lock_);
        size_t n = 0;
        for (const auto& [path, count] : requests_) {
            n += count;
        }
        return n;
    }
    // Counted by the server over its whole life and never reset; with keep-alive replies one
    // connection can carry many requests.
    size_t Connections() const { return server_.connections_accepted(); }
    size_t AllRequests() const {
        std::lock_guard<std::mutex> hold(lock_);
        return all_requests_;
    }
    size_t Files() const {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_.size();
    }

private:
    ScriptedReply Answer(const ReceivedRequest& request) {
        // The query is dropped before the path is joined to root_, so "/a.ts?x=1" reads root_ +
        // "/a.ts".
        std::string path = request.target.substr(0, request.target.find('?'));
        std::ifstream file(root_ + path, std::ios::binary);
        // Any path containing ".." or naming a file that cannot be opened gets 404 and is not
        // counted.
        if (path.find("..") != std::string::npos || !file) {
            return ScriptedReply::Status(404, "Not Found");
        }
        const std::string body((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        size_t from = 0;
        const std::string range = request.Header("Range");
        // Only the first number of "bytes=N-" is used and clamped to the file size: "bytes=1000-"
        // on a 5000-byte file gives Content-Length 4000 and Content-Range bytes 1000-4999/5000.
        if (range.rfind("bytes=", 0) == 0) {
            from = std::min<size_t>(std::strtoull(range.c_str() + 6, nullptr, 10), body.size());
        }
        ScriptedReply reply;
        std::ostringstream head;
        // Any non-empty Range header gets a 206 status; without one the whole file is sent with
        // 200.
        head << (range.empty() ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 206 Partial Content\r\n")
             << "Content-Type: application/octet-stream\r\nAccept-Ranges: bytes\r\n"
             << "Content-Length: " << body.size() - from << "\r\n";
        if (!range.empty()) {
            head << "Content-Range: bytes " << from << "-" << body.size() - 1 << "/" << body.size()
                 << "\r\n";
        }
        head << "\r\n";
        reply.bytes = head.str();
        // A HEAD reply keeps the same headers, Content-Length included, but carries no body.
        if (request.method != "HEAD") {
            reply.bytes += body.substr(from);
        }
        // Keep-alive: the connection stays open for the client's next request.
        reply.close_after = false;
        // Only answered files are counted, HEAD requests included; the throttle flag is read under
        // the same lock.
        std::lock_guard<std::mutex> hold(lock_);
        ++requests_[path];
        ++all_requests_;
        if (throttled_) {
            reply.delay_before = kFirstByteDelay;
            reply.bytes_per_second = kBytesPerSecond;
        }
        return reply;
    }

    const std::string root_;
    mutable std::mutex lock_;
    bool throttled_ = true;                   // guarded by lock_
    std::map<std::string, size_t> requests_;  // guarded by lock_, since ResetCounts
    size_t all_requests_ = 0;                 // guarded by lock_
    ScriptedHttpServer server_;
};

// Notes when frames are drawn and seeks end.
class TimingTarget : public VideoTarget {
public:
    // A seek done with value 0 marks success; any other value leaves seek_done_ false, so later
    // frames are not taken as the seek's. Either way frame_after_seek_ is cleared, discarding a
    // frame drawn before the seek ended. An open failure ends every wait.
    void notify(int32_t code, int64_t value) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (code == EVENT_SEEK_DONE) {
            seek_done_ = value == 0;
            frame_after_seek_.reset();
        }
        if (code == EVENT_OPEN_FAILED) {
            failed_ = true;
        }
        changed_.notify_all();
    }
    void* initEGLOnThread(int) override { return this; }
    void drawVideoFrame(const uint8_t* const*, int, int, const int*, int, int,
                        double time) override {
        std::lock_guard<std::mutex> hold(lock_);
        // Kept from the first frame of the session and never reset.
        if (!first_frame_) {
            first_frame_ = std::make_pair(Clock::now(), time);
        }
        // Only the first frame drawn after a successful seek is kept, until the next ExpectSeek or
        // seek done clears it.
        if (seek_done_ && !frame_after_seek_) {
            frame_after_seek_ = std::make_pair(Clock::now(), time);
        }
        // Updated on every frame; WaitPlayedTo compares against it.
        last_time_ = time;
        changed_.notify_all();
    }
    void ReleaseEGLOnThread(void*) override {}

    using Frame = std::pair<Clock::time_point, double>;  // when drawn, its media time
    // Empty when no frame came within 120 s or the open failed first.
    std::optional<Frame> WaitFirstFrame() {
        return WaitFor([this] { return first_frame_; });
    }
    std::optional<Frame> WaitFrameAfterSeek() {
        return WaitFor([this] { return frame_after_seek_; });
    }
    // Waits until a frame at `time` or later has been drawn.
    bool WaitPlayedTo(double time) {
        // False on the 120 s time-out or when the open failed.
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, 120s, [&] { return failed_ || last_time_ >= time; }) &&
               !failed_;
    }
    // Called before playlist_seek, so that neither a frame drawn before the seek nor an earlier
    // seek's state counts as the new seek's.
    void ExpectSeek() {
        std::lock_guard<std::mutex> hold(lock_);
        seek_done_ = false;
        frame_after_seek_.reset();
    }

private:
    template <class Get>
    std::optional<Frame> WaitFor(Get get) {
        std::unique_lock<std::mutex> hold(lock_);
        // The result is read again after the wait: a frame that arrived before a failure is still
        // returned.
        changed_.wait_for(hold, 120s, [&] { return failed_ || get().has_value(); });
        return get();
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::optional<Frame> first_frame_;       // guarded by lock_
    std::optional<Frame> frame_after_seek_;  // guarded by lock_
    bool seek_done_ = false;                 // guarded by lock_
    bool failed_ = false;                    // guarded by lock_
    double last_time_ = -1;                  // guarded by lock_
};

// One run of one case; fields left at -1 mark a run that ended early, which Median then drops.
struct Sample {
    double ms = -1;      // -1: did not happen
    double landed = -1;  // seconds on the playlist's timeline
    int64_t bytes = 0;   // fetched until then
    double requests_per_file = 0;
};

// Drops the -1 marks of failed runs and returns -1 when none remain. With an even count it takes
// the upper middle: {4, 1, 3, 2} sorts to {1, 2, 3, 4} and gives 3.
double Median(std::vector<double> values) {
    values.erase(std::remove(values.begin(), values.end(), -1.0), values.end());
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The stream time of the playlist's first frame: positions are frame times less this.
double g_stream_start = 0;

// Opens at `start`; with `seek_from` >= 0 plays to it and seeks to `seek_to`.
Sample PlayOnce(SlowFolderServer& server, const std::string& cache, double start,
                double seek_from = -1, double seek_to = 0) {
    Sample sample;
    TimingTarget target;
    PlaylistSessionOptions options;
    options.url = server.Url("/index.m3u8");
    options.cache_dir = cache;
    options.start_seconds = start;
    // Cleared before the open so that requests_per_file covers this run only.
    server.ResetCounts();
    const Clock::time_point opened = Clock::now();
    std::unique_ptr<PlaylistSession> session = PlaylistSession::Open(options, &target);
    if (!session) {
        return sample;
    }
    playlist_play(session->handle());
    const auto first = target.WaitFirstFrame();
    if (!first) {
        return sample;
    }
    // Without a seek, ms runs from the open to the first frame, and bytes is all that the cache
    // holds at that moment.
    if (seek_from < 0) {
        sample.ms = std::chrono::duration<double, std::milli>(first->first - opened).count();
        sample.landed = first->second - g_stream_start;
        sample.bytes = CachedBytes(cache);
    } else {
        // Frame times are stream times, so seek_from is shifted by g_stream_start, while seek_to
        // is passed to playlist_seek as it stands.
        if (!target.WaitPlayedTo(g_stream_start + seek_from)) {
            return sample;
        }
        target.ExpectSeek();
        // Taken before the seek so that sample.bytes counts only what was fetched between the seek
        // and its first frame.
        const int64_t bytes_before = CachedBytes(cache);
        const Clock::time_point seeking = Clock::now();
        playlist_seek(session->handle(), seek_to);
        const auto after = target.WaitFrameAfterSeek();
        if (!after) {
            return sample;
        }
        sample.ms = std::chrono::duration<double, std::milli>(after->first - seeking).count();
        sample.landed = after->second - g_stream_start;
        sample.bytes = CachedBytes(cache) - bytes_before;
    }
    // For example, 12 requests over 4 files give 3.00; the max with 1 keeps a run with no answered
    // file from dividing by zero.
    sample.requests_per_file = static_cast<double>(server.Requests()) /
                               static_cast<double>(std::max<size_t>(1, server.Files()));
    return sample;
}

// A peer's run from its start to its exit; -1 when it failed.
double TimePeer(const std::vector<std::string>& command) {
    // Measures the whole process, its start-up included; a non-zero exit gives -1, which Median
    // drops.
    const Clock::time_point start = Clock::now();
    const vexa::test::ProcessResult result = vexa::test::RunProcess(command);
    return result.exit_code == 0 ? MsSince(start) : -1;
}

// Asks the shell's command -v, which exits with 0 when the program is found on the path.
bool Installed(const std::string& program) {
    return vexa::test::RunProcess({"sh", "-c", "command -v " + program}).exit_code == 0;
}

// Prints the medians of each column; the ratio is ours over the peer, so 800 ms against 400 ms
// prints 2.00. Dashes appear when there is no peer time or no successful run of ours.
void Row(const char* what, const std::vector<Sample>& ours, double peer, const char* peer_name) {
    std::vector<double> ms;
    std::vector<double> landed;
    std::vector<double> kbytes;
    std::vector<double> per_file;
    for (const Sample& s : ours) {
        ms.push_back(s.ms);
        landed.push_back(s.landed);
        kbytes.push_back(static_cast<double>(s.bytes) / 1000.0);
        per_file.push_back(s.requests_per_file);
    }
    std::printf("| %-40s | %7.0f ms | %6.1f s | %6.0f kB | %4.2f | %-22s", what, Median(ms),
                Median(landed), Median(kbytes), Median(per_file), peer_name);
    if (peer > 0 && Median(ms) > 0) {
        std::printf(" %7.0f ms | %5.2f |\n", peer, Median(ms) / peer);
    } else {
        std::printf(" %10s | %5s |\n", "-", "-");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ROOT ROUNDS\n", argv[0]);
        return 2;
    }
    // A round count that is not a number or is below 1 becomes 1.
    const int rounds = static_cast<int>(std::max(1L, std::strtol(argv[2], nullptr, 10)));
    SlowFolderServer server(argv[1]);
    const std::string url = server.Url("/index.m3u8");
    vexa::test::TempDir work("vexa-bench-responsiveness");
    int cache_number = 0;
    // Every run gets a new numbered folder, so no run starts from another run's cache unless it is
    // filled on purpose.
    const auto fresh_cache = [&] {
        std::string dir = work.path() + "/cache" + std::to_string(cache_number++);
        std::filesystem::create_directories(dir);
        return dir;
    };

    // The stream's first time stamp, from a run against the unthrottled server.
    {
        // Run unthrottled only to learn the first frame's stream time; when no frame comes,
        // g_stream_start stays 0.
        server.SetThrottled(false);
        TimingTarget target;
        PlaylistSessionOptions options;
        options.url = url;
        options.cache_dir = fresh_cache();
        auto session = PlaylistSession::Open(options, &target);
        if (!session) {
            std::fprintf(stderr, "the playlist does not open\n");
            return 1;
        }
        playlist_play(session->handle());
        const auto first = target.WaitFirstFrame();
        g_stream_start = first ? first->second : 0;
        server.SetThrottled(true);
    }

    // start is the open position; seek_from -1 means no seek; cached fills the folder before the
    // timed run.
    struct Case {
        const char* what;
        double start;
        double seek_from;
        double seek_to;
        bool cached;
    };
    const std::vector<Case> cases = {
        {"first frame from 0", 0, -1, 0, false},
        {"first frame starting at 90 s", 90, -1, 0, false},
        {"seek 2 s -> 60 s, not downloaded", 0, 2, 60, false},
        {"seek 2 s -> 15 s, ahead of the download", 0, 2, 15, false},
        {"seek 6 s -> 1 s, downloaded", 0, 6, 1, false},
        {"seek 2 s -> 60 s, all cached", 0, 2, 60, true},
    };
    // One sample per round for each case; the rounds take the cases in turn rather than running
    // one case many times.
    std::vector<std::vector<Sample>> ours(cases.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            std::string cache = fresh_cache();
            // If the filling session does not open, the case still runs, against an empty cache.
            if (c.cached) {
                // Filled through the player against the unthrottled server.
                server.SetThrottled(false);
                TimingTarget target;
                PlaylistSessionOptions options;
                options.url = url;
                options.cache_dir = cache;
                options.open.settings.unpaced = true;
                auto session = PlaylistSession::Open(options, &target);
                if (session) {
                    playlist_play(session->handle());
                    target.WaitPlayedTo(1e9);  // to the end, or the time-out
                }
                server.SetThrottled(true);
            }
            ours[i].push_back(PlayOnce(server, cache, c.start, c.seek_from, c.seek_to));
        }
    }

    const bool has_mpv = Installed("mpv");
    // With -ss before -i, ffmpeg seeks the input and decodes a single frame into the null muxer;
    // each run is timed from process start to exit.
    const auto ffmpeg = [&](double start) {
        std::vector<double> ms;
        for (int round = 0; round < rounds; ++round) {
            std::vector<std::string> command = {"ffmpeg", "-v", "error", "-nostdin"};
            if (start > 0) {
                command.insert(command.end(), {"-ss", std::to_string(start)});
            }
            command.insert(command.end(), {"-i", url, "-frames:v", "1", "-f", "null", "-"});
            ms.push_back(TimePeer(command));
        }
        return Median(ms);
    };
    const auto mpv = [&](double start) {
        if (!has_mpv) {
            return -1.0;
        }
        std::vector<double> ms;
        for (int round = 0; round < rounds; ++round) {
            ms.push_back(TimePeer({"mpv", "--no-config", "--really-quiet", "--vo=null", "--ao=null",
                                   "--frames=1", "--start=" + std::to_string(start), url}));
        }
        return Median(ms);
    };

    // The header's description of the stream is fixed text; only the rate, the delay and the round
    // count come from the code.
    std::printf(
        "playlist responsiveness: 120 s 360p HLS, 4 s segments, %zu KB/s per connection, "
        "%lld ms to the first byte; medians of %d\n",
        kBytesPerSecond / 1000, static_cast<long long>(kFirstByteDelay.count()), rounds);
    std::printf("| %-40s | %10s | %8s | %9s | %4s | %-22s %10s | %5s |\n", "case", "ours", "landed",
                "fetched", "req/file", "peer", "peer", "ratio");
    // The peers run after all of ours, against the still-throttled server, and their requests add
    // to AllRequests.
    const double ff0 = ffmpeg(0);
    const double ff90 = ffmpeg(90);
    const double ff60 = ffmpeg(60);
    const double ff15 = ffmpeg(15);
    Row(cases[0].what, ours[0], ff0, "ffmpeg -frames:v 1");
    Row(cases[1].what, ours[1], ff90, "ffmpeg -ss 90");
    Row(cases[2].what, ours[2], ff60, "ffmpeg -ss 60 (opens)");
    Row(cases[3].what, ours[3], ff15, "ffmpeg -ss 15 (opens)");
    // These cases have no peer command, so their peer and ratio columns print dashes.
    Row(cases[4].what, ours[4], -1, "");
    Row(cases[5].what, ours[5], -1, "");
    // Counts the calibration, the cache filling and the peers too, since neither total is ever
    // reset.
    std::printf("server: %zu requests over %zu connections in the whole run (peers included)\n",
                server.AllRequests(), server.Connections());
    if (has_mpv) {
        Row(cases[0].what, ours[0], mpv(0), "mpv --frames=1");
        Row(cases[1].what, ours[1], mpv(90), "mpv --start=90");
    } else {
        std::printf("(mpv is not installed: no mpv rows)\n");
    }
    const auto median_ms = [](const std::vector<Sample>& samples) {
        std::vector<double> ms;
        for (const Sample& s : samples) {
            ms.push_back(s.ms);
        }
        return Median(ms);
    };
    // Printed only when both medians come from successful runs: 900 ms over 600 ms prints 1.50.
    if (median_ms(ours[0]) > 0 && median_ms(ours[1]) > 0) {
        std::printf("first frame at 90 s / first frame at 0: %.2f\n",
                    median_ms(ours[1]) / median_ms(ours[0]));
    }
    return 0;
}
