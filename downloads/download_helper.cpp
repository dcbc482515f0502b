#include "downloads/download_helper.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <stdexcept>
#include <utility>

#include "downloads/download_budget.h"
#include "downloads/download_network_rule.h"
#include "downloads/download_notifications.h"
#include "platform/log/log.h"
#include "platform/services/backup_exclusion.h"
#include "store/setting.h"

namespace vexa {
namespace {

constexpr std::chrono::milliseconds kPollInterval{1000};
constexpr std::chrono::milliseconds kResetDelay{100};
// Progress reaches the table at most once in this many seconds while a download runs.
constexpr std::int64_t kSaveIntervalSeconds = 2;

std::mutex& instanceLock() {
    static std::mutex lock;
    return lock;
}

// Deliberately never destroyed: the manager lives for the whole run of the application,
// and its timers and notifications must not outlive the main queue at exit.
DownloadHelper* sharedInstance = nullptr;  // guarded by instanceLock()

std::int64_t nowSeconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace

DownloadHelper::DownloadHelper(DownloadEnvironment environment)
    : environment_(std::move(environment)) {
    {
        std::lock_guard<std::recursive_mutex> lock(dataLock_);
        removeLeftOverFolders();
        downloading_ = false;
    }
    passThread_ = std::thread([this] { runStartPasses(); });
    checkStatusTimer_ = environment_.mainQueue.scheduleTimer(kPollInterval, kPollInterval,
                                                             [this] { checkStatus(); });
}

DownloadHelper::~DownloadHelper() {
    *alive_ = false;
    environment_.mainQueue.cancelTimer(checkStatusTimer_);
    {
        std::lock_guard<std::mutex> lock(passLock_);
        stopping_ = true;
    }
    passWake_.notify_all();
    passThread_.join();
    std::lock_guard<std::recursive_mutex> lock(dataLock_);
    for (MainQueue::TimerId timer : resetTimers_) {
        environment_.mainQueue.cancelTimer(timer);
    }
    closeCatcher();
    giveBackIdleTimerLocked();
    endBackgroundTaskLocked();
}

DownloadHelper& DownloadHelper::getInstance(const DownloadEnvironment& environment) {
    std::lock_guard<std::mutex> lock(instanceLock());
    if (sharedInstance == nullptr) {
        sharedInstance = new DownloadHelper(environment);
    }
    return *sharedInstance;
}

void DownloadHelper::destroyInstance() {
    DownloadHelper* instance = nullptr;
    {
        std::lock_guard<std::mutex> lock(instanceLock());
        instance = std::exchange(sharedInstance, nullptr);
    }
    delete instance;
}

DownloadHelper& DownloadHelper::getInstance() {
    std::lock_guard<std::mutex> lock(instanceLock());
    if (sharedInstance == nullptr) {
        throw std::logic_error("the download manager is used before it was created");
    }
    return *sharedInstance;
}

void DownloadHelper::removeLeftOverFolders() {
    const std::optional<std::set<int>> ids = Downloading::getAllIds();
    if (!ids) {
        // Without the table every folder would look left over; keep them all.
        log::warning("downloads", "the download table cannot be read; no folder removed");
        return;
    }
    const std::filesystem::path root = Setting::getDownloadingFolder();
    std::error_code ec;
    std::vector<std::filesystem::path> leftOvers;
    for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
        // A download's folder is named by its id and nothing else: "12-old" is not 12's.
        const std::string name = entry.path().filename().string();
        int id = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
        if (error != std::errc() || end != name.data() + name.size() || ids->count(id) == 0) {
            leftOvers.push_back(entry.path());
        }
    }
    for (const std::filesystem::path& path : leftOvers) {
        std::filesystem::remove_all(path, ec);
        if (ec) {
            log::warning("downloads", "cannot remove " + path.string() + ": " + ec.message());
        }
    }
}

void DownloadHelper::postEnded(const Downloading& record) {
    environment_.mainQueue.post([&center = environment_.notificationCenter, sender = this, record] {
        center.postNotificationName(kDownloadEndedNotification, sender,
                                    NotificationPayload{{kDownloadingRecordKey, record}});
    });
}

void DownloadHelper::postChanged(std::optional<Downloading> record) {
    std::optional<NotificationPayload> payload;
    if (record) {
        payload = NotificationPayload{{kDownloadingRecordKey, *record}};
    }
    environment_.mainQueue.post(
        [&center = environment_.notificationCenter, sender = this, payload = std::move(payload)] {
            center.postNotificationName(kDownloadingChangedNotification, sender, payload);
        });
}

bool DownloadHelper::queue(const std::string& path, const std::string& name,
                           const std::string& thumbnail, int downloadVideoId,
                           const std::string& downloadVideoInfoUrl, std::string* refusal) {
    std::lock_guard<std::recursive_mutex> lock(dataLock_);
    if (path.empty() || name.empty() || Downloading::getDownloadingByUrl(path)) {
        return false;
    }
    if (std::optional<std::string> over = budgetRefusal()) {
        if (refusal != nullptr) {
            *refusal = std::move(*over);
        }
        return false;
    }
    Downloading record;
    record.url = path;
    record.name = name;
    record.thumbnailUrl = thumbnail;
    record.downloadVideoId = downloadVideoId;
    record.downloadVideoInfoUrl = downloadVideoInfoUrl;
    if (!Downloading::insert(record)) {
        return false;
    }
    // The playlist is the player's temporary file, deleted when the player closes: a
    // download waiting behind another must not depend on it.
    const std::optional<Downloading> inserted = Downloading::getDownloadingByUrl(path);
    if (!inserted || !Downloading::securePlaylist(inserted->id, path)) {
        if (inserted) {
            Downloading::deleteById(inserted->id);
        }
        return false;
    }
    postChanged(std::nullopt);
    if (runningCountLocked() < Setting::getDownloadCount()) {
        downloadNext();
    }
    return true;
}

void DownloadHelper::cancel(int id) {
    std::lock_guard<std::recursive_mutex> lock(dataLock_);
    auto job = currentCatcherDictionary_.find(id);
    if (job != currentCatcherDictionary_.end()) {
        stopCatcherDownloading(job->second);
        removeRunningLocked(id);
        downloadNext();
    }
    Downloading::deleteById(id);
}

void DownloadHelper::toggleStatus(int id) {
    std::lock_guard<std::recursive_mutex> lock(dataLock_);
    std::optional<Downloading> record;
    for (const Downloading& running : currentDownLoadArray_) {
        if (running.id == id) {
            record = running;
        }
    }
    if (!record) {
        record = Downloading::getDownloadingById(id);
    }
    if (!record) {
        return;
    }
    switch (record->status) {
        case kDownloadRunning:
        case kDownloadWaiting:
            record->status = kDownloadPaused;
            break;
        case kDownloadFailed:
        case kDownloadPaused:
            record->status = kDownloadWaiting;
            break;
        default:
            break;
    }
    Downloading::updateProgress(id, record->progress, record->size, record->duration);
    Downloading::updateStatus(id, record->status);
    postChanged(record);
    auto job = currentCatcherDictionary_.find(id);
    if (record->status == kDownloadPaused && job != currentCatcherDictionary_.end()) {
        stopCatcherDownloading(job->second);
        removeRunningLocked(id);
    }
    if (runningCountLocked() < Setting::getDownloadCount()) {
        downloadNext();
    }
}

void DownloadHelper::stopAllJobsLocked() {
    for (const auto& [id, handle] : currentCatcherDictionary_) {
        stopCatcherDownloading(handle);
    }
    currentDownLoadArray_.clear();
    currentCatcherDictionary_.clear();
    currentStateDictionary_.clear();
}

void DownloadHelper::stopAll() {
    std::lock_guard<std::recursive_mutex> lock(dataLock_);
    if (!currentDownLoadArray_.empty()) {
        stopAllJobsLocked();
        closeCatcher();
        giveBackIdleTimerLocked();
    }
    Downloading::stopAll();
    postChanged(std::nullopt);
}

void DownloadHelper::pauseCurrent() {
    std::lock_guard<std::recursive_mutex> lock(dataLock_);
    if (!currentDownLoadArray_.empty()) {
        stopAllJobsLocked();
        postChanged(std::nullopt);
        closeCatcher();
        giveBackIdleTimerLocked();
    }
    downloading_ = false;
}

void DownloadHelper::downloadNext() {
    if (!checkNetwork(environment_.reachability)) {
        return;
    }
    if (environment_.checkFreeSpace && !environment_.checkFreeSpace()) {
        Downloading::stopAll();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(passLock_);
        ++passesRequested_;
    }
    passWake_.notify_all();
}

void DownloadHelper::waitForStartPasses() {
    std::unique_lock<std::mutex> lock(passLock_);
    const std::uint64_t target = passesRequested_;
    passWake_.wait(lock, [&] { return passesDone_ >= target || stopping_; });
}

void DownloadHelper::runStartPasses() {
    std::unique_lock<std::mutex> lock(passLock_);
    for (;;) {
        passWake_.wait(lock, [&] { return stopping_ || passesRequested_ > passesDone_; });
        if (stopping_) {
            return;
        }
        // Requests that arrived before this pass begins are all served by it: a pass starts
        // downloads up to the limit whatever asked for it.
        const std::uint64_t served = passesRequested_;
        lock.unlock();
        startPass();
        lock.lock();
        passesDone_ = served;
        passWake_.notify_all();
    }
}

void DownloadHelper::startPass() {
    std::lock_guard<std::mutex> passGuard(downloadLock_);
    std::lock_guard<std::recursive_mutex> lock(dataLock_);
    const int limit = Setting::getDownloadCount();
    std::set<int> tried;
    if (!downloading_) {
        downloading_ = true;
        for (Downloading& record : Downloading::getDownloading(kDownloadRunning)) {
            if (currentCatcherDictionary_.count(record.id) != 0) {
                continue;
            }
            tried.insert(record.id);
            if (runningCountLocked() < limit) {
                startDownloadLocked(record);
            } else {
                Downloading::updateStatus(record.id, kDownloadWaiting);
            }
        }
    }
    while (runningCountLocked() < limit) {
        std::optional<Downloading> next = Downloading::getNextDownloading();
        // A row met twice could not be moved on (a table that takes no writes): stop rather
        // than start it over and over.
        if (!next || !tried.insert(next->id).second) {
            break;
        }
        startDownloadLocked(*next);
    }
    updateIdleTimerLocked();
}

bool DownloadHelper::startDownloadLocked(Downloading& record) {
    const std::filesystem::path folder = Downloading::getM3u8Folder(record.id);
    const std::string playlist = Downloading::copyPathToPath(record.url, folder);
    const int handle =
        playlist.empty() ? -1 : startCatcherDownloading(playlist.c_str(), folder.c_str());
    if (handle < 0) {
        log::warning("downloads", "download " + std::to_string(record.id) +
                                      " cannot start from \"" + playlist + "\"");
        Downloading::setFailureReason(record.id, playlist.empty()
                                                     ? "its playlist is gone"
                                                     : "its playlist cannot be read as a playlist");
        record.status = kDownloadFailed;
        Downloading::updateStatus(record.id, kDownloadFailed);
        postChanged(std::nullopt);
        postEnded(record);
        return false;
    }
    Downloading::setFailureReason(record.id, "");
    Downloading::updateStatus(record.id, kDownloadRunning);
    record.status = kDownloadRunning;
    currentDownLoadArray_.push_back(record);
    currentCatcherDictionary_[record.id] = handle;
    return true;
}

void DownloadHelper::updateIdleTimerLocked() {
    if (!currentDownLoadArray_.empty()) {
        if (!setIdleTimer_) {
            if (environment_.changeIdleTimerCount) {
                environment_.changeIdleTimerCount(1);
            }
            setIdleTimer_ = true;
        }
        return;
    }
    giveBackIdleTimerLocked();
    if (backgroundTask_) {
        environment_.mainQueue.post([this, alive = alive_] {
            if (*alive) {
                std::lock_guard<std::recursive_mutex> lock(dataLock_);
                endBackgroundTaskLocked();
            }
        });
    }
}

void DownloadHelper::giveBackIdleTimerLocked() {
    if (setIdleTimer_) {
        if (environment_.changeIdleTimerCount) {
            environment_.changeIdleTimerCount(-1);
        }
        setIdleTimer_ = false;
    }
}

void DownloadHelper::endBackgroundTaskLocked() {
    if (backgroundTask_ && environment_.backgroundTasks != nullptr) {
        environment_.backgroundTasks->endBackgroundTask(*backgroundTask_);
    }
    backgroundTask_.reset();
}

void DownloadHelper::removeRunningLocked(int id) {
    currentCatcherDictionary_.erase(id);
    currentStateDictionary_.erase(id);
    std::erase_if(currentDownLoadArray_, [id](const Downloading& d) { return d.id == id; });
}

void DownloadHelper::checkStatus() {
    std::lock_guard<std::recursive_mutex> lock(dataLock_);
    if (catcherPtr_ == nullptr) {
        return;
    }
    std::vector<int> ids;
    for (const Downloading& record : currentDownLoadArray_) {
        ids.push_back(record.id);
    }
    for (int id : ids) {
        auto found = std::find_if(currentDownLoadArray_.begin(), currentDownLoadArray_.end(),
                                  [id](const Downloading& d) { return d.id == id; });
        if (found == currentDownLoadArray_.end()) {
            continue;
        }
        Downloading& record = *found;
        auto job = currentCatcherDictionary_.try_emplace(id, -1).first;
        const int handle = job->second;
        Statistics& statistics = currentStateDictionary_[id];

        int state = 0;
        std::int64_t speed = 0;
        int progress = 0;
        std::int64_t duration = 0;
        std::int64_t size = 0;
        catch_manager_status(catcherPtr_, handle, &state, &speed, &progress, &duration, &size);
        addBackUpForFileitems(id);
        if (state == 0) {
            continue;
        }
        if (state == CATCH_DONE || state == CATCH_FAILED) {
            const int status = state == CATCH_DONE ? kDownloadDone : kDownloadFailed;
            if (status == kDownloadDone) {
                record.progress = 100;
                if (duration != 0) {
                    record.duration = static_cast<int>(duration);
                }
                record.size = static_cast<std::uint64_t>(size);
                Downloading::updateProgress(id, record.progress, record.size, record.duration);
            }
            if (status != record.status) {
                if (status == kDownloadFailed) {
                    Downloading::setFailureReason(
                        id,
                        "a segment could not be fetched or stored (its server, the network "
                        "or the disk failed)");
                }
                record.status = status;
                Downloading::updateStatus(id, status);
                postChanged(std::nullopt);
                postEnded(record);
            }
            stopCatcherDownloading(handle);
            removeRunningLocked(id);
            downloadNext();
            continue;
        }
        record.progress = progress;
        if (duration != 0) {
            record.duration = static_cast<int>(duration);
        }
        record.size = static_cast<std::uint64_t>(size);
        const std::int64_t now = nowSeconds();
        if (statistics.lastSaveTime == -1) {
            statistics.lastSaveTime = now;
        } else if (now - statistics.lastSaveTime > kSaveIntervalSeconds) {
            statistics.lastSaveTime = now;
            Downloading::updateProgress(id, record.progress, record.size, record.duration);
        }
        notifyStatusChanged(id, state, static_cast<int>(speed), progress, duration,
                            static_cast<std::uint64_t>(size));
        const int speedAndProgress = static_cast<int>(speed) + progress;
        if (speedAndProgress == statistics.lastSpeed) {
            if (++statistics.sameSpeedCount > kStallPolls) {
                statistics.sameSpeedCount = 0;
                resetTimers_.push_back(environment_.mainQueue.scheduleTimer(
                    kResetDelay, std::chrono::milliseconds(0), [this, id] { reset(id); }));
            }
        } else {
            statistics.sameSpeedCount = 0;
        }
        statistics.lastSpeed = speedAndProgress;
    }
}

void DownloadHelper::reset(int id) {
    std::lock_guard<std::recursive_mutex> lock(dataLock_);
    auto job = currentCatcherDictionary_.find(id);
    if (job != currentCatcherDictionary_.end()) {
        stopCatcherDownloading(job->second);
    }
    removeRunningLocked(id);
    downloading_ = false;
    downloadNext();
}

RefPtr<VPlaylistCatchManager> DownloadHelper::getCatcherPtr() {
    std::lock_guard<std::recursive_mutex> lock(dataLock_);
    if (catcherPtr_ == nullptr) {
        catcherPtr_ = catch_manager_new();
    }
    return RefPtr<VPlaylistCatchManager>(catcherPtr_);
}

int DownloadHelper::startCatcherDownloading(const char* path, const char* folder) {
    std::lock_guard<std::recursive_mutex> lock(dataLock_);
    RefPtr<VPlaylistCatchManager> manager = getCatcherPtr();
    if (!manager) {
        return -1;
    }
    const int handle = catch_manager_add(manager.get(), path, folder);
    if (handle != -1) {
        catch_manager_start(manager.get(), handle);
    }
    if (!backgroundTask_ && environment_.backgroundTasks != nullptr) {
        backgroundTask_ = environment_.backgroundTasks->beginBackgroundTask(
            [this, &mainQueue = environment_.mainQueue, alive = alive_] {
                mainQueue.post([this, alive] {
                    if (!*alive) {
                        return;
                    }
                    {
                        std::lock_guard<std::recursive_mutex> taskLock(dataLock_);
                        endBackgroundTaskLocked();
                    }
                    pauseCurrent();
                });
            });
    }
    return handle;
}

void DownloadHelper::stopCatcherDownloading(int handle) {
    std::lock_guard<std::recursive_mutex> lock(dataLock_);
    catch_manager_stop(catcherPtr_, handle);
    catch_manager_remove(catcherPtr_, handle);
}

void DownloadHelper::closeCatcher() {
    std::lock_guard<std::recursive_mutex> lock(dataLock_);
    if (catcherPtr_ == nullptr) {
        return;
    }
    stopAllJobsLocked();
    catch_manager_close(catcherPtr_);
    catcherPtr_ = nullptr;
}

void DownloadHelper::addBackUpForFileitems(int id) {
    const std::filesystem::path folder = Setting::getDownloadingFolder() / std::to_string(id);
    std::string error;
    // The tag covers every file the folder holds, now and later. A folder removed behind our
    // back is not made again here: the download then fails on its own.
    markExcludedFromBackup(folder, error);
}

void DownloadHelper::notifyStatusChanged(int id, int state, int speed, int progress,
                                         std::int64_t duration, std::uint64_t fileSize) {
    {
        std::lock_guard<std::recursive_mutex> lock(dataLock_);
        if (backgroundMode_) {
            return;
        }
    }
    NotificationPayload payload{
        {"downloadingId", id},  {"state", state},
        {"speed", speed},       {"progress", progress},
        {"duration", duration}, {"fileSize", static_cast<std::uint32_t>(fileSize & 0xffffffffu)},
    };
    environment_.mainQueue.post(
        [&center = environment_.notificationCenter, sender = this, payload = std::move(payload)] {
            center.postNotificationName(kDownloadingStatusChangedNotification, sender, payload);
        });
}

void DownloadHelper::setBackgroundMode(bool on) {
    std::lock_guard<std::recursive_mutex> lock(dataLock_);
    backgroundMode_ = on;
}

std::vector<Downloading> DownloadHelper::currentDownloads() {
    std::lock_guard<std::recursive_mutex> lock(dataLock_);
    return currentDownLoadArray_;
}

}  // namespace vexa
