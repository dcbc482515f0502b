// One segment of a playlist downloaded into a cache file of its own.
//
// A fetch thread pulls the segment over HTTP into the file while any number of readers read
// from it, waiting for bytes that have not arrived. When the server honours ranges and
// reports a size, a map of the 32 KiB blocks already in the file lives in a header at the
// start of the file, so a later run resumes where this one stopped.
//
// Crash safety: the map on disk never claims a block that is not on disk. The fetch thread
// saves the header about once a second of download and when it ends: a header that claims
// blocks (or completeness) the file did not claim yet goes to the process's header queue
// (HeaderFlush), which writes it only after a flush that covers the data it claims, batching
// the flushes of every item; a header that claims nothing new is written at once without a
// flush, and one the file already holds is not written. A map that lost blocks (a restart
// from 0) is written and flushed by the fetch thread itself, and a queued header older than
// that loss is never written. WaitStopped returns once the item's last header is written.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/ref_count.h"
#include "engine/base/wake_signal.h"
#include "engine/cache/command_queue.h"

class CHttpEasy;

enum ItemState : int {
    ITEM_IDLE = 0,
    ITEM_CONNECTING = 1,
    ITEM_DOWNLOADING = 2,
    ITEM_COMPLETE = 3,
    ITEM_FAILED = 4,
    ITEM_STOPPED = 5,
};

enum ItemControl : int {
    ITEM_CONTROL_NONE = -1,
    ITEM_CONTROL_STARTING = 5,
    ITEM_CONTROL_RUNNING = 6,
    ITEM_CONTROL_STOP_REQUESTED = 7,
    ITEM_CONTROL_STOPPING = 8,
    ITEM_CONTROL_STOPPED = 9,
};

enum ItemMode : int { ITEM_MODE_NORMAL = 0, ITEM_MODE_NO_NETWORK = 1 };

constexpr int kCacheBlockShift = 15;
constexpr int64_t kCacheBlockSize = int64_t{1} << kCacheBlockShift;
constexpr int64_t kCacheHeaderFixedSize = 22;
// Requests of one segment in a row (opens and reconnections, over all its downloads) that the
// server lets run into the I/O time-out without sending a byte of the body, before the
// segment is given up. Each one holds the download for the whole time-out (30 s by default),
// so a failure run counted in media time alone would try a playlist of short segments on a
// silent server for a quarter of an hour; one silent request is a hiccup worth a retry, three
// in a row (a minute and a half of nothing) a server that is not going to answer.
constexpr int kMaxSilentAttempts = 3;
// The largest segment a cache file takes (64 GiB, a block map of 256 KiB). A server that
// announces more is not sending a segment, and its map alone would not fit in memory.
constexpr int64_t kMaxSegmentSize = int64_t{1} << 36;

class CCatchItem : public RefCountImpl {
public:
    CCatchItem(const char* url, const char* path, int index);
    ~CCatchItem() override;

    virtual int StartFetch();
    virtual void StopFetch();
    virtual int WaitStopped();
    // The item's sequential reader (a player core): ReadNext and SeekReader move its one
    // position, which opening resets to 0.
    virtual void OpenReader();
    // A reader that keeps its own position and reads with ReadAt; it leaves the sequential
    // reader's position alone. Closed with CloseReader.
    virtual void OpenPositionalReader();
    virtual void CloseReader();
    // Up to `length` bytes from the reader's position, once any are there; 0 when none came
    // within timeout_ms (or no reader is left, or `cancel` is set), -1 when the file is not
    // open. Whoever sets `cancel` calls NotifyReaders after it. ReadAt waits the same way.
    virtual int ReadNext(void* buffer, int length, int timeout_ms,
                         const std::atomic<bool>* cancel = nullptr);
    virtual int ReadAt(int64_t offset, void* buffer, int length, int timeout_ms,
                       const std::atomic<bool>* cancel = nullptr);
    virtual int SeekReader(int64_t offset);
    // Asks for the bytes at `offset` to be fetched next when they are missing (a jump of the
    // fetch), as a seek does; 1 when they are there or coming, 0 when they cannot be.
    virtual int RequestPosition(int64_t offset);
    virtual int64_t GetReadPosition();
    virtual int StatFile(struct stat* info);
    virtual bool IsAvailable(int64_t offset, bool strict);
    virtual bool IsRangeAvailable(int64_t offset, int64_t length);
    virtual int64_t FindMissingBlock(int64_t offset, bool strict);
    virtual int64_t FindPresentBlock(int64_t offset);
    virtual void MarkBlock(int64_t offset);
    virtual int64_t BlockIndex(int64_t offset);
    virtual int ReadAtRaw(int64_t offset, void* buffer, int length);
    virtual int ReadNextRaw(void* buffer, int length);
    virtual int WriteNext(const void* data, int length);
    virtual int GetState();
    virtual int64_t GetSize();
    virtual int64_t GetSpeed();
    virtual float GetProgress();
    virtual void SetSeekByUrl();
    virtual void SetUserAgent(const char* text);
    // How long a request may wait for the server to send anything (milliseconds); 0 keeps
    // the HTTP client's default. Taken by the next StartFetch.
    void SetIoTimeout(int milliseconds) { io_timeout_ms_ = milliseconds; }
    virtual void SetExtraHeader(const char* text);
    virtual void SetResumeAllowed(bool allowed);
    virtual void SetForceRange(bool force);
    virtual void SetMode(int mode);
    virtual void SetKind(int kind);
    virtual void SetNext(CCatchItem* next);
    virtual CCatchItem* GetNext();
    virtual int GetIndex();
    virtual bool HasUrl(const char* text);
    virtual bool SameUrl(CCatchItem* other);
    virtual bool IsSeekable();
    virtual bool IsSeekByUrl();
    virtual bool IsComplete();
    virtual void GetUrl(std::string* out);
    virtual void GetPath(std::string* out);
    virtual bool LoadHeader();
    virtual bool SaveHeader();
    // Saves the map when the download runs and nothing saved it for a second. The fetch thread
    // saves only between reads, so a read waiting on a server that sent a burst and paused (or
    // stalled) would leave what arrived unclaimed until it returns, and a kill during that
    // wait cost all of it. The catcher calls this while the item downloads.
    void SaveHeaderIfDue();

    // Called by the header queue once the data before header was flushed (flushed false: the
    // flush failed): writes header through fd unless the map lost blocks since it was taken
    // (its epoch is not the map's).
    void WriteFlushedHeader(int fd, const std::vector<uint8_t>& header, uint64_t epoch,
                            bool flushed);

    // Waits until the state is complete, failed or stopped; false after timeout_ms.
    bool WaitSettled(int timeout_ms);
    // Whether a reader (a player core) has the item open.
    bool HasReaders();
    // Counts the changes readers wait for (bytes written, blocks marked, a change of state,
    // the readers gone); WaitForChange returns once the count is past seen, false after
    // timeout_ms.
    uint64_t ChangeCount();
    bool WaitForChange(uint64_t seen, int timeout_ms);
    // Wakes the readers waiting for bytes: something they wait for may have changed.
    void NotifyReaders();
    // Rung on every change of state (the catcher that chooses what downloads next).
    void SetWake(WakeSignal* wake);
    int GetErrorCode() const { return error_code_.load(); }
    // Why the item failed, in a few words for a message ("" unless it failed).
    std::string GetFailure();
    // Requests in a row that ran into the I/O time-out without a byte (kMaxSilentAttempts).
    int GetSilentAttempts() const { return silent_attempts_.load(); }
    // Body bytes received by the current (or last) fetch thread.
    int64_t GetFetchedBytes() const { return fetched_bytes_.load(); }
    int64_t GetWritten() const { return written_.load(); }

private:
    enum Command : int32_t { kStop = 0, kJump = 1 };

    static void* FetchThreadEntry(void* argument);
    void FetchThread(int64_t start_ticket);
    // Settles size, map and resume point after an open that asked for the body from
    // opened_at; returns whether the download can be repositioned (seekable and not
    // seek-by-URL).
    bool PrepareDownload(int64_t resume, int64_t opened_at);
    // The download loop; returns true when it set the final state itself. writeback_from
    // follows where the body bytes not yet handed to the disk begin.
    bool DownloadLoop(bool direct_access, int64_t* writeback_from);
    void FinishState(bool direct_access);
    void SetState(int state);
    void SetFailed(int error_code, std::string why);
    // A request that ran into the I/O time-out without a byte: counts it and answers why the
    // segment failed, in words that say how often.
    std::string CountSilentAttempt();
    // "30 s": the I/O time-out the requests run with.
    std::string IoTimeoutText();
    // Starts the disk write of the body bytes [from, to) once a chunk is together, or
    // whatever there is when the download ended (last); returns where the next chunk begins.
    int64_t StartWriteback(int64_t from, int64_t to, bool last);
    // Reconnects at offset; a server that answers the range with the whole body instead
    // restarts the download from 0. Returns whether direct access is still possible.
    bool SeekClient(int64_t offset);
    bool OpenFileLocked();
    void OpenReaderLocked();
    void ReleaseFileLocked();
    bool IsBlockPresent(int64_t block);
    // Marks the blocks whose end a write from `from` to `to` reached.
    void MarkBlocksThrough(int64_t from, int64_t to, int64_t size);
    // Needs save_mutex_.
    bool SaveHeaderLocked();
    // Whether SaveHeaderIfDue may save: only while the download loop runs, since before it
    // the map is being loaded or settled and a header written then would lose what the file
    // claims.
    void SetMapLive(bool live);
    // An all-zero map for size; needs map_mutex_.
    void ResetMapLocked(int64_t size);
    // Bytes of [offset, offset + length) present from offset on, without a gap.
    int64_t PresentLength(int64_t offset, int64_t length);
    void WaitForRange(int64_t offset, int64_t length, int timeout_ms,
                      const std::atomic<bool>* cancel = nullptr);
    // Waits, at most a second, for a start in progress on another thread to end.
    void WaitWhileStarting();

    const std::string url_;
    const std::string path_;
    const int index_;

    std::atomic<int> state_{ITEM_IDLE};  // changed under state_mutex_, read without it
    std::atomic<int> error_code_{0};
    std::atomic<int> control_{ITEM_CONTROL_NONE};
    std::atomic<int64_t> size_{0};
    std::atomic<int64_t> written_{0};    // written by the fetch thread under item_mutex_
    std::atomic<int64_t> run_start_{0};  // where the current sequential write began
    std::atomic<int64_t> fetched_bytes_{0};
    std::atomic<int64_t> loaded_bytes_{0};  // present when the header was loaded
    std::atomic<int64_t> speed_{0};
    std::atomic<int64_t> header_size_{kCacheHeaderFixedSize};
    std::atomic<bool> seekable_{true};
    std::atomic<bool> ranged_{false};
    std::atomic<bool> seek_by_url_{false};
    std::atomic<bool> resume_allowed_{true};
    std::atomic<bool> force_range_{false};
    std::atomic<int> mode_{ITEM_MODE_NORMAL};
    std::atomic<int> kind_{1};
    std::atomic<int> io_timeout_ms_{0};
    // Consecutive silent requests (CountSilentAttempt), kept over fetch runs; 0 again with
    // the first byte of a body. Written by the fetch thread.
    std::atomic<int> silent_attempts_{0};

    pthread_mutex_t item_mutex_;
    int fd_ = -1;                // guarded by item_mutex_
    int users_ = 0;              // guarded by item_mutex_: readers plus the fetch thread
    int readers_ = 0;            // guarded by item_mutex_
    bool readers_gone_ = true;   // guarded by item_mutex_
    int64_t read_position_ = 0;  // guarded by item_mutex_
    std::string user_agent_;     // guarded by item_mutex_
    std::string extra_header_;   // guarded by item_mutex_
    RefPtr<CCatchItem> next_;    // guarded by item_mutex_

    // Taken for a whole header save, before map_mutex_ and item_mutex_: the saves of the fetch
    // thread and of SaveHeaderIfDue follow one another, so none writes an older map over a
    // newer one.
    pthread_mutex_t save_mutex_;
    bool map_live_ = false;                        // guarded by save_mutex_
    std::atomic<int64_t> last_header_save_us_{0};  // atomic: SaveHeaderIfDue reads it too

    pthread_mutex_t map_mutex_;
    std::vector<uint32_t> map_;  // guarded by map_mutex_; bit 31 of word 0 is block 0
    int64_t block_count_ = 0;    // guarded by map_mutex_
    bool map_shrank_ = false;    // guarded by map_mutex_: bits were cleared since the last save
    // Guarded by map_mutex_: the header as the file holds it (loaded or last saved), empty
    // when unknown.
    std::vector<uint8_t> saved_header_;
    // Guarded by map_mutex_: the last header handed to the header queue and not written yet,
    // empty when none.
    std::vector<uint8_t> queued_header_;
    // Guarded by map_mutex_: counts the times the map lost blocks; a queued header taken
    // before the last loss claims blocks that may be overwritten, and is not written.
    uint64_t map_epoch_ = 0;

    pthread_mutex_t client_mutex_;
    CHttpEasy* client_ =
        nullptr;  // guarded by client_mutex_ (created and used by the fetch thread)

    pthread_mutex_t state_mutex_;
    pthread_cond_t state_cond_;  // broadcast on every change of state_ and of progress_
    // Guarded by state_mutex_: counts what readers wait for (bytes written, blocks marked,
    // the readers gone, the fetch thread ended).
    uint64_t progress_ = 0;
    RefPtr<WakeSignal> wake_;  // guarded by state_mutex_
    std::string failure_;      // guarded by state_mutex_: set with ITEM_FAILED

    // Rung by every command to the fetch thread, which waits on it when it pauses.
    const RefPtr<WakeSignal> fetch_wake_;
    CommandQueue commands_;  // its consumer running means the fetch thread runs
};
