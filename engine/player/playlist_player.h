// CPlaylistPlayer turns a playlist of segments into one timeline for the player core: it
// takes the playlist's catcher from the catch manager, serves the cached segment files to
// the core as a byte source, keeps the position over the whole playlist, decides for a seek
// whether the core can seek in its own stream or another stream has to be opened, prepares
// the next segment before the current one ends, and translates the core's events.
//
// Ordinary segments run on from one into the next inside one core stream, up to a segment
// that starts a new stream. In seek-by-URL mode (FLV segments) every segment is a stream of
// its own, and a seek far into a segment that is not cached asks the server for the segment
// from a keyframe's byte position.
//
// Threads: the core's reader calls the Source* operations, the playlist's control thread
// the seek and segment operations, the core's threads TranslateEvent. The segment records
// and items are guarded by lock_; nothing blocks while holding it.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "engine/base/ref_count.h"
#include "engine/cache/catch_item.h"
#include "engine/cache/catch_manager.h"
#include "engine/cache/playlist_catch.h"
#include "engine/player/engine_event.h"
#include "engine/player/segment_failure_run.h"
#include "engine/playlist/playlist_parser.h"

class FlvCatchItemSource;
class FlvSplicedSource;
class flvsplitter;

// A run of failed segments up to this much media time is skipped; a longer one fails.
constexpr int64_t kSegmentFailureRunLimitMs = 60000;
// The next segment is prepared when the current one has less than this left to play.
constexpr int64_t kPrepareNextBeforeEndMs = 3000;

struct PlaylistSegment {
    int index = -1;
    int64_t start = 0;           // ms on the playlist's timeline
    int64_t duration = 0;        // ms
    int64_t local_position = 0;  // ms: the core's position inside its stream
    int64_t start_offset = 0;    // ms into the segment at which the stream begins
    // ms from the stream's beginning (a keyframe) to the place asked for, which is where
    // the core starts showing pictures.
    int64_t skip = 0;
};

// An FLV splitter over a segment's cache item, with the source it reads.
struct SegmentSplitter {
    explicit SegmentSplitter(CCatchItem* item);
    ~SegmentSplitter();
    std::unique_ptr<FlvCatchItemSource> source;
    RefPtr<flvsplitter> splitter;
};

struct SourceOpenResult {
    int64_t size = 0;
    bool seekable = false;
    bool complete = false;
};

class CPlaylistPlayer : public RefCountImpl {
public:
    CPlaylistPlayer();
    ~CPlaylistPlayer() override;

    virtual void SetManager(VPlaylistCatchManager* manager);
    // Where the cache of an http playlist goes; a local playlist's cache is its folder.
    void SetCacheDir(const char* dir);
    // Rung whenever the playlist's download changes its state or percentage (set before
    // OpenPlaylist).
    void SetDownloadWake(WakeSignal* wake);
    // 1, or 0 when the playlist cannot be acquired.
    virtual int OpenPlaylist(const char* url);
    // Where playback will begin (ms), so that the download begins there; before
    // OpenPlaylist.
    void SetStartPosition(int64_t ms) { start_position_ms_ = ms; }
    virtual void ClosePlaylist();
    virtual void StopReading();
    // The core reading is closing: the read it waits in, and every read after, returns 0
    // (the end) at once, until AllowReads before the next core opens.
    void InterruptReads();
    void AllowReads();
    virtual void SetMode(int mode);
    virtual int GetSegment(int index, SegmentInfo* out);
    // 1 with the segment that follows the current one (prepared if need be), 0 when there
    // is none, -2 when the segments after the current one failed for too long.
    virtual int NextSegmentUrl(SegmentInfo* out);
    // Makes the item of `index` (or of `url`, a start-parameter stream) the pending one;
    // 1 when its bytes are coming or there, 0 otherwise. An empty complete segment is
    // passed over up to `allow_skip` times.
    virtual int PrepareSegment(int index, SegmentInfo* info, const char* url, int64_t start_offset,
                               int allow_skip);
    virtual int64_t GetTotalDuration();
    // True when another stream than the core's is needed for t (ms).
    virtual bool PositionToSegment(int64_t t, int* index, int64_t* offset);
    virtual bool NeedsReopen(int64_t t, int index, int64_t offset);
    // 1 with the URL to open a core on for the segment and offset, else 0.
    virtual int PrepareSeek(int index, int64_t offset, std::string* url);
    virtual std::shared_ptr<SegmentSplitter> MakeSplitter(CCatchItem* item);
    virtual int64_t TimeToBytes(SegmentSplitter* splitter, int64_t t);
    virtual int PrepareStartUrl(int index, const SegmentInfo& info, std::string* url,
                                int64_t byte_position, int64_t offset);
    // The prepared stream's skip (see PlaylistSegment), in ms.
    int64_t PendingSkipMs();
    virtual int64_t GetPositionMs();
    virtual int GetProgressPercent();
    virtual int SourceOpen(const char* url, SourceOpenResult* out);
    virtual void SourceClose(const char* url);
    // Bytes, 0 at the end of the stream, -2 when reading failed.
    virtual int SourceRead(uint8_t* buffer, int length);
    virtual bool CanContinue();
    virtual int SourceSeek(int64_t position);
    virtual int64_t SourceTell();
    virtual bool IsSeekByUrl();
    // Whether `in` goes on to the interface; `out` is what goes.
    virtual bool TranslateEvent(const EngineEvent& in, EngineEvent* out);

    // The core's position inside its stream (ms), for players whose core reports it only
    // when asked.
    void SetLocalPosition(int64_t ms);
    // The control thread is about to replace the core: the old one must not run on into a
    // segment (it would take the item prepared for the new one). Ends when the new core
    // opens its stream, or with EndSwitch.
    // Waits for a run-on that is already under way.
    void BeginSwitch();
    void EndSwitch();
    // The segment the core reads.
    int CurrentIndex();
    bool IsStopped() const { return stopped_.load(); }
    // No segment follows the current one because all that do failed (and were passed over).
    bool RestFailed();
    // Whether every segment is a short stream that begins on a keyframe (an M3U8 playlist's
    // transport streams): a place inside one is reached by decoding from its start.
    bool SegmentsStartOnKeyframes() const;

    // Prepares the following segment when the current one has less than
    // kPrepareNextBeforeEndMs left, so its download starts early. The control thread calls
    // it (not the audio callback that reports positions: preparing waits for the catcher).
    void PrepareNextIfEnding();
    // Milliseconds of playback until PrepareNextIfEnding has work; -1 when it has none
    // (nothing follows, or the next segment is prepared).
    int64_t MsUntilPrepareNext();

protected:
    int state();
    void set_state(int state);
    RefPtr<CCatchItem> CurrentItem();
    // The core played its stream out: the position is the current segment's end. True
    // when that segment is the playlist's last.
    bool MarkSegmentEnded();
    // A segment without a length in the playlist takes the core's; answers the total (ms).
    int64_t UpdateDuration(int64_t duration_ms);

private:
    struct CurrentStream {
        PlaylistSegment current;
        PlaylistSegment base;
        RefPtr<CCatchItem> item;
        std::shared_ptr<SegmentSplitter> splitter;
    };
    CurrentStream SnapshotCurrent();
    // The items a core may read: the current one, and the pending one it may be taking.
    std::pair<RefPtr<CCatchItem>, RefPtr<CCatchItem>> ReadItems();
    // A failed segment's unplayed part joins the failure run; true while the run is
    // within the limit.
    bool AddFailureLocked(int index, int64_t amount);
    bool StartsNewStream(int index);
    bool IsStartParameterStream(CCatchItem* item, int index);
    int64_t OffsetToBytes(SegmentSplitter* splitter, CCatchItem* item, int64_t offset,
                          int64_t duration);
    int ReadCurrent(uint8_t* buffer, int length);
    // A reader about to run on into the next segment; false while a switch is under way.
    bool BeginRunOn();
    void EndRunOn();
    // Reads on from `item` into the next segment of the same stream: 1 when it is open, 0
    // when the stream ends here, -2 when opening failed.
    int OpenNextInStream(CCatchItem* item);
    // Makes the segment at `url` the one read. `runs_on`: the core's stream goes on into it,
    // so the playlist's timeline stays the one the core started on.
    int OpenSegmentSource(const char* url, SourceOpenResult* out, bool runs_on);
    // A start-parameter FLV stream read behind the codec configuration kept from its
    // segment's beginning.
    void OpenSplice(CCatchItem* item, SegmentSplitter* splitter);
    void CloseSplice();
    int ReadSpliced(uint8_t* buffer, int length);
    void DropPendingStartStream(int index);

    std::atomic<bool> stopped_{true};
    // Set by InterruptReads (on the thread closing a core), cleared by AllowReads (before the
    // next core opens, once the closing one's reader has ended).
    std::atomic<bool> reads_interrupted_{false};
    std::atomic<int> mode_{ITEM_MODE_NORMAL};

    // Set by SetManager/OpenPlaylist on the control thread before any core reads; the
    // pointers are not replaced while a core runs.
    RefPtr<VPlaylistCatchManager> manager_;
    RefPtr<CPlaylistCatch> catcher_;
    RefPtr<CPlaylistParser> parser_;
    int catch_id_ = -1;
    int segment_count_ = 0;
    std::string cache_dir_;
    RefPtr<WakeSignal> download_wake_;
    int64_t start_position_ms_ = 0;
    std::string seek_mode_;
    bool seek_by_url_ = false;

    mutable pthread_mutex_t lock_;
    int64_t total_duration_ = 0;   // guarded by lock_
    bool switching_ = false;       // guarded by lock_
    bool running_on_ = false;      // guarded by lock_
    pthread_cond_t run_on_ended_;  // with lock_: signalled when running_on_ clears
    bool played_out_ = false;      // guarded by lock_: the core's stream ended (304)
    // Guarded by lock_: every segment after the current one failed, within the run that is
    // passed over, so the current stream's end is the playlist's.
    bool rest_failed_ = false;
    int state_ = EVENT_OPENING;                          // guarded by lock_
    RefPtr<CCatchItem> current_item_;                    // guarded by lock_
    std::shared_ptr<SegmentSplitter> current_splitter_;  // guarded by lock_
    RefPtr<CCatchItem> pending_item_;                    // guarded by lock_
    std::shared_ptr<SegmentSplitter> pending_splitter_;  // guarded by lock_
    PlaylistSegment current_;                            // guarded by lock_
    PlaylistSegment pending_;                            // guarded by lock_
    PlaylistSegment base_;                               // guarded by lock_
    // The current item as a spliced stream; null for plain items. Used only by the reader
    // thread of the current core (cores follow one another, each joined before the next).
    std::unique_ptr<FlvCatchItemSource> splice_inner_;
    std::unique_ptr<FlvSplicedSource> splice_;
    SegmentFailureRun failure_run_{kSegmentFailureRunLimitMs};  // guarded by lock_
    // Held while the next segment is chosen and prepared, so that the reader running on
    // and the control thread preparing early never interleave: an early preparation that
    // finished after the reader had moved on would leave a pending segment behind the
    // current one. Taken before lock_, never the other way round.
    mutable pthread_mutex_t prepare_lock_;
};

// The player the control functions use: events translated for the interface.
class FFPlaylistPlayer : public CPlaylistPlayer {
public:
    bool CanContinue() override;
    bool TranslateEvent(const EngineEvent& in, EngineEvent* out) override;
};
