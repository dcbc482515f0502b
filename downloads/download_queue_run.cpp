#include "downloads/download_queue_run.h"

#include <chrono>
#include <cstdio>
#include <set>

#include "downloads/download_network_rule.h"
#include "downloads/download_notifications.h"

namespace vexa {
namespace {

constexpr std::chrono::milliseconds kEndCheckInterval{250};

bool queueIsIdle(DownloadHelper& manager) {
    return manager.currentDownloads().empty() &&
           Downloading::getDownloading(kDownloadWaiting).empty() &&
           Downloading::getDownloading(kDownloadRunning).empty();
}

std::string sizeText(std::uint64_t bytes) {
    char text[32];
    if (bytes < 1048576) {
        std::snprintf(text, sizeof text, "%.1fKB", static_cast<double>(bytes) / 1024.0);
    } else {
        std::snprintf(text, sizeof text, "%.1fMB", static_cast<double>(bytes) / 1048576.0);
    }
    return text;
}

}  // namespace

std::string describeProgress(const DownloadRunProgress& progress) {
    return std::to_string(progress.progress) + "% " + sizeText(progress.size) + " " +
           sizeText(static_cast<std::uint64_t>(progress.speed < 0 ? 0 : progress.speed)) + "/s";
}

DownloadRunResult runDownloadQueue(
    DownloadHelper& manager, LoopMainQueue& mainQueue, NotificationCenter& center,
    const Reachability& reachability,
    const std::function<void(const DownloadRunProgress&)>& onProgress) {
    DownloadRunResult result;
    if (!checkNetwork(reachability)) {
        result.networkAllowed = false;
        return result;
    }
    std::set<int> queued;
    for (int status : {kDownloadWaiting, kDownloadPaused}) {
        for (const Downloading& record : Downloading::getDownloading(status)) {
            queued.insert(record.id);
            if (status == kDownloadPaused) {
                Downloading::updateStatus(record.id, kDownloadWaiting);
            }
        }
    }
    NotificationCenter::Observation progressWatch = center.addObserver(
        kDownloadingStatusChangedNotification,
        [&onProgress](const Notification& notification) {
            if (!onProgress || !notification.userInfo) {
                return;
            }
            const NotificationPayload& info = *notification.userInfo;
            DownloadRunProgress progress;
            progress.id = std::any_cast<int>(info.at("downloadingId"));
            progress.progress = std::any_cast<int>(info.at("progress"));
            progress.speed = std::any_cast<int>(info.at("speed"));
            progress.size = std::any_cast<std::uint32_t>(info.at("fileSize"));
            onProgress(progress);
        },
        &manager);
    mainQueue.post([&manager] { manager.downloadNext(); });
    const MainQueue::TimerId endCheck =
        mainQueue.scheduleTimer(kEndCheckInterval, kEndCheckInterval, [&manager, &mainQueue] {
            manager.waitForStartPasses();
            if (queueIsIdle(manager)) {
                mainQueue.quit();
            }
        });
    mainQueue.run();
    mainQueue.cancelTimer(endCheck);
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
