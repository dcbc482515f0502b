// The catcher of one playlist: its cache folder, the cache items of its segments, and a
// thread that chooses which segment downloads next, restarts failed ones, gives up after a
// long run of failures or a segment whose server stays silent, and keeps the totals the
// download screen and the player show.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/base/ref_count.h"
#include "engine/base/wake_signal.h"
#include "engine/cache/catch_item.h"
#include "engine/cache/command_queue.h"
#include "engine/playlist/playlist_parser.h"

enum CatchStatus : int { CATCH_DONE = 1, CATCH_DOWNLOADING = 2, CATCH_FAILED = 3 };

// A run of consecutive failed segments longer than this (in media time) ends the download.
constexpr int64_t kCatchFailureRunLimitMs = 60000;

class CPlaylistCatch : public RefCountImpl {
public:
    CPlaylistCatch(CPlaylistParser* parser, int id, const char* url, const char* cache_dir);
    ~CPlaylistCatch() override;

    virtual int OpenItemReader(CCatchItem* item);
    virtual void CloseItemReader(CCatchItem* item);
    virtual bool IsSeekByUrl();
    virtual void SetSeekByUrl(bool on);
    virtual void SetMode(int mode);
    // For the items made from here on: how long a request may wait for the server to send
    // anything (milliseconds; 0 keeps the HTTP client's default).
    void SetIoTimeout(int milliseconds) { io_timeout_ms_ = milliseconds; }
    virtual RefPtr<CCatchItem> GetItem(int index, const char* url, int64_t start_offset);
    virtual void Start();
    // The segment a catch thread that starts from here on downloads first (0 by default):
    // a player that opens inside the playlist has no use for its beginning yet.
    void SetFirstSegment(int index) { first_segment_ = index; }
    virtual void Stop(bool wait);
    virtual int GetProgressPercent();
    virtual int64_t GetSpeed();
    virtual int GetState();
    // Rung whenever GetState or GetProgressPercent changes, for whoever follows the download
    // (a player reporting its percentage, a tool waiting for the end). Each wake is added once.
    void AddStateWake(WakeSignal* wake);
    void RemoveStateWake(WakeSignal* wake);
    virtual int64_t GetTotalDurationMs();
    virtual int64_t GetTotalBytes();
    virtual int GetId();
    virtual void SetNext(CPlaylistCatch* next);
    virtual CPlaylistCatch* GetNext();
    virtual bool MatchesUrl(const char* text);
    virtual std::string GetHttpUrl();  // "" when neither URL is http
    virtual RefPtr<CCatchItem> FindItem(int index);
    virtual int FindIndexByUrl(const char* text);
    virtual RefPtr<CPlaylistParser> GetParser();
    virtual int NextToFetch(int index);
    virtual RefPtr<CCatchItem> CreateItem(int index);
    virtual bool Load();
    virtual bool SaveDesc();

    int64_t GetDownloadedBytes() const { return downloaded_bytes_.load(); }
    int64_t GetDownloadedDurationMs() const { return downloaded_duration_.load(); }
    const std::string& GetCacheDir() const { return cache_dir_; }

protected:
    enum Command : int32_t { kStop = 0, kMakeCurrent = 1, kStartAgain = 3, kSetMode = 4 };

    struct TableEntry {
        int index = 0;
        std::string url;
        std::string path;
    };

    std::atomic<int64_t> downloaded_bytes_{0};     // written by the catch thread
    std::atomic<int64_t> downloaded_duration_{0};  // written by the catch thread, milliseconds

private:
    static void* ThreadEntry(void* argument);
    void ThreadMain(int64_t start_ticket);
    void RecomputeTotals();
    void RingStateWakes();
    // Rings the state wakes when the percentage moved since they last heard of it.
    void ReportProgress();
    // Hands item to the catch thread as the one to download at index, and waits for it.
    void PushItem(int index, CCatchItem* item);
    // Links item at the head of the list; needs list_mutex_.
    void AddItemLocked(CCatchItem* item);
    // Puts item in the list in place of the one with its index (stopping that one).
    void ReplaceItem(CCatchItem* item);
    std::vector<RefPtr<CCatchItem>> ItemsSnapshot();
    int64_t SegmentDuration(int index);
    void SetStatus(int status);

    const int id_;
    const std::string url_;
    const std::string cache_dir_;  // ends in "/"
    const std::string desc_path_;
    const RefPtr<CPlaylistParser> parser_;

    std::atomic<bool> seek_by_url_{false};
    std::atomic<int> mode_{ITEM_MODE_NORMAL};
    std::atomic<int> io_timeout_ms_{0};
    std::atomic<int> first_segment_{0};
    std::atomic<int> status_{CATCH_DONE};
    std::atomic<int64_t> average_speed_{0};
    std::atomic<int64_t> total_bytes_{0};

    pthread_mutex_t list_mutex_;
    std::vector<TableEntry> table_;  // guarded by list_mutex_
    RefPtr<CCatchItem> items_;       // guarded by list_mutex_: head of the list, newest first
    // Guarded by list_mutex_: the listed items by index (the list owns them), so that a look-up
    // costs no walk of a list that grows to every segment of the playlist.
    std::map<int, CCatchItem*> by_index_;
    std::string base_url_;                         // guarded by list_mutex_
    bool url_changed_ = false;                     // guarded by list_mutex_
    RefPtr<CPlaylistCatch> next_;                  // guarded by the manager's list mutex
    std::vector<RefPtr<WakeSignal>> state_wakes_;  // guarded by list_mutex_
    int reported_percent_ = -1;                    // owned by the catch thread

    const RefPtr<WakeSignal> wake_;  // rung by commands and by the items' changes of state
    CommandQueue commands_;          // its consumer running means the catch thread runs
};

// A catcher of an M3U8 playlist: its percentage follows the downloaded media time.
class CM3U8Catch : public CPlaylistCatch {
public:
    using CPlaylistCatch::CPlaylistCatch;
    int GetProgressPercent() override;
};
