// vexa-fetch: downloads a playlist for offline use through the catch manager.
//
//   vexa-fetch [--no-network] [--quiet] [--io-timeout MS] URL CACHE_DIR
//
// Exit status: 0 when every segment is cached, 1 when the playlist cannot be had or the
// download gives up (with the segments and their reasons on standard error), 2 for a wrong
// command line, 128 + N when signal N stopped it (what was fetched stays, and the next run
// resumes).
#include <sys/statvfs.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/base/crash_guard.h"
#include "engine/base/os_file.h"
#include "engine/base/wake_signal.h"
#include "engine/cache/catch_manager.h"
#include "platform/log/error_text.h"
#include "tools/common/help_version.h"
#include "tools/common/open_failure.h"
#include "tools/common/stop_signals.h"
#include "tools/vexa-fetch/fetch_progress.h"

namespace {

// The fetch loop sees the stop at once; a wait elsewhere (the playlist's download) ends with
// the process after the grace.
constexpr auto kStopGrace = std::chrono::milliseconds(800);
// The progress line is redrawn at most this often (ProgressLine's own spacing).
constexpr int kProgressRedrawMs = 1000;

// Rung by a stop signal and by every change of the catcher's state; the fetch loop sleeps on
// it. Made before the signal thread starts and never destroyed: that thread may ring it while
// the process exits.
WakeSignal* g_fetch_wake = nullptr;

void OnStopSignal(int) {
    std::fputs("vexa-fetch: stopped; what was fetched is kept, run again to resume\n", stderr);
    g_fetch_wake->Ring();
}

constexpr const char* kUsage =
    "usage: vexa-fetch [--no-network] [--quiet] [--io-timeout MS] URL CACHE_DIR\n"
    "Downloads the playlist at URL and its segments into CACHE_DIR; a later run resumes.\n"
    "  --no-network     download nothing: report what CACHE_DIR holds of the playlist\n"
    "  --quiet          no progress line and no summary\n"
    "  --io-timeout MS  how long a request waits for the server to send anything\n"
    "                   (default 30000); a segment whose server stays silent a few times\n"
    "                   in a row is given up\n"
    "  --help, --version\n";

struct Options {
    bool no_network = false;
    bool quiet = false;
    int io_timeout_ms = 0;  // 0: the engine's default
    std::string url;
    std::string cache_dir;
};

int Usage(const char* message) {
    std::fprintf(stderr, "vexa-fetch: %s\n%s", message, kUsage);
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "vexa-fetch: %s\n", message.c_str());
    return 1;
}

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options_end && arg == "--") {
            options_end = true;
        } else if (!options_end && arg == "--no-network") {
            options->no_network = true;
        } else if (!options_end && arg == "--quiet") {
            options->quiet = true;
        } else if (!options_end && arg == "--io-timeout") {
            int value = 0;
            const char* text = i + 1 < argc ? argv[++i] : "";
            const auto [end, code] = std::from_chars(text, text + std::strlen(text), value);
            if (code != std::errc() || *end != '\0' || value <= 0) {
                *error = "--io-timeout takes a number of milliseconds above 0";
                return false;
            }
            options->io_timeout_ms = value;
        } else if (!options_end && arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        } else if (options->url.empty()) {
            options->url = arg;
        } else if (options->cache_dir.empty()) {
            options->cache_dir = arg;
        } else {
            *error = "too many arguments";
            return false;
        }
    }
    if (options->cache_dir.empty()) {
        *error = "a URL and a cache folder are needed";
        return false;
    }
    return true;
}

bool DiskNearlyFull(const std::string& dir) {
    struct statvfs info {};
    return statvfs(dir.c_str(), &info) == 0 &&
           static_cast<uint64_t>(info.f_bavail) * info.f_frsize < 1024 * 1024;
}

// What the cache holds, read from the files alone.
int ReportCache(VPlaylistCatchManager* manager, int id, const Options& options) {
    RefPtr<CPlaylistCatch> catcher = manager->FindCatch(id);
    RefPtr<CPlaylistParser> parser = catcher->GetParser();
    const int count = parser->GetSegmentCount();
    int complete = 0;
    int64_t present = 0;
    int64_t total = parser->GetTotalBytes();
    for (int i = 0; i < count; ++i) {
        const std::string path = catcher->GetCacheDir() + std::to_string(i) + ".mav";
        struct stat info {};
        if (os_stat(path.c_str(), &info) != 0) {
            continue;
        }
        SegmentInfo segment;
        parser->GetSegment(i, &segment);
        RefPtr<CCatchItem> item(new CCatchItem(segment.url, path.c_str(), i));
        item->SetMode(ITEM_MODE_NO_NETWORK);
        item->StartFetch();
        item->WaitStopped();
        complete += item->IsComplete() ? 1 : 0;
        present += static_cast<int64_t>(static_cast<double>(item->GetSize()) * item->GetProgress());
    }
    if (!options.quiet) {
        std::printf("%d of %d segments cached, %s%s%s in %s\n", complete, count,
                    FormatBytes(present).c_str(), total > 0 ? " of " : "",
                    total > 0 ? FormatBytes(total).c_str() : "", options.cache_dir.c_str());
    }
    return complete == count ? 0 : 1;
}

int64_t FetchedBytes(CPlaylistCatch* catcher) {
    int64_t fetched = 0;
    const int count = catcher->GetParser()->GetSegmentCount();
    for (int i = 0; i < count; ++i) {
        if (RefPtr<CCatchItem> item = catcher->FindItem(i)) {
            fetched += item->GetFetchedBytes();
        }
    }
    return fetched;
}

std::string FailedSegments(CPlaylistCatch* catcher) {
    std::string text;
    const int count = catcher->GetParser()->GetSegmentCount();
    for (int i = 0; i < count; ++i) {
        RefPtr<CCatchItem> item = catcher->FindItem(i);
        if (item && item->GetState() == ITEM_FAILED) {
            std::string url;
            item->GetUrl(&url);
            const std::string why = item->GetFailure();
            text +=
                "\n  segment " + std::to_string(i) + ": " + url + (why.empty() ? "" : ": ") + why;
        }
    }
    return text;
}

int Fetch(VPlaylistCatchManager* manager, int id, const Options& options) {
    RefPtr<CPlaylistCatch> catcher = manager->FindCatch(id);
    ProgressLine progress(!options.quiet);
    catcher->AddStateWake(g_fetch_wake);
    catch_manager_start(manager, id);
    int status = CATCH_DOWNLOADING;
    for (;;) {
        // Read before the state is: a change after this point ends the wait below at once.
        const uint64_t seen = g_fetch_wake->Count();
        int percent = 0;
        int64_t speed = 0;
        catch_manager_status(manager, id, &status, &speed, &percent, nullptr, nullptr);
        const bool finished = status != CATCH_DOWNLOADING;
        progress.Update(FormatProgress(percent, catcher->GetDownloadedBytes(), speed), finished);
        if (finished || stop_signal_received() != 0) {
            break;
        }
        // Only the progress line needs a look without a change of state.
        g_fetch_wake->WaitPast(seen, options.quiet ? -1 : kProgressRedrawMs);
    }
    catcher->RemoveStateWake(g_fetch_wake);
    progress.Finish();
    const std::string failed = FailedSegments(catcher.get());
    catch_manager_stop(manager, id);
    if (stop_signal_received() != 0) {
        return 128 + stop_signal_received();
    }
    if (status == CATCH_FAILED) {
        std::string reason = "giving up: segments keep failing";
        if (DiskNearlyFull(options.cache_dir)) {
            reason += " (the disk holding " + options.cache_dir + " is full)";
        }
        return Fail(reason + failed);
    }
    if (!options.quiet) {
        std::printf("%d segments cached, %s in %s; %lld bytes downloaded now\n",
                    catcher->GetParser()->GetSegmentCount(),
                    FormatBytes(catcher->GetTotalBytes()).c_str(), options.cache_dir.c_str(),
                    static_cast<long long>(FetchedBytes(catcher.get())));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (answer_help_or_version(argc, argv, "vexa-fetch", kUsage)) {
        return 0;
    }
    g_fetch_wake = new WakeSignal;
    g_fetch_wake->AddRef();  // the process's own reference, never released
    install_stop_signals(OnStopSignal, kStopGrace);
    os_crash_guard_install();
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, &options, &error)) {
        return Usage(error.c_str());
    }
    std::error_code ec;
    if (!options.no_network) {
        std::filesystem::create_directories(options.cache_dir, ec);
        if (ec || access(options.cache_dir.c_str(), W_OK | X_OK) != 0) {
            return Fail("cannot write the cache folder " + options.cache_dir +
                        (ec ? ": " + ec.message() : ": " + vexa::errorText(errno)));
        }
    }
    catch_manager_t manager = catch_manager_new();
    manager->SetNoNetwork(options.no_network);
    manager->SetIoTimeout(options.io_timeout_ms);
    const int id = catch_manager_add(manager, options.url.c_str(), options.cache_dir.c_str());
    int result = 0;
    if (id < 0) {
        result = Fail(options.no_network
                          ? "no playlist for " + options.url + " is cached in " + options.cache_dir
                          : "cannot get a playlist from " + options.url + ": " +
                                describe_open_failure(options.url, "a playlist"));
    } else if (options.no_network) {
        result = ReportCache(manager, id, options);
    } else {
        result = Fetch(manager, id, options);
    }
    catch_manager_close(manager);
    return result;
}
