/*
 * Downloads a playlist's segments into a cache directory, one CCatchItem per segment index, on a
 * catch thread that Start launches. Start, Stop, SetMode, GetItem and OpenItemReader push commands
 * to commands_ and mostly wait for their acknowledgement. ThreadMain pops these commands, keeps
 * one current item downloading, and when that item completes or fails it chooses the next one.
 * list_mutex_ guards the item chain, by_index_, table_, base_url_ and state_wakes_. Status, totals
 * and speed are atomics that other threads read, and changes of status or whole percent ring the
 * registered wakes.
 */
#include "engine/cache/playlist_catch.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/base/os_file.h"
#include "engine/base/os_sync.h"
#include "engine/base/os_thread.h"
#include "engine/base/os_time.h"
#include "engine/base/remote_url.h"
#include "engine/cache/catch_description.h"
#include "engine/playlist/resolve_url.h"

namespace {

// While a segment downloads, the totals follow it at this spacing.
constexpr int kPassIntervalMs = 50;
// The reported speed is the mean of the current item's speeds over this many passes, kept in a
// ring inside ThreadMain.
constexpr int kSpeedSamples = 60;

// States in which an item is not downloading and needs StartFetch before it downloads again.
bool NeedsStart(int state) {
    return state == ITEM_IDLE || state == ITEM_FAILED || state == ITEM_STOPPED;
}

bool IsBusy(int state) {
    return state == ITEM_CONNECTING || state == ITEM_DOWNLOADING;
}

// A complete item counts with busy ones, so NextToFetch passes over both.
bool IsBusyOrDone(int state) {
    return state == ITEM_CONNECTING || state == ITEM_DOWNLOADING || state == ITEM_COMPLETE;
}

// Ensures a trailing slash so file names can be appended; a null or empty dir becomes "/".
std::string WithSlash(const char* dir) {
    std::string text = dir != nullptr ? dir : "";
    if (text.empty() || text.back() != '/') {
        text += '/';
    }
    return text;
}

// Carries the catcher, which holds the reference Start added, and the start ticket to the new
// thread, which frees it.
struct CatchStart {
    CPlaylistCatch* catcher;
    int64_t ticket;
};

}  // namespace

CPlaylistCatch::CPlaylistCatch(CPlaylistParser* parser, int id, const char* url,
                               const char* cache_dir)
    : id_(id),
      url_(url != nullptr ? url : ""),
      cache_dir_(WithSlash(cache_dir)),
      desc_path_(cache_dir_ + "desc"),
      parser_(parser),
      wake_(new WakeSignal) {
    os_mutex_init(&list_mutex_);
    // Pushing a command rings wake_, the same signal every item gets, so the catch thread's one
    // wait ends on either.
    commands_.SetWake(wake_.get());
}

CPlaylistCatch::~CPlaylistCatch() {
    // Items first: each may still link to the next.
    by_index_.clear();
    // Each step takes a reference to the next item before cutting its link, so cutting a link
    // never leaves the rest of the chain out of reach.
    RefPtr<CCatchItem> item = std::move(items_);
    while (item) {
        RefPtr<CCatchItem> next(item->GetNext());
        item->SetNext(nullptr);
        item = std::move(next);
    }
    os_mutex_destroy(&list_mutex_);
}

int CPlaylistCatch::GetId() {
    return id_;
}
RefPtr<CPlaylistParser> CPlaylistCatch::GetParser() {
    return parser_;
}
bool CPlaylistCatch::IsSeekByUrl() {
    return seek_by_url_.load();
}
void CPlaylistCatch::SetSeekByUrl(bool on) {
    seek_by_url_ = on;
}
int64_t CPlaylistCatch::GetSpeed() {
    return average_speed_.load();
}
int CPlaylistCatch::GetState() {
    return status_.load();
}

void CPlaylistCatch::AddStateWake(WakeSignal* wake) {
    OsMutexLock lock(&list_mutex_);
    state_wakes_.emplace_back(wake);
}

// Removes every registration of wake, so a wake added twice goes at once.
void CPlaylistCatch::RemoveStateWake(WakeSignal* wake) {
    OsMutexLock lock(&list_mutex_);
    std::erase_if(state_wakes_,
                  [wake](const RefPtr<WakeSignal>& held) { return held.get() == wake; });
}

// Rings a copy taken under list_mutex_, so Ring runs without the lock and a wake removed meanwhile
// stays alive until it is rung.
void CPlaylistCatch::RingStateWakes() {
    std::vector<RefPtr<WakeSignal>> wakes;
    {
        OsMutexLock lock(&list_mutex_);
        wakes = state_wakes_;
    }
    for (const RefPtr<WakeSignal>& wake : wakes) {
        wake->Ring();
    }
}

void CPlaylistCatch::SetStatus(int status) {
    // exchange returns the previous status, so the wakes ring only on a real change.
    if (status_.exchange(status) != status) {
        RingStateWakes();
    }
}

void CPlaylistCatch::ReportProgress() {
    const int percent = GetProgressPercent();
    // Only a change of whole percent rings: going from 41.2% to 41.9% stays 41 and rings nothing.
    if (percent != reported_percent_) {
        reported_percent_ = percent;
        RingStateWakes();
    }
}

int64_t CPlaylistCatch::GetTotalDurationMs() {
    return parser_->GetTotalDuration();
}
int64_t CPlaylistCatch::GetTotalBytes() {
    return total_bytes_.load();
}

void CPlaylistCatch::SetNext(CPlaylistCatch* next) {
    next_ = next;
}
CPlaylistCatch* CPlaylistCatch::GetNext() {
    return next_.get();
}

// Matches, ignoring case, either the playlist's URL or the local copy cache_dir_ + "1.m3u8". A
// null or empty text never matches.
bool CPlaylistCatch::MatchesUrl(const char* text) {
    if (text == nullptr || *text == '\0') {
        return false;
    }
    return strcasecmp(text, url_.c_str()) == 0 ||
           strcasecmp(text, (cache_dir_ + "1.m3u8").c_str()) == 0;
}

// A remote url_ wins. Otherwise this returns base_url_, which Load may take from the stored
// description, if that is remote, and an empty string if not.
std::string CPlaylistCatch::GetHttpUrl() {
    if (IsRemoteUrl(url_)) {
        return url_;
    }
    OsMutexLock lock(&list_mutex_);
    return IsRemoteUrl(base_url_) ? base_url_ : std::string();
}

// Copies the references under the lock so callers can call into items without list_mutex_ held.
std::vector<RefPtr<CCatchItem>> CPlaylistCatch::ItemsSnapshot() {
    std::vector<RefPtr<CCatchItem>> items;
    OsMutexLock lock(&list_mutex_);
    items.reserve(by_index_.size());
    for (const auto& [index, item] : by_index_) {
        items.emplace_back(item);
    }
    return items;
}

RefPtr<CCatchItem> CPlaylistCatch::FindItem(int index) {
    OsMutexLock lock(&list_mutex_);
    const auto found = by_index_.find(index);
    return found != by_index_.end() ? RefPtr<CCatchItem>(found->second) : RefPtr<CCatchItem>();
}

// Returns the first item in by_index_ iteration whose URL matches, or -1 if none does.
int CPlaylistCatch::FindIndexByUrl(const char* text) {
    OsMutexLock lock(&list_mutex_);
    for (const auto& [index, item] : by_index_) {
        if (item->HasUrl(text)) {
            return index;
        }
    }
    return -1;
}

// The caller holds list_mutex_. The item becomes the head of the items_ chain and is indexed by
// its segment index.
void CPlaylistCatch::AddItemLocked(CCatchItem* item) {
    item->SetNext(items_.get());
    items_ = item;
    by_index_[item->GetIndex()] = item;
}

// Returns 0 when the parser answers anything but 1 for index.
int64_t CPlaylistCatch::SegmentDuration(int index) {
    SegmentInfo info;
    return parser_->GetSegment(index, &info) == 1 ? info.duration : 0;
}

// Builds table_ with one entry per parser segment, whose path is cache_dir_ + index + ".mav"
// (segment 7 gets <dir>7.mav). The resolving base starts as url_ and is replaced by a non-empty
// stored base, unless both are remote and differ ignoring case. In that case url_ stays the base
// and changed is set.
bool CPlaylistCatch::Load() {
    const int count = parser_->GetSegmentCount();
    std::string base = url_;
    bool changed = false;
    std::vector<TableEntry> table(static_cast<size_t>(count));
    for (int j = 0; j < count; ++j) {
        SegmentInfo info;
        parser_->GetSegment(j, &info);
        table[static_cast<size_t>(j)] = {j, info.url, cache_dir_ + std::to_string(j) + ".mav"};
    }
    if (FILE* file = os_fopen(desc_path_.c_str(), "r")) {
        CatchDescription stored;
        if (ReadCatchDescription(file, count, &stored) && !stored.base_url.empty()) {
            if (IsRemoteUrl(base) && IsRemoteUrl(stored.base_url) &&
                strcasecmp(base.c_str(), stored.base_url.c_str()) != 0) {
                changed = true;
            } else {
                base = stored.base_url;
            }
        }
        static_cast<void>(std::fclose(file));  // only read: nothing to lose
    }
    const char* redirect = parser_->GetRedirectUrl();
    std::string resolved;
    // Each segment URL is resolved against the parser's redirect URL if it has one, else against
    // base, and is written back into the parser as well.
    for (TableEntry& entry : table) {
        ResolveUrl(resolved, redirect != nullptr ? redirect : base.c_str(), entry.url.c_str());
        entry.url = resolved;
        parser_->SetSegmentUrl(entry.index, entry.url.c_str());
    }
    // base, the changed flag and the whole table are published together under one lock.
    OsMutexLock lock(&list_mutex_);
    base_url_ = base;
    url_changed_ = changed;
    table_ = std::move(table);
    return true;
}

// Copies base and table under the lock, then writes the description file without holding it.
bool CPlaylistCatch::SaveDesc() {
    CatchDescription description;
    {
        OsMutexLock lock(&list_mutex_);
        description.base_url = base_url_;
        for (const TableEntry& entry : table_) {
            description.entries.push_back({entry.index, entry.url, entry.path});
        }
    }
    return SaveCatchDescription(desc_path_, description);
}

// Returns the indexed item if one exists. Otherwise it creates one from table_ with the catch's
// current settings, or returns null for an index outside table_, which is the case for every index
// before Load fills it.
RefPtr<CCatchItem> CPlaylistCatch::CreateItem(int index) {
    OsMutexLock lock(&list_mutex_);
    if (const auto found = by_index_.find(index); found != by_index_.end()) {
        return RefPtr<CCatchItem>(found->second);
    }
    if (index < 0 || static_cast<size_t>(index) >= table_.size()) {
        return {};
    }
    const TableEntry& entry = table_[static_cast<size_t>(index)];
    RefPtr<CCatchItem> item(new CCatchItem(entry.url.c_str(), entry.path.c_str(), entry.index));
    item->SetWake(wake_.get());
    if (seek_by_url_.load()) {
        item->SetSeekByUrl();
    }
    // url_changed_, set by Load when the stored base differs, forbids resuming from files written
    // under the other base.
    item->SetResumeAllowed(!url_changed_);
    item->SetMode(mode_.load());
    item->SetForceRange(parser_->GetHttpRange());
    item->SetUserAgent(parser_->GetUserAgent());
    item->SetExtraHeader(parser_->GetExtraHeader());
    item->SetIoTimeout(io_timeout_ms_.load());
    item->SetKind(parser_->GetKind());
    AddItemLocked(item.get());
    return item;
}

// Returns the first index from max(index, 0) whose item is missing or neither busy nor complete,
// or -1 if none. For example, NextToFetch(5) with 5 segments returns -1.
int CPlaylistCatch::NextToFetch(int index) {
    const int count = parser_->GetSegmentCount();
    for (int i = std::max(index, 0); i < count; ++i) {
        RefPtr<CCatchItem> item = FindItem(i);
        if (!item || !IsBusyOrDone(item->GetState())) {
            return i;
        }
    }
    return -1;
}

// Puts item in place of the one listed under its index, or prepends it when none is listed. table_
// takes its URL and path so SaveDesc records them.
void CPlaylistCatch::ReplaceItem(CCatchItem* item) {
    item->SetWake(wake_.get());
    RefPtr<CCatchItem> old;
    {
        OsMutexLock lock(&list_mutex_);
        CCatchItem* previous = nullptr;
        for (CCatchItem* it = items_.get(); it != nullptr; previous = it, it = it->GetNext()) {
            if (it->GetIndex() == item->GetIndex()) {
                old = it;
                item->SetNext(it->GetNext());
                if (previous == nullptr) {
                    items_ = item;
                } else {
                    previous->SetNext(item);
                }
                old->SetNext(nullptr);
                by_index_[item->GetIndex()] = item;
                break;
            }
        }
        if (!old) {
            AddItemLocked(item);
        }
        const auto index = static_cast<size_t>(item->GetIndex());
        if (index < table_.size()) {
            item->GetUrl(&table_[index].url);
            item->GetPath(&table_[index].path);
        }
    }
    // The replaced item is stopped only after list_mutex_ is released, so waiting for it never
    // holds the lock. The same object given twice is not stopped.
    if (old && old.get() != item) {
        old->StopFetch();
        old->WaitStopped();
    }
}

// Sums sizes, progress-weighted bytes and progress-weighted durations over every item. For
// example, a 2 000 000-byte item at progress 0.5 adds 1 000 000 bytes and half its segment's
// duration.
void CPlaylistCatch::RecomputeTotals() {
    int64_t total = 0;
    double bytes = 0;
    double duration = 0;
    for (const RefPtr<CCatchItem>& item : ItemsSnapshot()) {
        const double progress = item->GetProgress();
        total += item->GetSize();
        bytes += static_cast<double>(item->GetSize()) * progress;
        duration += static_cast<double>(SegmentDuration(item->GetIndex())) * progress;
    }
    total_bytes_ = total;
    downloaded_bytes_ = static_cast<int64_t>(bytes);
    downloaded_duration_ = static_cast<int64_t>(duration);
}

int CPlaylistCatch::GetProgressPercent() {
    const int64_t total = parser_->GetTotalBytes();
    if (total <= 0) {
        return 0;
    }
    const double percent =
        static_cast<double>(downloaded_bytes_.load()) * 100.0 / static_cast<double>(total);
    // From 99.5 up this reports 100; below that it truncates, so 99.4 gives 99. A total of 0 or
    // less gives 0.
    return percent >= 99.5 ? 100 : static_cast<int>(std::max(0.0, percent));
}

// The same percent measured by duration, against the parser's total duration. Here only a value
// above 99.5 reports 100.
int CM3U8Catch::GetProgressPercent() {
    const int64_t total = GetTotalDurationMs();
    if (total <= 0) {
        return 0;
    }
    const double percent =
        static_cast<double>(downloaded_duration_.load()) * 100.0 / static_cast<double>(total);
    return percent > 99.5 ? 100 : static_cast<int>(std::max(0.0, percent));
}

// The first call starts the consumer and the catch thread and waits until the thread has loaded
// the table. When StartConsumer refuses, a later call pushes kStartAgain, which the thread counts
// so that one Stop is needed per Start.
void CPlaylistCatch::Start() {
    if (!commands_.StartConsumer()) {
        commands_.WaitAcknowledged(commands_.Push(kStartAgain, 0, nullptr));
        return;
    }
    const int64_t ticket = commands_.NewTicket();
    // The thread's reference is released in ThreadEntry after ThreadMain returns. If the thread
    // cannot be created, it is dropped here and the status becomes CATCH_FAILED.
    AddRef();  // the catch thread's reference
    auto* start = new CatchStart{this, ticket};
    pthread_t thread;
    if (os_thread_create(&thread, &CPlaylistCatch::ThreadEntry, start) != 0) {
        delete start;
        SetStatus(CATCH_FAILED);
        commands_.StopConsumer();
        Release();
        return;
    }
    os_thread_detach(thread);
    commands_.WaitAcknowledged(ticket);
}

// Each Stop undoes one Start, and only the last one stops the items and ends the thread. With wait
// false this returns without waiting for the acknowledgement.
void CPlaylistCatch::Stop(bool wait) {
    if (!commands_.IsConsumerRunning()) {
        return;
    }
    const int64_t ticket = commands_.Push(kStop, 0, nullptr);
    if (wait) {
        commands_.WaitAcknowledged(ticket);
    }
}

void CPlaylistCatch::SetMode(int mode) {
    // mode_ is stored first so items created later take it; the catch thread then applies the new
    // mode to the existing items.
    if (mode_.exchange(mode) == mode) {
        return;
    }
    if (commands_.IsConsumerRunning()) {
        commands_.WaitAcknowledged(commands_.Push(kSetMode, mode, nullptr));
    }
}

// With a URL, returns the listed item whose URL matches exactly. Otherwise it makes an item for
// that URL at <index>_<start_offset>.mav (segment 3 from offset 1024 gives 3_1024.mav) and hands
// it to the catch thread to replace the listed one. Without a URL, it asks the thread to make
// index current and returns what is listed.
RefPtr<CCatchItem> CPlaylistCatch::GetItem(int index, const char* url, int64_t start_offset) {
    if (url != nullptr && *url != '\0') {
        RefPtr<CCatchItem> existing = FindItem(index);
        std::string existing_url;
        if (existing) {
            existing->GetUrl(&existing_url);
            if (existing_url == url) {
                return existing;
            }
        }
        const std::string path =
            cache_dir_ + std::to_string(index) + "_" + std::to_string(start_offset) + ".mav";
        RefPtr<CCatchItem> item(new CCatchItem(url, path.c_str(), index));
        item->SetSeekByUrl();
        item->SetMode(mode_.load());
        item->SetIoTimeout(io_timeout_ms_.load());
        if (!IsBusyOrDone(item->GetState())) {
            PushItem(index, item.get());
        }
        return item;
    }
    if (commands_.IsConsumerRunning()) {
        commands_.WaitAcknowledged(commands_.Push(kMakeCurrent, index, nullptr));
    }
    return FindItem(index);
}

void CPlaylistCatch::PushItem(int index, CCatchItem* item) {
    // The added reference travels with the command. The catch thread releases it after
    // ReplaceItem, the leftovers of StopConsumer release it at the end, and a refused push
    // releases it below.
    item->AddRef();  // carried by the command, adopted by the catch thread
    const int64_t ticket = commands_.Push(kMakeCurrent, index, item);
    if (ticket == CommandQueue::kRefused) {
        item->Release();  // no catch thread to adopt it
        return;
    }
    commands_.WaitAcknowledged(ticket);
}

// While the thread runs, an item not listed under its index, or listed under another URL, is
// handed over to replace the listed one. A listed item that is idle, failed or stopped is made
// current so it downloads. The reader opens in any case, and the call returns 1, or 0 for null.
int CPlaylistCatch::OpenItemReader(CCatchItem* item) {
    if (item == nullptr) {
        return 0;
    }
    if (commands_.IsConsumerRunning()) {
        RefPtr<CCatchItem> listed = FindItem(item->GetIndex());
        if (!listed || !listed->SameUrl(item)) {
            PushItem(item->GetIndex(), item);
        } else if (NeedsStart(listed->GetState())) {
            commands_.WaitAcknowledged(commands_.Push(kMakeCurrent, item->GetIndex(), nullptr));
        }
    }
    item->OpenReader();
    return 1;
}

void CPlaylistCatch::CloseItemReader(CCatchItem* item) {
    if (item != nullptr) {
        item->CloseReader();
    }
}

void* CPlaylistCatch::ThreadEntry(void* argument) {
    // unique_ptr frees the CatchStart. The Release below drops Start's reference, after which the
    // catcher may be destroyed.
    std::unique_ptr<CatchStart> start(static_cast<CatchStart*>(argument));
    start->catcher->ThreadMain(start->ticket);
    start->catcher->Release();
    return nullptr;
}

void CPlaylistCatch::ThreadMain(int64_t start_ticket) {
    Load();
    int running_count = 1;  // Start calls not yet matched by a Stop
    SetStatus(CATCH_DOWNLOADING);
    // Acknowledged only after Load, so Start's caller finds table_ filled.
    commands_.Acknowledge(start_ticket);

    // first_segment_ is clamped into the table, so 9 with 5 segments gives 4. With no segments
    // this gives 0, and CreateItem then returns null.
    int current = std::clamp(first_segment_.load(), 0, std::max(0, parser_->GetSegmentCount() - 1));
    RefPtr<CCatchItem> current_item = CreateItem(current);
    float previous_progress = 0;
    if (current_item) {
        current_item->StartFetch();
        previous_progress = current_item->GetProgress();
    }
    RecomputeTotals();
    bool idle = false;
    // -2 means no failure yet: with current at 0 or more, neither current nor current - 1 can
    // equal it.
    int failed_index = -2;
    int64_t failure_duration = 0;
    bool completed_since_failure = false;
    int64_t samples[kSpeedSamples] = {};
    int sample_count = 0;
    int sample_next = 0;

    // A segment that settles does not count its last bytes in a pass; they are counted here,
    // as the totals follow the next one.
    const auto count_growth = [&] {
        if (!current_item) {
            return;
        }
        const float progress = current_item->GetProgress();
        // Example: progress going from 0.4 to 0.9 on a 1 000 000-byte item adds 500 000 bytes.
        const float growth = progress - previous_progress;
        previous_progress = progress;
        if (growth > 0) {
            downloaded_bytes_ +=
                static_cast<int64_t>(growth * static_cast<float>(current_item->GetSize()));
            downloaded_duration_ +=
                static_cast<int64_t>(growth * static_cast<float>(SegmentDuration(current)));
        }
    };
    // Adding up every item costs a walk of all of them: at most once a pass, not once for each
    // of a thousand small segments that settle in one.
    int64_t totals_us = 0;
    const auto recompute_totals_now_and_then = [&] {
        const auto now = static_cast<int64_t>(os_clock_us());
        // Example: a recompute 30 ms ago is under 50 ms, so only the current item's growth is
        // added.
        if (now - totals_us >= int64_t{kPassIntervalMs} * 1000) {
            RecomputeTotals();
            totals_us = now;
        } else {
            count_growth();
        }
    };

    const auto make_current = [&](int index) {
        current = index;
        current_item = CreateItem(index);
        // The growth of the new current item is counted from its progress at this moment.
        previous_progress = current_item ? current_item->GetProgress() : 0;
    };

    for (;;) {
        // Read before anything is looked at: a command or a segment settling after this
        // point ends the wait below at once.
        const uint64_t seen = wake_->Count();
        const bool was_idle = idle;
        QueuedCommand command;
        if (commands_.Pop(&command)) {
            if (command.command == kStop) {
                // Earlier Starts still want the download, so the loop acknowledges this Stop and
                // goes on.
                if (--running_count > 0) {
                    commands_.Acknowledge(command.ticket);
                } else {
                    // Every item is stopped and waited for before the loop ends.
                    for (const RefPtr<CCatchItem>& item : ItemsSnapshot()) {
                        item->StopFetch();
                        item->WaitStopped();
                    }
                    break;
                }
            } else if (command.command == kMakeCurrent) {
                const auto index = static_cast<int>(command.value);
                // A given item first replaces the listed one under its index, so CreateItem below
                // returns it.
                if (command.pointer != nullptr) {
                    auto* given = static_cast<CCatchItem*>(command.pointer);
                    ReplaceItem(given);
                    given->Release();  // the command's reference; the list holds its own
                }
                RefPtr<CCatchItem> item = CreateItem(index);
                if (item) {
                    const bool starts = NeedsStart(item->GetState());
                    if (starts) {
                        item->StartFetch();
                    }
                    const bool other_busy = current_item && current_item.get() != item.get() &&
                                            IsBusy(current_item->GetState());
                    if (other_busy && !starts) {
                        // The segment asked for is there or on its way: the download in
                        // flight goes on, and stays the one the totals follow.
                    } else {
                        // A segment being played keeps its download; another one gives way
                        // to the segment asked for, and resumes later from its block map.
                        if (other_busy && !current_item->HasReaders()) {
                            current_item->StopFetch();
                            current_item->WaitStopped();
                        }
                        current = index;
                        current_item = item;
                        previous_progress = item->GetProgress();
                    }
                    idle = false;
                    SetStatus(CATCH_DOWNLOADING);
                }
                commands_.Acknowledge(command.ticket);
                RecomputeTotals();
            } else if (command.command == kStartAgain) {
                ++running_count;
                // Only a catch that gave up (failed and idle) restarts; a running or finished one
                // just counts the Start.
                if (idle && status_.load() == CATCH_FAILED) {
                    // Given up before: try again from the current segment.
                    SetStatus(CATCH_DOWNLOADING);
                    idle = false;
                    failed_index = -2;
                    failure_duration = 0;
                    // current is -1 only after a chosen index could not be made into an item, and
                    // then the restart begins at segment 0.
                    if (current < 0) {
                        make_current(0);
                    }
                    if (current_item && current_item->GetState() == ITEM_FAILED) {
                        current_item->StartFetch();
                    }
                }
                commands_.Acknowledge(command.ticket);
            } else if (command.command == kSetMode) {
                const auto mode = static_cast<int>(command.value);
                for (const RefPtr<CCatchItem>& item : ItemsSnapshot()) {
                    item->SetMode(mode);
                }
                // Falls back to segment 0's item when none is current. NORMAL restarts that item
                // if it is stopped, and NO_NETWORK stops it and waits.
                RefPtr<CCatchItem> item = current_item ? current_item : FindItem(0);
                if (item && mode == ITEM_MODE_NORMAL && NeedsStart(item->GetState())) {
                    item->StartFetch();
                } else if (item && mode == ITEM_MODE_NO_NETWORK) {
                    item->StopFetch();
                    item->WaitStopped();
                }
                commands_.Acknowledge(command.ticket);
            }
        }

        if (!idle && current_item) {
            const int state = current_item->GetState();
            bool choose = false;
            if (state == ITEM_FAILED) {
                const int64_t duration = SegmentDuration(current);
                // Consecutive failures: neighbours, or nothing completed in between.
                if (failed_index == current || failed_index == current - 1 ||
                    (failed_index != -2 && !completed_since_failure)) {
                    // Example: segment 4 (6 s) fails and then segment 5 (6 s) fails, giving 12 s.
                    // If segment 7 later fails after 6 completed, the run restarts at 7's
                    // duration.
                    failure_duration += duration;
                } else {
                    failure_duration = duration;
                }
                completed_since_failure = false;
                current_item->WaitStopped();
                // A segment whose server stays silent is given up after a few tries, however
                // short it is: each try holds the download for the whole I/O time-out.
                if (failure_duration > kCatchFailureRunLimitMs ||
                    current_item->GetSilentAttempts() >= kMaxSilentAttempts) {
                    SetStatus(CATCH_FAILED);
                    idle = true;
                } else {
                    failed_index = current;
                    // The failed segment stays eligible: a search from current + 1 that wraps back
                    // to 0 reaches it again.
                    choose = true;
                }
            } else if (state == ITEM_COMPLETE) {
                // Not waited for: its thread only hands its map to the header queue, whose
                // flush goes on while the next segment downloads. Stop waits for it.
                completed_since_failure = true;
                choose = true;
            }
            // A segment already complete in its file is done as soon as it is started, so the
            // choice goes on at once instead of a pass later.
            while (choose) {
                choose = false;
                recompute_totals_now_and_then();
                // Searches ahead first and then wraps to the start. With 10 segments and segments
                // 8 and 9 done, the search from 0 finds the earliest one left.
                int next = NextToFetch(current + 1);
                if (next < 0) {
                    next = NextToFetch(0);
                }
                if (next < 0) {
                    RecomputeTotals();
                    // Done means on disk: the threads of the last segments end (saving their
                    // maps) and the maps are written first. A segment a reader still
                    // downloads keeps its download.
                    for (const RefPtr<CCatchItem>& item : ItemsSnapshot()) {
                        if (item->GetState() == ITEM_COMPLETE) {
                            item->WaitStopped();
                        }
                    }
                    // Set to the whole playlist's duration so the duration-based percent reads
                    // 100.
                    downloaded_duration_ = parser_->GetTotalDuration();
                    SetStatus(CATCH_DONE);
                    idle = true;
                } else {
                    make_current(next);
                    if (!current_item) {
                        // An index that CreateItem cannot make ends the catch as failed, and
                        // current -1 lets a later kStartAgain begin from segment 0.
                        current = -1;
                        SetStatus(CATCH_FAILED);
                        idle = true;
                    } else if (NeedsStart(current_item->GetState())) {
                        current_item->StartFetch();
                        if (current_item->GetState() == ITEM_COMPLETE) {
                            completed_since_failure = true;
                            choose = true;
                        }
                    }
                }
            }
        } else if (!idle && !current_item) {
            // With no current item, an empty playlist is done and any other is failed.
            SetStatus(parser_->GetSegmentCount() == 0 ? CATCH_DONE : CATCH_FAILED);
            idle = true;
        }

        if (current_item) {
            // A ring of the last kSpeedSamples speeds. The mean divides by how many slots are
            // filled, at least 1 here, so samples of 100, 200 and 300 give 200.
            samples[sample_next] = current_item->GetSpeed();
            sample_next = (sample_next + 1) % kSpeedSamples;
            sample_count = std::min(sample_count + 1, kSpeedSamples);
            int64_t sum = 0;
            for (int i = 0; i < sample_count; ++i) {
                sum += samples[i];
            }
            average_speed_ = sum / sample_count;
            const float progress = current_item->GetProgress();
            const float growth = progress - previous_progress;
            previous_progress = progress;
            // Growth is counted only while downloading; while idle, the totals stay as the last
            // recompute set them.
            if (growth > 0 && !idle) {
                downloaded_bytes_ +=
                    static_cast<int64_t>(growth * static_cast<float>(current_item->GetSize()));
                downloaded_duration_ +=
                    static_cast<int64_t>(growth * static_cast<float>(SegmentDuration(current)));
            }
            if (!idle) {
                current_item->SaveHeaderIfDue();
            }
        }
        ReportProgress();
        // The description is saved once, on entering idle, not on each pass.
        if (idle && !was_idle) {
            SaveDesc();
        }
        // Idle, only a command can bring work; downloading, the totals follow the segment.
        if (!commands_.HasPending()) {
            wake_->WaitPast(seen, idle ? -1 : kPassIntervalMs);
        }
    }
    SaveDesc();
    // A failure stays reported; any other end reads as done.
    if (status_.load() != CATCH_FAILED) {
        SetStatus(CATCH_DONE);
    }
    // Commands never popped are dropped. A kMakeCurrent that carries an item still holds
    // PushItem's reference, which is released here.
    for (const QueuedCommand& left : commands_.StopConsumer()) {
        if (left.command == kMakeCurrent && left.pointer != nullptr) {
            static_cast<CCatchItem*>(left.pointer)->Release();
        }
    }
}
