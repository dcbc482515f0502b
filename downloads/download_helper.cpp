/*
 * Runs the download manager as a process-wide instance. Public calls change the download table
 * under rowLock_. A dedicated thread runs posted work and the start passes that begin downloads up
 * to the configured count. A one-second main-queue timer polls the catch manager for every running
 * job. The poll gathers progress, endings and stalls under stateLock_ and hands the database
 * writes to that thread through finishPoll, which then asks for a new pass. Running jobs are kept
 * in three collections keyed by download id: the running records, their handles and their
 * statistics. Events reach listeners on the main queue only while alive_ is still true.
 */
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
#include "platform/log/log.h"
#include "platform/services/backup_exclusion.h"
#include "store/setting.h"

namespace vexa {
namespace {

// Also sets the rate of DownloadProgressed events: one per poll.
constexpr std::chrono::milliseconds kPollInterval{1000};
// The delay between spotting a stalled job and resetting it.
constexpr std::chrono::milliseconds kResetDelay{100};
// Progress reaches the table at most once in this many seconds while a download runs.
constexpr std::int64_t kSaveIntervalSeconds = 2;

// A function-local static, so the lock exists before the first getInstance call whatever the order
// of static initialisation.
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
    // The worker thread starts before any work is posted, and it runs posted work in the order it
    // was posted.
    passThread_ = std::thread([this] { runStartPasses(); });
    // The first work of the start-pass thread, before any pass: the table is read and folders
    // are removed off the caller's thread, the app's main thread.
    postWork([this] {
        std::lock_guard<std::mutex> lock(rowLock_);
        removeLeftOverFolders();
    });
    // Scheduled last. checkStatus returns at once until the first download creates the catch
    // manager.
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
    // stopping_ is set before the join, and the worker finishes all posted work before it returns.
    passThread_.join();
    // Timer ids are swapped out under stateLock_, then cancelled outside it.
    std::vector<MainQueue::TimerId> resetTimers;
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        resetTimers.swap(resetTimers_);
    }
    for (MainQueue::TimerId timer : resetTimers) {
        environment_.mainQueue.cancelTimer(timer);
    }
    std::lock_guard<std::mutex> lock(rowLock_);
    closeCatcher();
    giveBackIdleTimer();
    endBackgroundTask();
}

DownloadHelper& DownloadHelper::getInstance(const DownloadEnvironment& environment) {
    std::lock_guard<std::mutex> lock(instanceLock());
    // The environment is used only on first creation; later calls get the existing instance and
    // their argument is ignored.
    if (sharedInstance == nullptr) {
        sharedInstance = new DownloadHelper(environment);
    }
    return *sharedInstance;
}

void DownloadHelper::destroyInstance() {
    DownloadHelper* instance = nullptr;
    {
        std::lock_guard<std::mutex> lock(instanceLock());
        // The pointer is taken out under the lock and deleted outside it, so the destructor's join
        // never runs while instanceLock() is held.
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
    // With ec, a missing root folder yields no entries instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
        // A download's folder is named by its id and nothing else: "12-old" is not 12's.
        const std::string name = entry.path().filename().string();
        int id = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
        // With 7 in the table, folder "7" is kept, while "7.tmp", "x" and "9" (9 not in the table)
        // are removed.
        if (error != std::errc() || end != name.data() + name.size() || ids->count(id) == 0) {
            leftOvers.push_back(entry.path());
        }
    }
    for (const std::filesystem::path& path : leftOvers) {
        // ec is overwritten on each removal, so each failure is logged for its own path.
        std::filesystem::remove_all(path, ec);
        if (ec) {
            log::warning("downloads", "cannot remove " + path.string() + ": " + ec.message());
        }
    }
}

void DownloadHelper::post(DownloadEvent event) {
    // The event is copied into the closure, and alive is checked on the main queue just before the
    // listeners are notified.
    environment_.mainQueue.post([this, alive = alive_, event = std::move(event)] {
        if (*alive) {
            listeners_.notify(event);
        }
    });
}

DownloadListeners::Subscription DownloadHelper::subscribe(DownloadListeners::Listener listener) {
    return listeners_.subscribe(std::move(listener));
}

bool DownloadHelper::queue(const std::string& path, const std::string& name,
                           const std::string& thumbnail, int downloadVideoId,
                           const std::string& downloadVideoInfoUrl, std::string* refusal) {
    std::lock_guard<std::mutex> lock(rowLock_);
    // An empty path or name, or an address already in the table, is refused without a refusal
    // text; only the budget gives one.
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
    // If the row cannot be read back or its playlist cannot be secured, the row is deleted again,
    // so a failed call leaves no row behind.
    if (!inserted || !Downloading::securePlaylist(inserted->id, path)) {
        if (inserted) {
            Downloading::deleteById(inserted->id);
        }
        return false;
    }
    post(DownloadAdded{*inserted});
    // downloadNext only requests a pass; the worker thread starts the download.
    if (runningCount() < Setting::getDownloadCount()) {
        downloadNext();
    }
    return true;
}

void DownloadHelper::cancel(int id) {
    std::lock_guard<std::mutex> lock(rowLock_);
    // takeJob drops the id from all three running collections. A pass is requested only if a job
    // was actually freed; the row itself is deleted either way.
    if (std::optional<int> handle = takeJob(id)) {
        stopCatcherDownloading(*handle);
        downloadNext();
    }
    Downloading::deleteById(id);
    post(DownloadRemoved{id});
}

void DownloadHelper::toggleStatus(int id) {
    std::lock_guard<std::mutex> lock(rowLock_);
    std::optional<Downloading> record;
    {
        // The running copy is preferred because the table receives progress only every few
        // seconds.
        std::lock_guard<std::mutex> state(stateLock_);
        for (const Downloading& running : currentDownLoadArray_) {
            if (running.id == id) {
                record = running;
            }
        }
    }
    if (!record) {
        record = Downloading::getDownloadingById(id);
    }
    if (!record) {
        return;
    }
    // Running or Waiting becomes Paused; Failed or Paused becomes Waiting. Any other status is
    // written back and announced unchanged.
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
    // Progress is written first, so a pause keeps the running copy's latest numbers.
    Downloading::updateProgress(id, record->progress, record->size, record->duration);
    Downloading::updateStatus(id, record->status);
    post(DownloadChanged{*record});
    if (record->status == kDownloadPaused) {
        if (std::optional<int> handle = takeJob(id)) {
            stopCatcherDownloading(*handle);
        }
    }
    // After a pause, the freed slot starts the next waiting row; after a resume, the row just set
    // to Waiting may be the one started.
    if (runningCount() < Setting::getDownloadCount()) {
        downloadNext();
    }
}

void DownloadHelper::stopAllJobs() {
    std::map<int, int> jobs;
    {
        std::lock_guard<std::mutex> state(stateLock_);
        // The swap empties the handles under the lock. The jobs are stopped outside it, because
        // stopping waits for them.
        jobs.swap(currentCatcherDictionary_);
        currentDownLoadArray_.clear();
        currentStateDictionary_.clear();
    }
    for (const auto& [id, handle] : jobs) {
        stopCatcherDownloading(handle);
    }
}

void DownloadHelper::stopAll() {
    std::lock_guard<std::mutex> lock(rowLock_);
    // The catcher is closed and the idle-timer count returned only when something runs.
    // Downloading::stopAll updates the table in every case.
    if (runningCount() > 0) {
        stopAllJobs();
        closeCatcher();
        giveBackIdleTimer();
    }
    Downloading::stopAll();
    post(DownloadsReloaded{});
}

void DownloadHelper::pauseCurrent() {
    std::lock_guard<std::mutex> lock(rowLock_);
    if (runningCount() > 0) {
        stopAllJobs();
        post(DownloadsReloaded{});
        closeCatcher();
        giveBackIdleTimer();
    }
    // Cleared so that the next startPass reads the rows still marked Running in the table and
    // restarts them.
    downloading_ = false;
}

void DownloadHelper::downloadNext() {
    // With no network, no pass is requested.
    if (!checkNetwork(environment_.reachability)) {
        return;
    }
    if (environment_.checkFreeSpace && !environment_.checkFreeSpace()) {
        // The caller may be the main thread, which does not wait on the database.
        postWork([this] {
            Downloading::stopAll();
            post(DownloadsReloaded{});
        });
        return;
    }
    {
        std::lock_guard<std::mutex> lock(passLock_);
        // Passes are counted, not queued: several requests made before the worker wakes are all
        // served by one pass.
        ++passesRequested_;
    }
    passWake_.notify_all();
}

void DownloadHelper::postWork(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(passLock_);
        work_.push_back(std::move(work));
        ++workPosted_;
    }
    passWake_.notify_all();
}

// Waits for every pass requested and every piece of work posted before this call. It also returns
// when the manager is stopping.
void DownloadHelper::waitForStartPasses() {
    std::unique_lock<std::mutex> lock(passLock_);
    const std::uint64_t passes = passesRequested_;
    const std::uint64_t work = workPosted_;
    passWake_.wait(lock, [&] { return (passesDone_ >= passes && workDone_ >= work) || stopping_; });
}

void DownloadHelper::runStartPasses() {
    std::unique_lock<std::mutex> lock(passLock_);
    for (;;) {
        passWake_.wait(
            lock, [&] { return stopping_ || !work_.empty() || passesRequested_ > passesDone_; });
        // Work handed over is done even when stopping: it writes down what already happened.
        if (!work_.empty()) {
            // Posted work always runs before a pass, one item at a time and without passLock_, so
            // callers can keep posting meanwhile.
            std::function<void()> next = std::move(work_.front());
            work_.pop_front();
            lock.unlock();
            next();
            lock.lock();
            ++workDone_;
            passWake_.notify_all();
            continue;
        }
        if (stopping_) {
            return;
        }
        // Requests that arrived before this pass begins are all served by it: a pass starts
        // downloads up to the limit whatever asked for it.
        const std::uint64_t served = passesRequested_;
        lock.unlock();
        startPass();
        lock.lock();
        // Set to the count taken at the start of the pass, not incremented, so requests that
        // arrive during the pass cause one more pass.
        passesDone_ = served;
        passWake_.notify_all();
    }
}

void DownloadHelper::startPass() {
    std::lock_guard<std::mutex> lock(rowLock_);
    const int limit = Setting::getDownloadCount();
    std::set<int> tried;
    // On the first pass after creation, pauseCurrent or reset, rows still marked Running are
    // resumed first. With a limit of 2 and three such rows, two start and the third goes back to
    // Waiting.
    if (!downloading_) {
        downloading_ = true;
        for (Downloading& record : Downloading::getDownloading(kDownloadRunning)) {
            {
                std::lock_guard<std::mutex> state(stateLock_);
                // A row that already has a job is left running as it is.
                if (currentCatcherDictionary_.count(record.id) != 0) {
                    continue;
                }
            }
            // Recorded even when its start fails, so the loop below will not pick the same row
            // again.
            tried.insert(record.id);
            if (runningCount() < limit) {
                startDownload(record);
            } else {
                Downloading::updateStatus(record.id, kDownloadWaiting);
            }
        }
    }
    while (runningCount() < limit) {
        std::optional<Downloading> next = Downloading::getNextDownloading();
        // A row met twice could not be moved on (a table that takes no writes): stop rather
        // than start it over and over.
        if (!next || !tried.insert(next->id).second) {
            break;
        }
        startDownload(*next);
    }
    // Runs after every pass, so the idle-timer count and the background task follow the number of
    // jobs now running.
    updateIdleTimer();
}

bool DownloadHelper::startDownload(Downloading& record) {
    const std::filesystem::path folder = Downloading::getM3u8Folder(record.id);
    const std::string playlist = Downloading::copyPathToPath(record.url, folder);
    // -1 comes from a missing playlist copy or from catch_manager_add.
    const int handle =
        playlist.empty() ? -1 : startCatcherDownloading(playlist.c_str(), folder.c_str());
    if (handle < 0) {
        log::warning("downloads", "download " + std::to_string(record.id) +
                                      " cannot start from \"" + playlist + "\"");
        Downloading::setFailureReason(record.id, playlist.empty()
                                                     ? "its playlist is gone"
                                                     : "its playlist cannot be read as a playlist");
        // A failed start returns false and leaves the record out of the running collections, so it
        // takes no slot.
        record.status = kDownloadFailed;
        Downloading::updateStatus(record.id, kDownloadFailed);
        post(DownloadEnded{record});
        return false;
    }
    // A successful start clears any failure reason left from an earlier attempt.
    Downloading::setFailureReason(record.id, "");
    Downloading::updateStatus(record.id, kDownloadRunning);
    record.status = kDownloadRunning;
    // Held until return, so the poll sees either both the record and its handle, or neither.
    std::lock_guard<std::mutex> state(stateLock_);
    currentDownLoadArray_.push_back(record);
    currentCatcherDictionary_[record.id] = handle;
    return true;
}

void DownloadHelper::updateIdleTimer() {
    if (runningCount() > 0) {
        // setIdleTimer_ makes the count rise once per busy period, not once per download.
        if (!setIdleTimer_) {
            if (environment_.changeIdleTimerCount) {
                environment_.changeIdleTimerCount(1);
            }
            setIdleTimer_ = true;
        }
        return;
    }
    giveBackIdleTimer();
    bool background = false;
    {
        std::lock_guard<std::mutex> state(stateLock_);
        background = backgroundTask_.has_value();
    }
    if (background) {
        // With nothing running, the background task is ended from the main queue, after checking
        // that the manager is still alive.
        environment_.mainQueue.post([this, alive = alive_] {
            if (*alive) {
                endBackgroundTask();
            }
        });
    }
}

void DownloadHelper::giveBackIdleTimer() {
    if (setIdleTimer_) {
        if (environment_.changeIdleTimerCount) {
            environment_.changeIdleTimerCount(-1);
        }
        setIdleTimer_ = false;
    }
}

void DownloadHelper::endBackgroundTask() {
    std::optional<BackgroundTaskHost::TaskId> task;
    {
        std::lock_guard<std::mutex> state(stateLock_);
        // The exchange clears the field under the lock, so a task id is handed back at most once.
        task = std::exchange(backgroundTask_, std::nullopt);
    }
    if (task && environment_.backgroundTasks != nullptr) {
        environment_.backgroundTasks->endBackgroundTask(*task);
    }
}

std::optional<int> DownloadHelper::takeJob(int id) {
    std::lock_guard<std::mutex> state(stateLock_);
    std::optional<int> handle;
    if (auto job = currentCatcherDictionary_.find(id); job != currentCatcherDictionary_.end()) {
        handle = job->second;
        currentCatcherDictionary_.erase(job);
    }
    // Statistics are dropped, so a restarted job starts with a fresh stall count and save clock.
    currentStateDictionary_.erase(id);
    std::erase_if(currentDownLoadArray_, [id](const Downloading& d) { return d.id == id; });
    return handle;
}

int DownloadHelper::runningCount() {
    std::lock_guard<std::mutex> state(stateLock_);
    return static_cast<int>(currentDownLoadArray_.size());
}

void DownloadHelper::checkStatus() {
    PollFindings findings;
    std::vector<DownloadProgressed> statuses;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        // With no catch manager nothing is running; the timer keeps firing and returns here.
        if (catcherPtr_ == nullptr) {
            return;
        }
        for (auto it = currentDownLoadArray_.begin(); it != currentDownLoadArray_.end();) {
            Downloading& record = *it;
            const int id = record.id;
            const int handle = currentCatcherDictionary_.try_emplace(id, -1).first->second;
            Statistics& statistics = currentStateDictionary_[id];

            int state = 0;
            std::int64_t speed = 0;
            int progress = 0;
            std::int64_t duration = 0;
            std::int64_t size = 0;
            catch_manager_status(catcherPtr_, handle, &state, &speed, &progress, &duration, &size);
            // Every polled job's folder is queued for the backup exclusion, whatever state the
            // engine reports.
            findings.folders.push_back(id);
            // State 0 means the engine reported nothing: no progress, ending or stall check for
            // this poll.
            if (state == 0) {
                ++it;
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
                }
                // statusChanged is false when the row already had this status; finishPoll then
                // neither writes the status nor posts DownloadEnded.
                Ended ended{record, handle, status != record.status};
                ended.record.status = status;
                findings.ended.push_back(std::move(ended));
                // Its job stays in currentCatcherDictionary_ for the worker to stop.
                currentStateDictionary_.erase(id);
                it = currentDownLoadArray_.erase(it);
                continue;
            }
            record.progress = progress;
            if (duration != 0) {
                record.duration = static_cast<int>(duration);
            }
            record.size = static_cast<std::uint64_t>(size);
            const std::int64_t now = nowSeconds();
            // The first poll only starts the clock. With one-second polls, progress is then saved
            // on the third poll after each save, since only a gap over 2 seconds counts.
            if (statistics.lastSaveTime == -1) {
                statistics.lastSaveTime = now;
            } else if (now - statistics.lastSaveTime > kSaveIntervalSeconds) {
                statistics.lastSaveTime = now;
                findings.progress.push_back(record);
            }
            if (!backgroundMode_) {
                statuses.push_back(DownloadProgressed{id, state, static_cast<int>(speed), progress,
                                                      duration, static_cast<std::uint64_t>(size)});
            }
            // Speed and progress are summed into one signature. Speed 0 at 40 % gives 40 on every
            // poll, and that run eventually triggers a reset.
            const int speedAndProgress = static_cast<int>(speed) + progress;
            if (speedAndProgress == statistics.lastSpeed) {
                if (++statistics.sameSpeedCount > kStallPolls) {
                    statistics.sameSpeedCount = 0;
                    // The reset goes from the timer to the main queue, then via postWork to the
                    // worker, because reset takes rowLock_ and waits for the job to stop. The
                    // timer id is kept so the destructor can cancel it.
                    resetTimers_.push_back(environment_.mainQueue.scheduleTimer(
                        kResetDelay, std::chrono::milliseconds(0),
                        [this, id] { postWork([this, id] { reset(id); }); }));
                }
            } else {
                statistics.sameSpeedCount = 0;
            }
            statistics.lastSpeed = speedAndProgress;
            ++it;
        }
    }
    // Posted after stateLock_ is released.
    for (const DownloadProgressed& status : statuses) {
        post(status);
    }
    if (!findings.folders.empty()) {
        // folders is non-empty whenever any job was polled, so finishPoll runs after each poll
        // that saw jobs.
        postWork([this, findings = std::move(findings)] { finishPoll(findings); });
    }
}

void DownloadHelper::finishPoll(const PollFindings& findings) {
    std::lock_guard<std::mutex> lock(rowLock_);
    for (int id : findings.folders) {
        addBackUpForFileitems(id);
    }
    for (const Downloading& record : findings.progress) {
        Downloading::updateProgress(record.id, record.progress, record.size, record.duration);
    }
    bool anyEnded = false;
    for (const Ended& ended : findings.ended) {
        const int id = ended.record.id;
        {
            // Cancelled, paused or restarted since the poll saw it end: that call has
            // written the row and stopped the job already.
            std::lock_guard<std::mutex> state(stateLock_);
            auto job = currentCatcherDictionary_.find(id);
            // A different handle means the download was restarted as a new job after this poll saw
            // the old one end.
            if (job == currentCatcherDictionary_.end() || job->second != ended.handle) {
                continue;
            }
            currentCatcherDictionary_.erase(job);
        }
        if (ended.record.status == kDownloadDone) {
            Downloading::updateProgress(id, ended.record.progress, ended.record.size,
                                        ended.record.duration);
        }
        if (ended.statusChanged) {
            if (ended.record.status == kDownloadFailed) {
                Downloading::setFailureReason(
                    id,
                    "a segment could not be fetched or stored (its server, the network "
                    "or the disk failed)");
            }
            Downloading::updateStatus(id, ended.record.status);
            post(DownloadEnded{ended.record});
        }
        // The job is stopped only after its row has been written.
        stopCatcherDownloading(ended.handle);
        anyEnded = true;
    }
    if (anyEnded) {
        // A pass is requested once for all endings, to fill the slots they freed.
        downloadNext();
    }
}

void DownloadHelper::reset(int id) {
    std::lock_guard<std::mutex> lock(rowLock_);
    if (std::optional<int> handle = takeJob(id)) {
        stopCatcherDownloading(*handle);
    }
    // The reset row is still marked Running in the table, so the pass this requests starts it
    // again as a new job.
    downloading_ = false;
    downloadNext();
}

RefPtr<VPlaylistCatchManager> DownloadHelper::getCatcherPtr() {
    std::lock_guard<std::mutex> state(stateLock_);
    // Created on first use; closeCatcher clears it, and the next start creates a new one.
    if (catcherPtr_ == nullptr) {
        catcherPtr_ = catch_manager_new();
    }
    return RefPtr<VPlaylistCatchManager>(catcherPtr_);
}

int DownloadHelper::startCatcherDownloading(const char* path, const char* folder) {
    RefPtr<VPlaylistCatchManager> manager = getCatcherPtr();
    if (!manager) {
        return -1;
    }
    const int handle = catch_manager_add(manager.get(), path, folder);
    // A handle of -1 means the add failed; it is not started, and the caller reports the failure.
    if (handle != -1) {
        catch_manager_start(manager.get(), handle);
    }
    if (environment_.backgroundTasks == nullptr) {
        return handle;
    }
    {
        std::lock_guard<std::mutex> state(stateLock_);
        // One background task covers every job; a new one is begun only when none is held.
        if (backgroundTask_) {
            return handle;
        }
    }
    // Only the row lock's holder begins one, so nobody else can have begun one meanwhile.
    std::optional<BackgroundTaskHost::TaskId> task =
        environment_.backgroundTasks->beginBackgroundTask(
            [this, &mainQueue = environment_.mainQueue, alive = alive_] {
                // The expiry callback may arrive on any thread, so it hops to the main queue;
                // pausing is then handed on to the worker.
                mainQueue.post([this, alive] {
                    if (*alive) {
                        endBackgroundTask();
                        // Stopping the jobs waits for them: the worker does it.
                        postWork([this] { pauseCurrent(); });
                    }
                });
            });
    std::lock_guard<std::mutex> state(stateLock_);
    backgroundTask_ = task;
    return handle;
}

void DownloadHelper::stopCatcherDownloading(int handle) {
    RefPtr<VPlaylistCatchManager> manager;
    {
        std::lock_guard<std::mutex> state(stateLock_);
        manager = RefPtr<VPlaylistCatchManager>(catcherPtr_);
    }
    catch_manager_stop(manager.get(), handle);
    catch_manager_remove(manager.get(), handle);
}

void DownloadHelper::closeCatcher() {
    // Jobs are stopped before the manager is closed.
    stopAllJobs();
    VPlaylistCatchManager* manager = nullptr;
    {
        std::lock_guard<std::mutex> state(stateLock_);
        manager = std::exchange(catcherPtr_, nullptr);
    }
    // The reference the manager held goes with it.
    catch_manager_close(manager);
}

void DownloadHelper::addBackUpForFileitems(int id) {
    const std::filesystem::path folder = Setting::getDownloadingFolder() / std::to_string(id);
    std::string error;
    // The tag covers every file the folder holds, now and later. A folder removed behind our
    // back is not made again here: the download then fails on its own.
    markExcludedFromBackup(folder, error);
}

void DownloadHelper::setBackgroundMode(bool on) {
    std::lock_guard<std::mutex> state(stateLock_);
    backgroundMode_ = on;
}

std::vector<Downloading> DownloadHelper::currentDownloads() {
    std::lock_guard<std::mutex> state(stateLock_);
    // A copy is returned, so callers read it without holding stateLock_.
    return currentDownLoadArray_;
}

}  // namespace vexa
