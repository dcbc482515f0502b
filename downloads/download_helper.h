// The download manager: queues downloads, runs them one at a time through the engine's
// catch manager, polls the engine every second for progress, keeps that progress in the
// Downloading table, and tells the screens what changed through two notifications.
//
// The same catch manager serves playback (getCatcherPtr), so a video that is being
// downloaded plays from the same files.
//
// Threads: the main thread (the poll timer, the screens' calls), the start-pass thread that
// downloadNext wakes, and the engine's catch threads. Every public operation may be called
// from any thread; notifications always arrive on the main queue.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "downloads/download_environment.h"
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
    // free space allow.
    void downloadNext();
    // The per-second poll.
    void checkStatus();
    // Restarts a stalled download from its playlist.
    void reset(int id);

    RefPtr<VPlaylistCatchManager> getCatcherPtr();
    // The job's handle, negative when it cannot start.
    int startCatcherDownloading(const char* path, const char* folder);
    void stopCatcherDownloading(int handle);
    void closeCatcher();
    void addBackUpForFileitems(int id);
    void notifyStatusChanged(int id, int state, int speed, int progress, std::int64_t duration,
                             std::uint64_t fileSize);

    // When set, the per-second progress notifications are not posted.
    void setBackgroundMode(bool on);

    // The running downloads as the manager sees them now.
    std::vector<Downloading> currentDownloads();
    // Returns once every start pass asked for before the call has ended.
    void waitForStartPasses();

private:
    struct Statistics {
        std::int64_t lastSaveTime = -1;  // whole seconds since 1970
        int lastSpeed = 0;
        int sameSpeedCount = 0;
    };

    void removeLeftOverFolders();
    void runStartPasses();
    void startPass();
    // The helpers named "Locked" need dataLock_ held.
    bool startDownloadLocked(Downloading& record);
    void removeRunningLocked(int id);
    void stopAllJobsLocked();
    void updateIdleTimerLocked();
    void giveBackIdleTimerLocked();
    void endBackgroundTaskLocked();
    int runningCountLocked() const { return static_cast<int>(currentDownLoadArray_.size()); }
    void postChanged(std::optional<Downloading> record);
    // The download ended for good (done or failed), with its record.
    void postEnded(const Downloading& record);

    // Fixed at construction.
    const DownloadEnvironment environment_;

    // Guards everything in this block and the read-modify-write of a row's status.
    std::recursive_mutex dataLock_;
    bool downloading_ = false;                     // the start pass resumed the rows left running
    VPlaylistCatchManager* catcherPtr_ = nullptr;  // holds one reference while set
    std::vector<Downloading> currentDownLoadArray_;
    std::map<int, int> currentCatcherDictionary_;  // id -> job handle
    std::map<int, Statistics> currentStateDictionary_;
    bool setIdleTimer_ = false;
    std::optional<BackgroundTaskHost::TaskId> backgroundTask_;
    bool backgroundMode_ = false;
    MainQueue::TimerId checkStatusTimer_ = 0;
    std::vector<MainQueue::TimerId> resetTimers_;  // one-shot; cancelled at destruction

    // Owned by the main thread. Cleared by the destructor; work posted to the main queue checks it
    // there, as the manager is destroyed on the main thread (or once the queue no longer runs).
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    // Only one start pass runs at a time; the start-pass thread holds it while it runs.
    std::mutex downloadLock_;

    // The start-pass thread and its requests.
    std::mutex passLock_;
    std::condition_variable passWake_;   // signalled on a request, a finished pass and stop
    std::uint64_t passesRequested_ = 0;  // guarded by passLock_
    std::uint64_t passesDone_ = 0;       // guarded by passLock_
    bool stopping_ = false;              // guarded by passLock_
    std::thread passThread_;             // started by the constructor, joined by the destructor
};

}  // namespace vexa
