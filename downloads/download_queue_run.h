// Running the download queue to its end without screens, for tools: everything unfinished
// is put back in the queue (also what a killed run left behind), then the main queue runs
// until nothing waits or downloads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "downloads/download_helper.h"
#include "platform/services/loop_main_queue.h"

namespace vexa {

struct DownloadRunProgress {
    int id = 0;
    int progress = 0;  // percent
    int speed = 0;     // bytes per second
    std::uint64_t size = 0;
};

struct DownloadRunResult {
    bool networkAllowed = true;  // false: nothing ran (no network, or cellular with Wi-Fi only)
    int done = 0;                // downloads finished by this run
    int failed = 0;              // downloads that failed in this run
    int paused = 0;              // left paused (the free space ran out)
};

// `manager` uses `mainQueue`; call this on the thread that is to run the main
// queue, with the manager created and stopAll done as at every start. Paused and waiting
// downloads are queued again in queue order; failed ones stay failed.
DownloadRunResult runDownloadQueue(
    DownloadHelper& manager, LoopMainQueue& mainQueue, const Reachability& reachability,
    const std::function<void(const DownloadRunProgress&)>& onProgress);

// "42% 1.2MB 300KB/s", for a progress line.
std::string describeProgress(const DownloadRunProgress& progress);

}  // namespace vexa
