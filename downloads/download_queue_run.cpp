/*
 * Runs the whole download queue to its end on the given main queue. Paused rows are set back to
 * waiting, progress events are forwarded to the callback, and a start pass is requested. Every 250
 * ms a timer checks whether anything is left to do, and quits the loop when nothing is. The rows
 * queued at the start are then counted by final status.
 */
#include "downloads/download_queue_run.h"

#include <chrono>
#include <cstdio>
#include <set>

#include "downloads/download_network_rule.h"

namespace vexa {
namespace {

constexpr std::chrono::milliseconds kEndCheckInterval{250};

// The queue counts as idle when a row is paused, for example by the free-space check in the start
// pass, so the loop still ends.
bool queueIsIdle(DownloadHelper& manager) {
    return manager.currentDownloads().empty() &&
           Downloading::getDownloading(kDownloadWaiting).empty() &&
           Downloading::getDownloading(kDownloadRunning).empty();
}

std::string sizeText(std::uint64_t bytes) {
    char text[32];
    // 1048576 bytes is 1 MB: 1536 bytes gives "1.5KB" and 3145728 gives "3.0MB".
    if (bytes < 1048576) {
        std::snprintf(text, sizeof text, "%.1fKB", static_cast<double>(bytes) / 1024.0);
    } else {
        std::snprintf(text, sizeof text, "%.1fMB", static_cast<double>(bytes) / 1048576.0);
    }
    return text;
}

}  // namespace

std::string describeProgress(const DownloadRunProgress& progress) {
    // A negative speed shows as 0. For example, 42, 1572864 and 204800 give "42% 1.5MB 200.0KB/s".
    return std::to_string(progress.progress) + "% " + sizeText(progress.size) + " " +
           sizeText(static_cast<std::uint64_t>(progress.speed < 0 ? 0 : progress.speed)) + "/s";
}

DownloadRunResult runDownloadQueue(
    DownloadHelper& manager, LoopMainQueue& mainQueue, const Reachability& reachability,
    const std::function<void(const DownloadRunProgress&)>& onProgress) {
    DownloadRunResult result;
    if (!checkNetwork(reachability)) {
        result.networkAllowed = false;
        return result;
    }
    // Only the ids gathered here are counted in the result. Paused rows become waiting so that the
    // start pass picks them up.
    std::set<int> queued;
    for (int status : {kDownloadWaiting, kDownloadPaused}) {
        for (const Downloading& record : Downloading::getDownloading(status)) {
            queued.insert(record.id);
            if (status == kDownloadPaused) {
                Downloading::updateStatus(record.id, kDownloadWaiting);
            }
        }
    }
    const DownloadListeners::Subscription progressWatch =
        manager.subscribe([&onProgress](const DownloadEvent& event) {
            const auto* status = std::get_if<DownloadProgressed>(&event);
            if (!onProgress || status == nullptr) {
                return;
            }
            DownloadRunProgress progress;
            progress.id = status->downloadingId;
            progress.progress = status->progress;
            progress.speed = status->speed;
            progress.size = status->fileSize;
            onProgress(progress);
        });
    mainQueue.post([&manager] { manager.downloadNext(); });
    const MainQueue::TimerId endCheck =
        mainQueue.scheduleTimer(kEndCheckInterval, kEndCheckInterval, [&manager, &mainQueue] {
            // This waits until the passes already asked for have run. Otherwise the queue could
            // look idle before the first pass starts anything.
            manager.waitForStartPasses();
            if (queueIsIdle(manager)) {
                mainQueue.quit();
            }
        });
    mainQueue.run();
    mainQueue.cancelTimer(endCheck);
    // A row deleted meanwhile, such as a cancelled one, is counted in no total.
    for (int id : queued) {
        std::optional<Downloading> record = Downloading::getDownloadingById(id);
        if (!record) {
            continue;
        }
        result.done += record->status == kDownloadDone ? 1 : 0;
        result.failed += record->status == kDownloadFailed ? 1 : 0;
        result.paused += record->status == kDownloadPaused ? 1 : 0;
    }
    return result;
}

}  // namespace vexa
