/*
 * Serves a player core's byte reads for a playlist from the catch items of one playlist catcher,
 * and maps playlist time onto segments and bytes. Preparing a segment puts its item in the pending
 * slot; when the core opens that item's URL, OpenSegmentSource promotes it to current, all under
 * lock_. The position is base_.start + base_.start_offset + current_.local_position, so a stream
 * that runs on from one segment into the next keeps counting from where it began. SourceRead runs
 * on into the next segment itself when it continues the same stream, and BeginSwitch/BeginRunOn
 * keep that apart from segment switches on the control thread. FFPlaylistPlayer translates the
 * core's events into the playlist's.
 */
#include "engine/player/playlist_player.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "engine/base/os_sync.h"
#include "engine/base/os_time.h"
#include "engine/base/remote_url.h"
#include "engine/flv/flv_catch_item_source.h"
#include "engine/flv/flv_splitter.h"
#include "engine/flv/flv_start_stream.h"

namespace {

// How long one ReadNext waits for data; ReadCurrent also sleeps out whatever part of it the read
// did not use.
constexpr int kReadTimeoutMs = 1000;
// Below this much media time a seek into a segment that is not cached reads it from its
// beginning rather than asking the server for a start-parameter stream.
constexpr int64_t kStartUrlMinimumOffsetMs = 1000;

// A segment whose download finished with no bytes; reading runs over such segments instead of
// ending on them.
bool IsSettledEmpty(CCatchItem* item) {
    return item->GetState() == ITEM_COMPLETE && item->GetSize() <= 0;
}

}  // namespace

// The splitter is built over source.get(), so the source has to outlive it.
SegmentSplitter::SegmentSplitter(CCatchItem* item)
    : source(new FlvCatchItemSource(item)), splitter(new flvsplitter(source.get())) {}

SegmentSplitter::~SegmentSplitter() {
    splitter = nullptr;  // it reads the source; the source goes after it
}

CPlaylistPlayer::CPlaylistPlayer() {
    os_mutex_init(&lock_);
    os_cond_init(&run_on_ended_);
    os_mutex_init(&prepare_lock_);
}

// The splice sources are closed before the catcher stops and the items are dropped, and the
// mutexes and condition go last because ClosePlaylist still takes lock_.
CPlaylistPlayer::~CPlaylistPlayer() {
    CloseSplice();
    // NOLINTNEXTLINE(clang-analyzer-optin.cplusplus.VirtualCall): no subclass overrides it
    ClosePlaylist();
    os_mutex_destroy(&prepare_lock_);
    os_cond_destroy(&run_on_ended_);
    os_mutex_destroy(&lock_);
}

int CPlaylistPlayer::state() {
    OsMutexLock hold(&lock_);
    return state_;
}

void CPlaylistPlayer::set_state(int state) {
    OsMutexLock hold(&lock_);
    state_ = state;
}

RefPtr<CCatchItem> CPlaylistPlayer::CurrentItem() {
    OsMutexLock hold(&lock_);
    return current_item_;
}

void CPlaylistPlayer::SetManager(VPlaylistCatchManager* manager) {
    manager_ = manager;
}

void CPlaylistPlayer::SetCacheDir(const char* dir) {
    cache_dir_ = dir != nullptr ? dir : "";
}

void CPlaylistPlayer::SetDownloadWake(WakeSignal* wake) {
    download_wake_ = wake;
}

// Answers 1 when the playlist is acquired and its catcher started, else 0, after dropping any
// playlist already open. For a local "/media/list.m3u8" with no cache folder set, dir becomes
// "/media/"; for a bare "list.m3u8" it becomes "./"; a remote URL keeps the folder it was given.
int CPlaylistPlayer::OpenPlaylist(const char* url) {
    ClosePlaylist();
    if (!manager_ || url == nullptr || *url == '\0') {
        return 0;
    }
    std::string dir = cache_dir_;
    // A playlist file keeps its cache beside itself unless the caller named a folder.
    if (!IsRemoteUrl(url) && dir.empty()) {
        const char* slash = strrchr(url, '/');
        dir = slash != nullptr ? std::string(url, static_cast<size_t>(slash - url + 1)) : "./";
    }
    const int id = manager_->AcquirePlaylist(url, dir.c_str(), nullptr);
    if (id == -1) {
        return 0;
    }
    RefPtr<CPlaylistCatch> catcher = manager_->FindCatch(id);
    if (!catcher) {
        return 0;
    }
    catcher_ = catcher;
    catch_id_ = id;
    parser_ = catcher_->GetParser();
    segment_count_ = parser_->GetSegmentCount();
    {
        OsMutexLock hold(&lock_);
        total_duration_ = parser_->GetTotalDuration();
        current_ = PlaylistSegment{};
        pending_ = PlaylistSegment{};
        base_ = PlaylistSegment{};
        failure_run_.Reset();
        state_ = EVENT_OPENING;
    }
    // In the seek-by-URL mode every segment is a stream of its own and a seek may ask the server
    // for a stream that starts at a byte position.
    const char* seek_mode = parser_->GetSeekMode();
    seek_mode_ = seek_mode != nullptr ? seek_mode : "";
    seek_by_url_ = strcasecmp(seek_mode_.c_str(), "vexahlv") == 0;
    if (seek_by_url_) {
        catcher_->SetSeekByUrl(true);
    }
    catcher_->SetMode(mode_.load());
    if (download_wake_) {
        catcher_->AddStateWake(download_wake_.get());
    }
    // current_ was just reset, so the lookup starts from segment 0; the catcher begins downloading
    // at the segment holding the start position.
    if (start_position_ms_ > 0) {
        int index = 0;
        int64_t offset = 0;
        PositionToSegment(start_position_ms_, &index, &offset);
        catcher_->SetFirstSegment(index);
    }
    catcher_->Start();
    // Cleared last, so no read starts before the catcher and the segment table are in place.
    stopped_ = false;
    return 1;
}

// Drops the items and splitters under lock_ so readers copying them through ReadItems never see
// half-cleared state.
void CPlaylistPlayer::ClosePlaylist() {
    if (!catcher_) {
        return;
    }
    if (download_wake_) {
        catcher_->RemoveStateWake(download_wake_.get());
    }
    catcher_->Stop(true);
    manager_->Remove(catch_id_);
    {
        OsMutexLock hold(&lock_);
        current_item_ = nullptr;
        pending_item_ = nullptr;
        current_splitter_.reset();
        pending_splitter_.reset();
        current_ = PlaylistSegment{};
        pending_ = PlaylistSegment{};
    }
    catcher_ = nullptr;
    catch_id_ = -1;
}

// Copies both items under lock_ so their readers can be closed or woken without holding it.
std::pair<RefPtr<CCatchItem>, RefPtr<CCatchItem>> CPlaylistPlayer::ReadItems() {
    OsMutexLock hold(&lock_);
    return {current_item_, pending_item_};
}

// stopped_ goes first so every read loop leaves once its wait is broken; the pending item is
// closed only when it is not the current one, so no reader is closed twice.
void CPlaylistPlayer::StopReading() {
    stopped_ = true;
    const auto [current, pending] = ReadItems();
    if (current) {
        current->CloseReader();
    }
    if (pending && pending.get() != current.get()) {
        pending->CloseReader();
    }
}

// The flag is also handed to ReadNext and to the splice's inner source, so reads return 0 until
// AllowReads clears it.
void CPlaylistPlayer::InterruptReads() {
    reads_interrupted_ = true;
    const auto [current, pending] = ReadItems();
    // The reader waits on the current item; it may be taking the pending one as current.
    for (const RefPtr<CCatchItem>& item : {current, pending}) {
        if (item) {
            item->NotifyReaders();
        }
    }
}

void CPlaylistPlayer::AllowReads() {
    reads_interrupted_ = false;
}

void CPlaylistPlayer::SetMode(int mode) {
    mode_ = mode;
    if (catcher_) {
        catcher_->SetMode(mode);
    }
}

// Answers 1 only for an index inside the playlist that the parser can describe.
int CPlaylistPlayer::GetSegment(int index, SegmentInfo* out) {
    if (!catcher_ || index < 0 || index >= segment_count_) {
        return 0;
    }
    return parser_->GetSegment(index, out) == 1 ? 1 : 0;
}

// An unknown index counts as a new stream: for the last segment, index + 1 fails, so its stream
// never runs on.
bool CPlaylistPlayer::StartsNewStream(int index) {
    SegmentInfo info;
    return GetSegment(index, &info) != 1 || info.new_stream || seek_by_url_;
}

// Answers 1 with out filled, 0 when there is no successor, or -2 when the run of failed segments
// is over its limit. prepare_lock_ makes PrepareNextIfEnding back off while this chooses the
// segment.
int CPlaylistPlayer::NextSegmentUrl(SegmentInfo* out) {
    OsMutexLock preparing(&prepare_lock_);
    int current_index = -1;
    int pending_index = -1;
    {
        OsMutexLock hold(&lock_);
        current_index = current_.index;
        pending_index = pending_item_ ? pending_.index : -1;
    }
    // Only a segment ahead of the current one is its successor; the timeline never runs
    // backwards.
    if (pending_index > current_index) {
        return GetSegment(pending_index, out);
    }
    // A segment that already failed is passed over while the run of failures stays
    // within its limit, so one broken segment does not end the playlist.
    for (int index = current_index + 1; index < segment_count_ && !stopped_.load(); ++index) {
        // allow_skip 1 lets the preparation pass over one segment that downloaded empty.
        if (PrepareSegment(index, out, nullptr, 0, 1) == 1) {
            return 1;
        }
        // PrepareSegment leaves the item it tried in the pending slot even when it answers 0,
        // which is how its failure is read here.
        RefPtr<CCatchItem> item;
        {
            OsMutexLock hold(&lock_);
            item = pending_item_;
        }
        if (!item || item->GetState() != ITEM_FAILED) {
            return 0;
        }
        OsMutexLock hold(&lock_);
        if (!AddFailureLocked(index, out->duration)) {
            return -2;
        }
        rest_failed_ = index == segment_count_ - 1;
    }
    return 0;
}

// Only the seek-by-URL mode keeps a keyframe table; null when the FLV header cannot be read. The
// index is read for its keyframes, whatever ReadIndex answers.
std::shared_ptr<SegmentSplitter> CPlaylistPlayer::MakeSplitter(CCatchItem* item) {
    if (!seek_by_url_ || item == nullptr) {
        return nullptr;
    }
    auto splitter = std::make_shared<SegmentSplitter>(item);
    if (!splitter->splitter->ReadHeader()) {
        return nullptr;
    }
    splitter->splitter->ReadIndex();
    return splitter;
}

// Answers 1 when the pending slot now holds an item that is connecting, downloading or complete
// with bytes. A non-null url asks for a start-parameter stream beginning at start_offset bytes.
int CPlaylistPlayer::PrepareSegment(int index, SegmentInfo* info, const char* url,
                                    int64_t start_offset, int allow_skip) {
    int skips = 0;
    while (!stopped_.load()) {
        SegmentInfo segment;
        if (GetSegment(index, &segment) != 1) {
            return 0;
        }
        RefPtr<CCatchItem> item = catcher_->GetItem(index, url, start_offset);
        if (!item) {
            return 0;
        }
        // A start stream shares no header with the segment file, so it gets no splitter of its
        // own; for the current segment it borrows the current keyframe table.
        const bool plain = url == nullptr || strcasecmp(url, segment.url) == 0;
        std::shared_ptr<SegmentSplitter> splitter = plain ? MakeSplitter(item.get()) : nullptr;
        {
            OsMutexLock hold(&lock_);
            pending_item_ = item;
            if (plain) {
                pending_splitter_ = splitter;
            } else if (current_.index == index) {
                pending_splitter_ = current_splitter_;
            }
            pending_ = PlaylistSegment{index, segment.start, segment.duration, 0, 0};
        }
        if (info != nullptr) {
            *info = segment;
        }
        switch (item->GetState()) {
            case ITEM_CONNECTING:
            case ITEM_DOWNLOADING:
                return 1;
            case ITEM_COMPLETE:
                if (item->GetSize() > 0) {
                    return 1;
                }
                // An empty segment is passed over at most allow_skip times. The next try uses that
                // segment's own URL from byte 0, since a start position belongs only to the first
                // segment.
                if (skips >= allow_skip) {
                    return 0;
                }
                ++skips;
                ++index;
                url = nullptr;
                start_offset = 0;
                break;
            default:
                return 0;
        }
    }
    return 0;
}

int64_t CPlaylistPlayer::GetTotalDuration() {
    OsMutexLock hold(&lock_);
    return total_duration_;
}

// Keyframe lookup first; without one it estimates in proportion to time. An offset of 30000 ms in
// a 60000 ms segment of 6,000,000 bytes gives 3,000,000.
int64_t CPlaylistPlayer::OffsetToBytes(SegmentSplitter* splitter, CCatchItem* item, int64_t offset,
                                       int64_t duration) {
    int64_t position = TimeToBytes(splitter, offset);
    if (position == 0 && item != nullptr && duration > 0 && offset > 0) {
        position = offset * item->GetSize() / duration;
    }
    return position;
}

// True when the item was fetched from another URL than the segment's own, that is, a
// start-parameter stream.
bool CPlaylistPlayer::IsStartParameterStream(CCatchItem* item, int index) {
    SegmentInfo segment;
    return item != nullptr && GetSegment(index, &segment) == 1 && !item->HasUrl(segment.url);
}

CPlaylistPlayer::CurrentStream CPlaylistPlayer::SnapshotCurrent() {
    OsMutexLock hold(&lock_);
    return CurrentStream{current_, base_, current_item_, current_splitter_};
}

// Finds the segment and offset for time t, and answers true when the seek needs a new core, false
// when the running core can seek in its own stream. It walks from the current segment toward t:
// with segments starting at 0, 10000 and 20000 ms, 10000 ms long each, current 1 and t 25000, it
// reaches index 2, offset 5000, and answers true.
bool CPlaylistPlayer::PositionToSegment(int64_t t, int* index, int64_t* offset) {
    const CurrentStream snapshot = SnapshotCurrent();
    const PlaylistSegment& current = snapshot.current;
    const PlaylistSegment& base = snapshot.base;
    const RefPtr<CCatchItem>& item = snapshot.item;
    std::shared_ptr<SegmentSplitter> splitter = snapshot.splitter;
    const int from = std::max(current.index, 0);
    SegmentInfo segment;
    if (GetSegment(from, &segment) != 1) {
        return false;
    }
    const int step = t >= segment.start ? 1 : -1;
    for (int i = from; i >= 0 && i < segment_count_; i += step) {
        if (GetSegment(i, &segment) != 1) {
            break;
        }
        if (segment.start <= t && t < segment.start + segment.duration) {
            *index = i;
            *offset = t - segment.start;
            if (i != current.index || !item) {
                return true;
            }
            // The core's own stream serves the seek only when it holds this segment alone:
            // a stream that ran on from an earlier segment, or may run on into the next
            // one, has byte positions that belong to more than one segment.
            if (base.index != current.index || !StartsNewStream(i + 1) ||
                IsStartParameterStream(item.get(), i)) {
                return true;
            }
            // The target is inside the current segment: bytes already cached let the core seek
            // itself, while missing bytes need a new stream only in the seek-by-URL mode.
            const int64_t position =
                OffsetToBytes(splitter.get(), item.get(), *offset, segment.duration);
            if (item->IsAvailable(position, false)) {
                return false;
            }
            return seek_by_url_;
        }
    }
    // A time past the end goes to the last segment; that needs a new core only when the last
    // segment is not the one the walk started from.
    const int last = segment_count_ - 1;
    if (GetSegment(last, &segment) != 1) {
        return false;
    }
    *index = last;
    *offset = std::max<int64_t>(0, t - segment.start);
    return last != from;
}

// Media time, in ms, between the keyframe a start stream begins on and the place asked for.
int64_t CPlaylistPlayer::PendingSkipMs() {
    OsMutexLock hold(&lock_);
    return pending_.skip;
}

bool CPlaylistPlayer::RestFailed() {
    OsMutexLock hold(&lock_);
    return rest_failed_;
}

// m3u8 segments begin on keyframes unless the seek-by-URL mode is on.
bool CPlaylistPlayer::SegmentsStartOnKeyframes() const {
    return parser_ && parser_->GetKind() == PLAYLIST_KIND_M3U8 && !seek_by_url_;
}

// The time and offset are not looked at.
bool CPlaylistPlayer::NeedsReopen(int64_t, int index, int64_t) {
    // Every segment can be played from anywhere: one the download has not reached yet
    // gets its item when it is prepared, and the catcher fetches it first.
    return catcher_ && index >= 0 && index < segment_count_;
}

// Only a start-parameter stream, or an item for an index the parser cannot describe, is dropped; a
// pending item for the segment's own URL stays for its later use.
void CPlaylistPlayer::DropPendingStartStream(int index) {
    SegmentInfo segment;
    const bool known = GetSegment(index, &segment) == 1;
    OsMutexLock hold(&lock_);
    if (pending_item_ && (!known || !pending_item_->HasUrl(segment.url))) {
        pending_item_ = nullptr;
        pending_splitter_.reset();
        pending_ = PlaylistSegment{};
    }
}

// Answers 1 with url set to what the new core must open, and fills the pending slot; 0 leaves no
// start stream pending.
int CPlaylistPlayer::PrepareSeek(int index, int64_t offset, std::string* url) {
    {
        // The user chose another place: failures passed over on the way here are history.
        OsMutexLock hold(&lock_);
        failure_run_.Reset();
    }
    SegmentInfo segment;
    if (GetSegment(index, &segment) != 1) {
        return 0;
    }
    const CurrentStream snapshot = SnapshotCurrent();
    const PlaylistSegment& current = snapshot.current;
    const RefPtr<CCatchItem>& item = snapshot.item;
    std::shared_ptr<SegmentSplitter> splitter = snapshot.splitter;
    int result = 0;
    if (index == current.index && item) {
        const int64_t position =
            OffsetToBytes(splitter.get(), item.get(), offset, segment.duration);
        const bool start_stream = IsStartParameterStream(item.get(), index);
        // A current start stream has byte positions of its own, so a seek more than a second into
        // it needs a new start stream; a plain one needs it only for uncached bytes in the
        // seek-by-URL mode.
        if ((start_stream && offset > kStartUrlMinimumOffsetMs) ||
            (!start_stream && !item->IsAvailable(position, false) && seek_by_url_ &&
             offset > kStartUrlMinimumOffsetMs)) {
            result = PrepareStartUrl(index, segment, url, position, offset);
        } else {
            result = PrepareSegment(index, nullptr, nullptr, 0, 0);
            *url = segment.url;
        }
    } else if (PrepareSegment(index, nullptr, nullptr, 0, 0) == 1) {
        RefPtr<CCatchItem> pending;
        {
            OsMutexLock hold(&lock_);
            pending = pending_item_;
            splitter = pending_splitter_;
        }
        const int64_t position =
            OffsetToBytes(splitter.get(), pending.get(), offset, segment.duration);
        if (pending && !pending->IsAvailable(position, false) && seek_by_url_ &&
            offset > kStartUrlMinimumOffsetMs) {
            result = PrepareStartUrl(index, segment, url, position, offset);
        } else {
            *url = segment.url;
            result = 1;
        }
    }
    if (result != 1) {
        DropPendingStartStream(index);
        return 0;
    }
    OsMutexLock hold(&lock_);
    // Until the new core reports its own, the position is the place asked for.
    pending_.local_position = std::max<int64_t>(0, offset - pending_.start_offset);
    return 1;
}

// t is in ms and keyframe.time in seconds. Anything at or below 0 maps to byte 0.
int64_t CPlaylistPlayer::TimeToBytes(SegmentSplitter* splitter, int64_t t) {
    int64_t position = 0;
    if (splitter == nullptr || t <= 0) {
        return 0;
    }
    if (splitter->splitter->Lookup(static_cast<float>(t), &position) == 1) {
        return position;
    }
    // The lookup answers only strictly between two keyframes; a time exactly on a keyframe,
    // or after the last one, still has its keyframe.
    for (const FlvKeyframe& keyframe : splitter->splitter->keyframes()) {
        if (keyframe.time * 1000 > static_cast<double>(t)) {
            break;
        }
        position = static_cast<int64_t>(keyframe.position);
    }
    return position;
}

// The pending slot is saved first, so a start stream that cannot be prepared puts back what was
// pending before, such as the plain item PrepareSeek prepared.
int CPlaylistPlayer::PrepareStartUrl(int index, const SegmentInfo& info, std::string* url,
                                     int64_t byte_position, int64_t offset) {
    if (!seek_by_url_) {
        return 0;
    }
    const std::string start_url = FlvStartUrl(info.url, byte_position);
    RefPtr<CCatchItem> previous_item;
    std::shared_ptr<SegmentSplitter> previous_splitter;
    PlaylistSegment previous;
    {
        OsMutexLock hold(&lock_);
        previous_item = pending_item_;
        previous_splitter = pending_splitter_;
        previous = pending_;
    }
    if (PrepareSegment(index, nullptr, start_url.c_str(), byte_position, 0) == 1) {
        OsMutexLock hold(&lock_);
        // The stream begins on the keyframe at byte_position: its time is where the
        // stream's positions count from, and the pictures up to the offset are skipped.
        int64_t keyframe_ms = -1;
        // The new pending splitter is searched before the saved one; the first keyframe found at
        // byte_position counts.
        for (const SegmentSplitter* splitter : {pending_splitter_.get(), previous_splitter.get()}) {
            for (const FlvKeyframe& keyframe : splitter != nullptr ? splitter->splitter->keyframes()
                                                                   : std::vector<FlvKeyframe>{}) {
                if (static_cast<int64_t>(keyframe.position) == byte_position && keyframe_ms < 0) {
                    keyframe_ms = static_cast<int64_t>(keyframe.time * 1000);
                }
            }
        }
        // Asking for 12500 ms with the keyframe at 12000 ms gives start_offset 12000 and skip 500;
        // no keyframe, or one past the offset, gives start_offset = offset and no skip.
        pending_.start_offset = keyframe_ms >= 0 && keyframe_ms <= offset ? keyframe_ms : offset;
        pending_.skip = offset - pending_.start_offset;
        *url = start_url;
        return 1;
    }
    OsMutexLock hold(&lock_);
    pending_item_ = previous_item;
    pending_splitter_ = previous_splitter;
    pending_ = previous;
    return 0;
}

void CPlaylistPlayer::SetLocalPosition(int64_t ms) {
    OsMutexLock hold(&lock_);
    // A core reports a negative position until its first frame has played, and one a
    // frame short of the end after it played out.
    if (!played_out_) {
        current_.local_position = std::max<int64_t>(0, ms);
    }
}

int CPlaylistPlayer::CurrentIndex() {
    OsMutexLock hold(&lock_);
    return current_.index;
}

int64_t CPlaylistPlayer::GetPositionMs() {
    OsMutexLock hold(&lock_);
    // With base_.start 20000, start_offset 0 and local position 3500 this gives 23500, clamped
    // into 0..total.
    const int64_t position = base_.start + base_.start_offset + current_.local_position;
    return std::clamp<int64_t>(position, 0, total_duration_);
}

int CPlaylistPlayer::GetProgressPercent() {
    return catcher_ ? catcher_->GetProgressPercent() : 0;
}

// A core opening a URL takes over the pending item when it matches, else reopens the current one.
int CPlaylistPlayer::SourceOpen(const char* url, SourceOpenResult* out) {
    return OpenSegmentSource(url, out, false);
}

// runs_on is true when SourceRead moves the same core on into the next segment. Answers 1 and
// fills out, or 0 when stopped or no item is current.
int CPlaylistPlayer::OpenSegmentSource(const char* url, SourceOpenResult* out, bool runs_on) {
    if (!catcher_ || stopped_.load() || url == nullptr) {
        return 0;
    }
    RefPtr<CCatchItem> item;
    std::shared_ptr<SegmentSplitter> splitter;
    int index = -1;
    {
        OsMutexLock hold(&lock_);
        if (pending_item_ && pending_item_->HasUrl(url)) {
            const int previous_index = current_item_ ? current_item_->GetIndex() : -1;
            current_item_ = pending_item_;
            // Running on, the core's stream goes on where it was: its position and the
            // segment it counts from stay, so the playlist's position never jumps meanwhile.
            const int64_t local_position = current_.local_position;
            current_ = pending_;
            if (runs_on) {
                current_.local_position = local_position;
            } else {
                base_ = pending_;
            }
            // A start stream for the same segment brings no splitter, so the current keyframe
            // table stays with it.
            if (pending_item_->GetIndex() != previous_index || pending_splitter_) {
                current_splitter_ = pending_splitter_;
            }
            pending_item_ = nullptr;
            pending_splitter_.reset();
            pending_ = PlaylistSegment{};
            switching_ = false;
            played_out_ = false;
            rest_failed_ = false;
        }
        item = current_item_;
        splitter = current_splitter_;
        index = current_.index;
    }
    if (!item) {
        return 0;
    }
    catcher_->OpenItemReader(item.get());
    CloseSplice();
    // A start stream is played behind the codec configuration from the segment's own header, so
    // the core sees a whole FLV stream.
    if (IsStartParameterStream(item.get(), index) && splitter &&
        !splitter->splitter->codec_config().empty()) {
        OpenSplice(item.get(), splitter.get());
        // Its length and positions are those of the spliced stream, known only as it comes.
        out->size = 0;
        out->complete = item->IsComplete();
        out->seekable = false;
        return 1;
    }
    out->size = item->GetSize();
    out->complete = item->IsComplete();
    // A stream that can run on into the next segment is not one file: seeking in it by
    // bytes would land in the wrong segment.
    out->seekable =
        (out->complete || (item->IsSeekable() && !seek_by_url_)) && StartsNewStream(index + 1);
    SegmentInfo segment;
    // The in-house playlist keeps the real sizes for the next time it is played.
    if (parser_->GetKind() == PLAYLIST_KIND_TAVO && out->complete && out->size > 0 &&
        GetSegment(index, &segment) == 1 && segment.byte_size != out->size &&
        !IsStartParameterStream(item.get(), index)) {
        parser_->UpdateSegment(index, segment.duration, segment.start, out->size,
                               segment.byte_offset);
    }
    return 1;
}

// The inner source shares reads_interrupted_, so InterruptReads ends its reads too.
void CPlaylistPlayer::OpenSplice(CCatchItem* item, SegmentSplitter* splitter) {
    // Its reads end when the core reading them closes, as a segment's own reads do.
    splice_inner_ = std::make_unique<FlvCatchItemSource>(item, &reads_interrupted_);
    splice_ =
        std::make_unique<FlvSplicedSource>(splitter->splitter->codec_config(), splice_inner_.get());
    splice_->Open();
}

void CPlaylistPlayer::CloseSplice() {
    if (splice_) {
        splice_->Close();
    }
    splice_.reset();
    splice_inner_.reset();
}

// Answers bytes read, 0 to end the core's stream, or -2 when stopped or the failures are over
// their limit. It retries while the item still connects or downloads.
int CPlaylistPlayer::ReadSpliced(uint8_t* buffer, int length) {
    RefPtr<CCatchItem> item = CurrentItem();
    while (!stopped_.load()) {
        if (reads_interrupted_.load()) {
            return 0;
        }
        const int n = splice_->Read(buffer, length);
        if (n > 0) {
            return n;
        }
        const int state = item->GetState();
        if (state == ITEM_FAILED) {
            OsMutexLock hold(&lock_);
            // The part of the segment not yet played: 60000 ms long, started at 20000 ms, played
            // 5000 ms, gives 35000.
            const int64_t unplayed = std::max<int64_t>(
                0, current_.duration - current_.start_offset - current_.local_position);
            return AddFailureLocked(current_.index, unplayed) ? 0 : -2;
        }
        if (state != ITEM_DOWNLOADING && state != ITEM_CONNECTING) {
            return 0;
        }
    }
    return -2;
}

void CPlaylistPlayer::SourceClose(const char*) {
    CloseSplice();
    if (RefPtr<CCatchItem> item = CurrentItem(); item && catcher_) {
        catcher_->CloseItemReader(item.get());
    }
}

// The caller holds lock_; false when the run of failures is over its limit.
bool CPlaylistPlayer::AddFailureLocked(int index, int64_t amount) {
    return failure_run_.Add(index, amount);
}

// Answers bytes read, 0 when interrupted or when the item stopped downloading without data, and -2
// for a read error or no current item.
int CPlaylistPlayer::ReadCurrent(uint8_t* buffer, int length) {
    RefPtr<CCatchItem> item = CurrentItem();
    if (!item) {
        return -2;
    }
    for (;;) {
        // The change count is taken before reading, so a change during the read makes
        // WaitForChange return at once.
        const uint64_t seen = item->ChangeCount();
        if (reads_interrupted_.load()) {
            return 0;
        }
        const uint64_t started_us = os_clock_us();
        const int n = item->ReadNext(buffer, length, kReadTimeoutMs, &reads_interrupted_);
        if (n != 0 || stopped_.load()) {
            return n < 0 ? -2 : n;
        }
        const int state = item->GetState();
        if (state != ITEM_DOWNLOADING && state != ITEM_CONNECTING) {
            return 0;
        }
        // Back without data before its time-out: what the read waits for cannot come from
        // where the download is (past the end, while skipped blocks are fetched). Sleep until
        // the item changes, for what is left of the time-out, instead of asking again at once.
        const auto waited_ms = static_cast<int>((os_clock_us() - started_us) / 1000);
        if (waited_ms < kReadTimeoutMs) {
            item->WaitForChange(seen, kReadTimeoutMs - waited_ms);
        }
    }
}

// Answers bytes read, 0 to end the core's stream, or -2 for an error. When the current item has
// been read to its end, it tries to run on into the next segment of the same stream.
int CPlaylistPlayer::SourceRead(uint8_t* buffer, int length) {
    if (stopped_.load()) {
        return -2;
    }
    if (reads_interrupted_.load()) {
        return 0;
    }
    if (splice_) {
        return ReadSpliced(buffer, length);
    }
    int n = ReadCurrent(buffer, length);
    if (n != 0 || reads_interrupted_.load()) {
        return n;
    }
    RefPtr<CCatchItem> item = CurrentItem();
    if (stopped_.load() || !item) {
        return -2;
    }
    // A failed segment ends this core; its unplayed time counts toward the failure run.
    if (item->GetState() == ITEM_FAILED) {
        OsMutexLock hold(&lock_);
        const int64_t unplayed = std::max<int64_t>(0, current_.duration - current_.local_position);
        return AddFailureLocked(current_.index, unplayed) ? 0 : -2;
    }
    if (!item->IsComplete()) {
        return 0;
    }
    // Each pass opens the next segment; a segment that failed within the limit, or that downloaded
    // empty, is passed over and the one after is tried.
    for (;;) {
        if (!CanContinue() || stopped_.load()) {
            return 0;
        }
        // A switch on the control thread has started: leave the next segment to it.
        if (!BeginRunOn()) {
            return 0;
        }
        const int opened = OpenNextInStream(item.get());
        EndRunOn();
        if (opened <= 0) {
            return opened;
        }
        item = CurrentItem();
        n = ReadCurrent(buffer, length);
        if (n != 0) {
            return n;
        }
        if (stopped_.load()) {
            return -2;
        }
        if (item->GetState() == ITEM_FAILED) {
            OsMutexLock hold(&lock_);
            if (!AddFailureLocked(current_.index, current_.duration)) {
                return -2;
            }
        } else if (!IsSettledEmpty(item.get())) {
            return 0;
        }
    }
}

// Answers 1 once the next segment is open in this core, 0 when there is none or it starts a new
// stream, -2 on too many failures or an open that failed.
int CPlaylistPlayer::OpenNextInStream(CCatchItem* item) {
    SegmentInfo next;
    const int found = NextSegmentUrl(&next);
    if (found != 1 || next.new_stream) {
        return found < 0 ? -2 : 0;
    }
    catcher_->CloseItemReader(item);
    SourceOpenResult opened;
    return OpenSegmentSource(next.url, &opened, true) == 1 ? 1 : -2;
}

// No run-on while a switch on the control thread is in progress.
bool CPlaylistPlayer::CanContinue() {
    OsMutexLock hold(&lock_);
    return !stopped_.load() && !switching_;
}

// Waits out a run-on in progress; switching_ stays set, which keeps new run-ons away until
// EndSwitch.
void CPlaylistPlayer::BeginSwitch() {
    OsMutexLock hold(&lock_);
    switching_ = true;
    while (running_on_) {
        os_cond_wait(&run_on_ended_, &lock_);
    }
}

void CPlaylistPlayer::EndSwitch() {
    OsMutexLock hold(&lock_);
    switching_ = false;
}

bool CPlaylistPlayer::BeginRunOn() {
    OsMutexLock hold(&lock_);
    if (switching_) {
        return false;
    }
    running_on_ = true;
    return true;
}

// Wakes BeginSwitch waiting on run_on_ended_.
void CPlaylistPlayer::EndRunOn() {
    OsMutexLock hold(&lock_);
    running_on_ = false;
    pthread_cond_broadcast(&run_on_ended_);
}

// A byte seek in the splice or in the item's reader; 0 when stopped or no item is current.
int CPlaylistPlayer::SourceSeek(int64_t position) {
    RefPtr<CCatchItem> item = CurrentItem();
    if (stopped_.load() || !item) {
        return 0;
    }
    if (splice_) {
        return splice_->Seek(position) ? 1 : 0;
    }
    return item->SeekReader(position);
}

int64_t CPlaylistPlayer::SourceTell() {
    if (splice_) {
        return splice_->Tell();
    }
    RefPtr<CCatchItem> item = CurrentItem();
    return item ? item->GetReadPosition() : 0;
}

bool CPlaylistPlayer::IsSeekByUrl() {
    return catcher_ && catcher_->IsSeekByUrl();
}

// The base forwards no event; true from TranslateEvent passes the event, as rewritten into out,
// on.
bool CPlaylistPlayer::TranslateEvent(const EngineEvent&, EngineEvent*) {
    return false;
}

// Prepares the next segment once the current one has less than kPrepareNextBeforeEndMs left, so
// its download has started before the core needs it.
void CPlaylistPlayer::PrepareNextIfEnding() {
    // The reader is choosing the next segment itself: nothing to prepare early.
    if (pthread_mutex_trylock(&prepare_lock_) != 0) {
        return;
    }
    int next = -1;
    {
        OsMutexLock hold(&lock_);
        const int64_t position = base_.start + base_.start_offset + current_.local_position;
        if (current_.index >= 0 && !pending_item_ &&
            current_.start + current_.duration - position < kPrepareNextBeforeEndMs) {
            next = current_.index + 1;
        }
    }
    if (next >= 0 && next < segment_count_) {
        PrepareSegment(next, nullptr, nullptr, 0, 1);
    }
    os_mutex_unlock(&prepare_lock_);
}

// -1 when there is no next segment or one is already pending; otherwise ms until that margin, 0
// once inside it.
int64_t CPlaylistPlayer::MsUntilPrepareNext() {
    OsMutexLock hold(&lock_);
    if (current_.index < 0 || current_.index + 1 >= segment_count_ || pending_item_) {
        return -1;
    }
    const int64_t position = base_.start + base_.start_offset + current_.local_position;
    return std::max<int64_t>(
        0, current_.start + current_.duration - kPrepareNextBeforeEndMs - position);
}

// Running on goes ahead while playing; otherwise only while opening and only past a current item
// with no bytes.
bool FFPlaylistPlayer::CanContinue() {
    if (!CPlaylistPlayer::CanContinue()) {
        return false;
    }
    const int playing_state = state();
    if (playing_state == EVENT_PLAYING) {
        return true;
    }
    RefPtr<CCatchItem> item = CurrentItem();
    if (item && item->GetSize() > 0) {
        return false;
    }
    return playing_state == EVENT_OPENING;
}

bool FFPlaylistPlayer::TranslateEvent(const EngineEvent& in, EngineEvent* out) {
    *out = in;
    switch (in.code) {
        case EVENT_PLAYING:
            set_state(EVENT_PLAYING);
            return true;
        case EVENT_CLOSED:
        case EVENT_PAUSED:
        case EVENT_OPEN_FAILED:
            return true;
        case EVENT_ANCHOR:
            SetLocalPosition(in.value);
            out->value = GetPositionMs();
            return false;
        case EVENT_END_OF_MEDIA:
            return MarkSegmentEnded();
        case EVENT_DURATION:
            // The total of the playlist, in seconds, replaces the core's own duration.
            out->value = UpdateDuration(in.value) / 1000;
            return true;
        case EVENT_BUFFERING: {
            RefPtr<CCatchItem> item = CurrentItem();
            // Buffering is reported only while the segment is not fully cached.
            return !item || !item->IsComplete();
        }
        case EVENT_OPENING:
            set_state(EVENT_OPENING);
            // Only the first segment's opening is passed on, so a segment switch later does not
            // report opening again.
            return CurrentIndex() == 0;
        default:
            return true;
    }
}

// Sets the local position so GetPositionMs lands on the segment's end; true only for the last
// segment or when every segment after it failed.
bool CPlaylistPlayer::MarkSegmentEnded() {
    OsMutexLock hold(&lock_);
    played_out_ = true;
    current_.local_position = current_.start + current_.duration - base_.start - base_.start_offset;
    return current_.index >= segment_count_ - 1 || rest_failed_;
}

// Answers the playlist's total duration in ms.
int64_t CPlaylistPlayer::UpdateDuration(int64_t duration_ms) {
    SegmentInfo segment;
    const int index = CurrentIndex();
    // Only a segment whose length the playlist did not give takes the core's: the core's
    // figure covers its whole stream, which may run over several segments.
    if (duration_ms > 0 && GetSegment(index, &segment) == 1 && segment.duration <= 0) {
        parser_->UpdateSegment(index, duration_ms, segment.start, segment.byte_size,
                               segment.byte_offset);
        const int64_t total = parser_->GetTotalDuration();
        OsMutexLock hold(&lock_);
        total_duration_ = total;
        if (current_.index == index) {
            current_.duration = duration_ms;
        }
    }
    return GetTotalDuration();
}
