// The download manager: queues downloads, runs them one at a time through the engine's
// catch manager, polls the engine every second for progress, keeps that progress in the
// Downloading table, and tells its listeners what changed (download_events.h).
//
// The same catch manager serves playback (getCatcherPtr), so a video that is being
// downloaded plays from the same files.
//
// Threads: the main thread (the poll timer, the screens' calls), the start-pass thread that
// downloadNext wakes, and the engine's catch threads. Every public operation may be called
// from any thread; events always arrive on the main queue. On the main thread only
// getCatcherPtr, setBackgroundMode, currentDownloads and checkStatus never wait on the disk:
// queue, cancel, toggleStatus, stopAll, pauseCurrent and reset touch the database, so the
// screens call them from a worker.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "downloads/download_environment.h"
#include "downloads/download_events.h"
#include "downloads/downloading.h"
#include "engine/base/ref_count.h"
#include "engine/cache/catch_manager.h"

namespace vexa {

class DownloadHelper {
public:
    // A poll whose speed plus progress has not changed for more than this many seconds
    // restarts the download.
    static constexpr int kStallPolls = 120;

    // Removes the folders in the download root that belong to no row and starts the poll.
    explicit DownloadHelper(DownloadEnvironment environment);
    // Stops the running jobs (their rows stay as they are) and the start-pass thread. Destroy
    // it on the main thread, or once the main queue no longer runs.
    ~DownloadHelper();
    DownloadHelper(const DownloadHelper&) = delete;
    DownloadHelper& operator=(const DownloadHelper&) = delete;

    // The single instance of the application, created by the first call with its
    // environment and kept for the whole run; later calls return it and ignore theirs.
    static DownloadHelper& getInstance(const DownloadEnvironment& environment);
    // The instance made before; throws std::logic_error when there is none yet.
    static DownloadHelper& getInstance();
    // Ends the instance before what its environment refers to goes (the app's main queue);
    // on the main thread, with nobody holding a reference to it.
    static void destroyInstance();

    // False without a path or a title, when that path is queued already, when the downloads
    // have reached the user's budget (then `refusal` says so, naming the sizes), or when the
    // row cannot be stored.
    bool queue(const std::string& path, const std::string& name, const std::string& thumbnail,
               int downloadVideoId, const std::string& downloadVideoInfoUrl,
               std::string* refusal = nullptr);
    // Stops it if it runs, starts the next one, and deletes its folder and row.
    void cancel(int id);
    // Pause or resume.
    void toggleStatus(int id);
    // Stops every job and makes every waiting or running row paused; run at launch, so
    // nothing resumes by itself.
    void stopAll();
    // Stops every job without changing the rows, so the next start pass resumes them.
    void pauseCurrent();
    // Starts downloads up to the limit on the start-pass thread, when the network and the
    // free space allow; without the space, pauses every waiting or running row there.
    void downloadNext();
    // The per-second poll.
    void checkStatus();
    // Restarts a stalled download from its playlist.
    void reset(int id);

    // The catch manager the downloads run in, made when first asked for.
    RefPtr<VPlaylistCatchManager> getCatcherPtr();

    // What changed, delivered on the main queue while the subscription and the manager live.
    // On the main thread.
    [[nodiscard]] DownloadListeners::Subscription subscribe(DownloadListeners::Listener listener);

    // When set, the per-second progress events are not posted.
    void setBackgroundMode(bool on);

    // The running downloads as the manager sees them now.
    std::vector<Downloading> currentDownloads();
    // Returns once every start pass, and every piece of work the main thread handed to the
    // worker (the poll's writes, a restart, background expiry), asked for before the call has
    // ended.
    void waitForStartPasses();

private:
    struct Statistics {
        std::int64_t lastSaveTime = -1;  // whole seconds since 1970
        int lastSpeed = 0;
        int sameSpeedCount = 0;
    };

    // The poll's findings the worker writes down: it runs on the main thread, which never
    // waits on the disk or on a lock held across it.
    struct Ended {
        Downloading record;  // with its final status
        int handle = -1;
        bool statusChanged = false;
    };
    struct PollFindings {
        std::vector<int> folders;           // to keep out of backups
        std::vector<Downloading> progress;  // to save
        std::vector<Ended> ended;
    };

    void removeLeftOverFolders();
    void runStartPasses();
    // Hands work to the start-pass thread; it runs before the next start pass.
    void postWork(std::function<void()> work);
    void startPass();
    void finishPoll(const PollFindings& findings);

    // These need rowLock_ held and take stateLock_ themselves when they touch what it guards.
    bool startDownload(Downloading& record);
    int startCatcherDownloading(const char* path, const char* folder);
    void stopCatcherDownloading(int handle);
    void stopAllJobs();
    void closeCatcher();
    void updateIdleTimer();
    void giveBackIdleTimer();
    void addBackUpForFileitems(int id);

    // These take stateLock_.
    // Forgets the running download; its job handle when it had one, for the caller to stop.
    std::optional<int> takeJob(int id);
    int runningCount();
    void endBackgroundTask();

    // Delivers the event to the listeners on the main queue.
    void post(DownloadEvent event);
    // Fixed at construction.
    const DownloadEnvironment environment_;

    // Serialises whatever reads a row and writes it back or starts and stops its job: queue,
    // cancel, pause and resume, the start pass, a restart, the poll's writes. It is held across
    // the database, the disk and the engine's job calls, so the main thread never takes it: what
    // the main thread starts that writes goes to the start-pass thread. Taken before stateLock_.
    std::mutex rowLock_;
    bool downloading_ = false;  // guarded by rowLock_: the start pass resumed the rows left running
    bool setIdleTimer_ = false;  // guarded by rowLock_

    // Guards the in-memory state below and nothing else; never held across I/O or a call that
    // waits, so any thread may take it, the main thread included.
    std::mutex stateLock_;
    // Guarded by stateLock_; holds one reference while set.
    VPlaylistCatchManager* catcherPtr_ = nullptr;
    std::vector<Downloading> currentDownLoadArray_;  // guarded by stateLock_
    // Guarded by stateLock_: id -> job handle. A download the poll saw end stays here, out of
    // currentDownLoadArray_, until the worker has written its end and stopped its job.
    std::map<int, int> currentCatcherDictionary_;
    std::map<int, Statistics> currentStateDictionary_;          // guarded by stateLock_
    std::optional<BackgroundTaskHost::TaskId> backgroundTask_;  // guarded by stateLock_
    bool backgroundMode_ = false;                               // guarded by stateLock_
    std::vector<MainQueue::TimerId> resetTimers_;               // guarded by stateLock_; one-shot
    MainQueue::TimerId checkStatusTimer_ = 0;  // set by the constructor, then only read

    // Owned by the main thread. Cleared by the destructor; work posted to the main queue checks it
    // there, as the manager is destroyed on the main thread (or once the queue no longer runs).
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    DownloadListeners listeners_;  // owned by the main thread

    // The start-pass thread and its requests.
    std::mutex passLock_;
    std::condition_variable passWake_;        // signalled on a request, a finished pass and stop
    std::uint64_t passesRequested_ = 0;       // guarded by passLock_
    std::uint64_t passesDone_ = 0;            // guarded by passLock_
    std::deque<std::function<void()>> work_;  // guarded by passLock_
    std::uint64_t workPosted_ = 0;            // guarded by passLock_
    std::uint64_t workDone_ = 0;              // guarded by passLock_
    bool stopping_ = false;                   // guarded by passLock_
    std::thread passThread_;  // started by the constructor, joined by the destructor
};

}  // namespace vexa
