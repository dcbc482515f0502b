#include "engine/cache/catch_item.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

#include "engine/base/monotonic_wait.h"
#include "engine/base/os_file.h"
#include "engine/base/os_sync.h"
#include "engine/base/os_time.h"
#include "engine/base/status.h"
#include "engine/cache/fetch_threads.h"
#include "engine/cache/header_flush.h"
#include "engine/net/http_easy.h"
#include "engine/net/interrupter.h"
#include "platform/log/error_text.h"

namespace {

constexpr int64_t kSecondUs = 1000000;
// A start or stop that meets another start in progress waits this long for it at most.
constexpr int kStartWaitMs = 1000;
constexpr int kTransportPacketSize = 188;
constexpr int kHttpOk = 200;
constexpr int kHttpRangeNotSatisfiable = 416;
// Reconnections in a row that bring no byte before the download counts as failed; without
// a bound a server that went away would be retried forever.
constexpr int kMaxFruitlessReconnects = 5;
// Written data is handed to the disk in steps of this size, so that the flush before each
// save of the map finds little left to do.
constexpr int64_t kWritebackChunk = 1048576;
// One read of the body asks for up to this many blocks: with a socket read and a file write
// for every 32 KiB block, the calls and the per-read bookkeeping cost the fetch thread about
// half again the time of copying the bytes.
constexpr int64_t kReadBlocks = 8;

int64_t WordsForSize(int64_t size) {
    const int64_t blocks = (size + kCacheBlockSize - 1) >> kCacheBlockShift;
    return (blocks + 31) >> 5;
}

void PutLe(uint8_t* out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint64_t GetLe(const uint8_t* in, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value |= uint64_t{in[i]} << (8 * i);
    }
    return value;
}

bool PreadAll(int fd, void* buffer, size_t length, int64_t offset) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < length) {
        const ssize_t n =
            pread(fd, bytes + done, length - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Whether header `next` describes data that header `saved` (as the file holds it, or empty
// when unknown) does not: it is complete and the other is not, or it marks a block the
// other does not.
bool ClaimsMore(const std::vector<uint8_t>& next, const std::vector<uint8_t>& saved) {
    if (next.size() < static_cast<size_t>(kCacheHeaderFixedSize)) {
        return false;
    }
    const bool same_layout =
        saved.size() == next.size() && GetLe(saved.data() + 2, 8) == GetLe(next.data() + 2, 8);
    if (next[1] == 1 && (!same_layout || saved[1] != 1)) {
        return true;
    }
    for (size_t i = kCacheHeaderFixedSize; i < next.size(); ++i) {
        const uint8_t before = same_layout ? saved[i] : 0;
        if ((next[i] & ~before) != 0) {
            return true;
        }
    }
    return false;
}

// Why an open failed: "the server answered HTTP 404", "no connection to the server ...".
std::string OpenFailureText(CHttpEasy* client) {
    if (client->GetError() == HttpError::kStatus) {
        return "the server answered HTTP " + std::to_string(client->GetStatusCode());
    }
    return HttpErrorText(client->GetError());
}

struct FetchStart {
    CCatchItem* item;
    int64_t ticket;
};

}  // namespace

CCatchItem::CCatchItem(const char* url, const char* path, int index)
    : url_(url != nullptr ? url : ""),
      path_(path != nullptr ? path : ""),
      index_(index),
      fetch_wake_(new WakeSignal) {
    os_mutex_init(&item_mutex_);
    os_mutex_init(&map_mutex_);
    os_mutex_init(&client_mutex_);
    os_mutex_init(&state_mutex_);
    os_mutex_init(&save_mutex_);
    InitMonotonicCond(&state_cond_);
    commands_.SetWake(fetch_wake_.get());
}

CCatchItem::~CCatchItem() {
    // The fetch thread holds a reference while it runs, so it is gone by now.
    if (fd_ >= 0) {
        close(fd_);
    }
    os_cond_destroy(&state_cond_);
    os_mutex_destroy(&save_mutex_);
    os_mutex_destroy(&state_mutex_);
    os_mutex_destroy(&client_mutex_);
    os_mutex_destroy(&map_mutex_);
    os_mutex_destroy(&item_mutex_);
}

int CCatchItem::StartFetch() {
    if (url_.empty() || path_.empty()) {
        return 0;
    }
    if (control_.load() == ITEM_CONTROL_STARTING) {
        WaitWhileStarting();
        return control_.load();
    }
    control_ = ITEM_CONTROL_STARTING;
    if (commands_.StartConsumer()) {
        SetState(ITEM_IDLE);
        error_code_ = 0;
        const int64_t ticket = commands_.NewTicket();
        AddRef();  // the fetch thread's reference
        auto* start = new FetchStart{this, ticket};
        if (FetchThreads::Get()->Run(&CCatchItem::FetchThreadEntry, start) != 0) {
            delete start;
            SetFailed(0, "no thread could be started for the download");
            commands_.StopConsumer();
            Release();
        } else {
            commands_.WaitAcknowledged(ticket);
        }
    }
    control_ = ITEM_CONTROL_RUNNING;
    NotifyReaders();  // and whoever waits for this start to end
    return ITEM_CONTROL_RUNNING;
}

void CCatchItem::WaitWhileStarting() {
    const timespec deadline = MonotonicDeadline(kStartWaitMs);
    OsMutexLock lock(&state_mutex_);
    while (control_.load() == ITEM_CONTROL_STARTING) {
        if (pthread_cond_timedwait(&state_cond_, &state_mutex_, &deadline) == ETIMEDOUT) {
            return;
        }
    }
}

void CCatchItem::StopFetch() {
    control_ = ITEM_CONTROL_STOP_REQUESTED;
    OsMutexLock lock(&client_mutex_);
    if (client_ != nullptr) {
        client_->Interrupt();
    }
}

int CCatchItem::WaitStopped() {
    const int control = control_.load();
    if (control == ITEM_CONTROL_STOPPING || control == ITEM_CONTROL_STOPPED) {
        HeaderFlush::Get()->FlushItem(this);
        return control;
    }
    if (commands_.IsConsumerRunning()) {
        WaitWhileStarting();
        const bool interrupt =
            control_.exchange(ITEM_CONTROL_STOPPING) == ITEM_CONTROL_STOP_REQUESTED;
        const int64_t ticket = commands_.Push(kStop, 0, nullptr);
        // An interrupt that reached the client before its open began is lost; repeat it.
        while (!commands_.WaitAcknowledgedFor(ticket, 100)) {
            if (interrupt) {
                OsMutexLock lock(&client_mutex_);
                if (client_ != nullptr) {
                    client_->Interrupt();
                }
            }
        }
    }
    // What the fetch thread saved last is on disk when this returns, as a caller that stops
    // an item before reading or handing over its file expects.
    HeaderFlush::Get()->FlushItem(this);
    control_ = ITEM_CONTROL_STOPPED;
    return ITEM_CONTROL_STOPPED;
}

bool CCatchItem::OpenFileLocked() {
    if (fd_ < 0) {
        fd_ = os_open(path_.c_str(), O_RDWR | O_CREAT, 0666);
        // A cache that is not ours to write (another user's, a read-only medium) still serves
        // what it holds; only a download into it fails.
        if (fd_ < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            fd_ = os_open(path_.c_str(), O_RDONLY);
        }
    }
    return fd_ >= 0;
}

void CCatchItem::ReleaseFileLocked() {
    if (users_ > 0) {
        --users_;
    }
    if (users_ == 0 && fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

void CCatchItem::OpenReader() {
    OsMutexLock lock(&item_mutex_);
    read_position_ = 0;
    OpenReaderLocked();
}

void CCatchItem::OpenPositionalReader() {
    OsMutexLock lock(&item_mutex_);
    OpenReaderLocked();
}

void CCatchItem::OpenReaderLocked() {
    readers_gone_ = false;
    ++readers_;
    ++users_;
    OpenFileLocked();
}

void CCatchItem::CloseReader() {
    {
        OsMutexLock lock(&item_mutex_);
        if (readers_ == 0) {
            return;
        }
        --readers_;
        ReleaseFileLocked();
        if (readers_ > 0) {
            return;
        }
        readers_gone_ = true;
    }
    NotifyReaders();
}

void* CCatchItem::FetchThreadEntry(void* argument) {
    std::unique_ptr<FetchStart> start(static_cast<FetchStart*>(argument));
    start->item->FetchThread(start->ticket);
    start->item->Release();
    return nullptr;
}

void CCatchItem::FetchThread(int64_t start_ticket) {
    // A header of the previous run still queued is written before this run reads the file.
    HeaderFlush::Get()->FlushItem(this);
    fetched_bytes_ = 0;
    written_ = 0;
    run_start_ = 0;
    speed_ = 0;
    loaded_bytes_ = 0;
    {
        OsMutexLock lock(&map_mutex_);
        map_.clear();
        block_count_ = 0;
        map_shrank_ = false;
        saved_header_.clear();
        queued_header_.clear();
    }
    bool file_open = false;
    int open_error = 0;
    std::string user_agent;
    std::string extra_header;
    {
        OsMutexLock lock(&item_mutex_);
        file_open = OpenFileLocked();
        if (file_open) {
            ++users_;
        } else {
            open_error = errno;
        }
        user_agent = user_agent_;
        extra_header = extra_header_;
    }
    last_header_save_us_ = static_cast<int64_t>(os_clock_us());
    if (!file_open) {
        SetFailed(ENGINE_FAIL,
                  "cannot open the cache file " + path_ + ": " + vexa::errorText(open_error));
    } else {
        int64_t resume = -1;
        bool finished = false;
        if (LoadHeader()) {
            resume = FindMissingBlock(0, true);
            if (resume < 0) {
                seekable_ = true;
                written_ = size_.load();
                SetState(ITEM_COMPLETE);
                finished = true;
            }
        }
        if (!finished && mode_.load() == ITEM_MODE_NO_NETWORK) {
            SetState(ITEM_STOPPED);
            finished = true;
        }
        if (!finished) {
            auto* client = new CHttpEasy(url_.c_str());
            {
                OsMutexLock lock(&client_mutex_);
                client_ = client;
            }
            SetState(ITEM_CONNECTING);
            if (!user_agent.empty()) {
                client->SetUserAgent(user_agent.c_str());
            }
            if (!extra_header.empty()) {
                client->SetExtraHeader(extra_header.c_str());
            }
            client->SetForceRange(force_range_.load());
            if (io_timeout_ms_.load() > 0) {
                client->SetIoTimeout(io_timeout_ms_.load());
            }
            // A resumed download asks for the first missing block straight away, instead
            // of opening at 0 and reconnecting.
            int64_t opened_at = 0;
            if (resume > 0 && resume_allowed_.load() && !seek_by_url_.load()) {
                opened_at = resume;
                client->SetStartOffset(static_cast<uint64_t>(resume));
            }
            int opened = client->Open(nullptr);
            if (opened == 1 && client->GetStatusCode() == kHttpRangeNotSatisfiable) {
                force_range_ = false;
                client->SetForceRange(false);
                client->SetStartOffset(0);
                opened_at = 0;
                client->Close();
                opened = client->Open(nullptr);
            }
            if (opened == 1 && opened_at > 0 &&
                (client->GetStatusCode() == kHttpOk || client->IsEncoded())) {
                // The server ignored the range: what it sends is the body from its start,
                // and its sizes and positions are taken from the offset asked for. Ask again
                // from 0 so that they hold. An encoded answer counts the range in encoded
                // bytes, which are not the segment's either.
                client->SetStartOffset(0);
                opened_at = 0;
                client->Close();
                opened = client->Open(nullptr);
            }
            std::string refused;
            if (opened == 1 && client->GetSize() > static_cast<uint64_t>(kMaxSegmentSize)) {
                opened = 0;
                refused = "the server announces " + std::to_string(client->GetSize()) +
                          " bytes, more than a segment can be";
            }
            if (opened != 1 || control_.load() == ITEM_CONTROL_STOP_REQUESTED ||
                control_.load() == ITEM_CONTROL_STOPPING) {
                // The map stays as loaded: a failed open must not cost what is cached.
                if (opened == 1) {
                    SetState(ITEM_STOPPED);
                } else if (!refused.empty()) {
                    SetFailed(ENGINE_FAIL, refused);
                } else {
                    SetFailed(0,
                              client->TimedOut() ? CountSilentAttempt() : OpenFailureText(client));
                }
            } else {
                const bool direct = PrepareDownload(resume, opened_at);
                SaveHeader();
                SetMapLive(true);
                commands_.Acknowledge(start_ticket);
                int64_t writeback_from = written_.load();
                const bool settled = DownloadLoop(direct, &writeback_from);
                SetMapLive(false);
                if (!settled) {
                    FinishState(direct);
                }
                // The last bytes go to the disk now, while the next segment downloads, so
                // that the flush the map waits for finds them written.
                StartWriteback(writeback_from, written_.load(), true);
            }
        }
        SaveHeader();
        OsMutexLock lock(&item_mutex_);
        ReleaseFileLocked();
    }
    {
        OsMutexLock lock(&client_mutex_);
        if (client_ != nullptr) {
            client_->Close();
            delete client_;
            client_ = nullptr;
        }
    }
    commands_.StopConsumer();
    NotifyReaders();  // nothing more arrives: waiting readers take what there is
}

bool CCatchItem::PrepareDownload(int64_t resume, int64_t opened_at) {
    CHttpEasy* client = client_;
    // An encoded body's length and ranges count the bytes on the wire, not the ones the file
    // gets. Taken for the segment's size, they made a map whose blocks the first bytes
    // already filled: a download that failed part way (a full disk) was complete on its
    // next start, and a reader stopped at the encoded length.
    const bool encoded = client->IsEncoded();
    seekable_ = !encoded && client->IsSeekable();
    const auto size = encoded ? 0 : static_cast<int64_t>(client->GetSize());
    const int64_t loaded_size = size_.exchange(size);
    {
        OsMutexLock lock(&map_mutex_);
        if (size <= 0) {
            if (!map_.empty()) {
                map_shrank_ = true;
                ++map_epoch_;
            }
            map_.clear();
            block_count_ = 0;
            ranged_ = false;
            resume = -1;
        } else {
            ranged_ = true;
            // Another size means another resource: what the file holds is not part of it.
            if (static_cast<int64_t>(map_.size()) != WordsForSize(size) || size != loaded_size) {
                ResetMapLocked(size);
                resume = -1;
            }
        }
        header_size_ = kCacheHeaderFixedSize + 4 * static_cast<int64_t>(map_.size());
    }
    bool direct = seekable_.load() && !seek_by_url_.load();
    if (resume >= 0) {
        if (resume_allowed_.load() && direct && size > 0) {
            if (resume == opened_at) {
                OsMutexLock lock(&item_mutex_);
                written_ = resume;
                run_start_ = resume;
            } else {
                direct = SeekClient(resume);
            }
            return direct;
        }
        OsMutexLock lock(&map_mutex_);
        ResetMapLocked(size);
    }
    if (opened_at > 0 && direct) {
        // Opened at a resume point that no longer counts (another size): from the start.
        direct = SeekClient(0);
    }
    return direct;
}

void CCatchItem::ResetMapLocked(int64_t size) {
    if (std::any_of(map_.begin(), map_.end(), [](uint32_t w) { return w != 0; })) {
        map_shrank_ = true;
        ++map_epoch_;
    }
    map_.assign(static_cast<size_t>(size > 0 ? WordsForSize(size) : 0), 0);
    block_count_ = size > 0 ? (size + kCacheBlockSize - 1) >> kCacheBlockShift : 0;
    loaded_bytes_ = 0;
}

bool CCatchItem::SeekClient(int64_t offset) {
    CHttpEasy* client = client_;
    client->Seek(static_cast<uint64_t>(offset));
    if (!client->IsSeekable()) {
        // The server ignored the range and sends the whole body from its first byte.
        {
            OsMutexLock lock(&map_mutex_);
            ResetMapLocked(size_.load());
        }
        OsMutexLock lock(&item_mutex_);
        written_ = 0;
        run_start_ = 0;
        return false;
    }
    OsMutexLock lock(&item_mutex_);
    written_ = offset;
    run_start_ = offset;
    return true;
}

bool CCatchItem::DownloadLoop(bool direct, int64_t* writeback_from) {
    const int64_t size = size_.load();
    CHttpEasy* client = client_;
    // No larger than the body (a small segment's thread would touch memory it never uses),
    // and not cleared: only what a read brings is ever looked at.
    int64_t buffer_size = kReadBlocks * kCacheBlockSize;
    if (size > 0) {
        buffer_size =
            std::min(buffer_size, (((size - 1) >> kCacheBlockShift) + 1) << kCacheBlockShift);
    }
    const std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(buffer_size)]);
    int64_t pending_skip = -1;
    int64_t last_skip_us = -kSecondUs;
    int64_t measure_start_us = static_cast<int64_t>(os_clock_us());
    int64_t measured_bytes = 0;
    int fruitless_reconnects = 0;
    // The body bytes fetched when the current request began: one that runs into the I/O
    // time-out with no more is silent.
    int64_t request_start_bytes = fetched_bytes_.load();
    for (;;) {
        const uint64_t commands_seen = fetch_wake_->Count();
        QueuedCommand command;
        if (commands_.Pop(&command)) {
            if (command.command == kStop) {
                const int state = state_.load();
                if (state == ITEM_CONNECTING || state == ITEM_DOWNLOADING) {
                    SetState(ITEM_STOPPED);
                }
                if (size > 0 && written_.load() >= size) {
                    MarkBlock(size - 1);
                }
                return true;
            }
            if (command.command == kJump && direct) {
                const int64_t target = command.value;
                const int64_t written = written_.load();
                const int64_t speed = std::max<int64_t>(speed_.load(), 1024);
                // A target inside the block being written arrives with the download as it
                // goes: a reconnection would only fetch the same bytes again.
                const bool arriving = target >= run_start_.load() && target <= written;
                if (target >= 0 && (size <= 0 || target < size) && !arriving &&
                    (target < written || target - written > speed)) {
                    direct = SeekClient(target);
                    request_start_bytes = fetched_bytes_.load();
                    pending_skip = -1;
                }
            }
            commands_.Acknowledge(command.ticket);
        }
        bool reached_present = false;
        if (pending_skip < 0) {
            if (state_.load() != ITEM_DOWNLOADING) {
                SetState(ITEM_DOWNLOADING);
            }
            const int64_t from = written_.load();
            // To the end of the block being written, and on over the blocks after it up to
            // the first one present, which the download does not fetch again.
            int64_t read_end = ((from >> kCacheBlockShift) + 1) << kCacheBlockShift;
            while (read_end - from + kCacheBlockSize <= buffer_size &&
                   (size <= 0 || read_end < size) &&
                   !IsBlockPresent(read_end >> kCacheBlockShift)) {
                read_end += kCacheBlockSize;
            }
            const int n = client->Read(buffer.get(), static_cast<int>(read_end - from));
            const int control = control_.load();
            const bool stopping =
                control == ITEM_CONTROL_STOP_REQUESTED || control == ITEM_CONTROL_STOPPING;
            // A request that timed out is retried as a cut one is, but only so often when
            // the server sent nothing at all.
            const bool silent = n <= 0 && !stopping && client->TimedOut() &&
                                fetched_bytes_.load() == request_start_bytes;
            const std::string silence = silent ? CountSilentAttempt() : std::string();
            if (silent && silent_attempts_.load() >= kMaxSilentAttempts) {
                SetFailed(ENGINE_FAIL, silence);
                return true;
            }
            if (n < 0 && stopping) {
                SetState(ITEM_STOPPED);
                error_code_ = 0;
                return true;
            }
            if (n < 0 && (!direct || size <= 0)) {
                std::string why = silence;
                if (!silent) {
                    why = client->TimedOut()
                              ? "the server stopped sending the body for " + IoTimeoutText()
                              : "the connection broke off in the body";
                }
                SetFailed(n, why);
                return true;
            }
            if (n < 0) {
                // A cut connection: the blocks already whole are kept, and the download goes
                // on from the first missing one like after the end of the body.
                reached_present = true;
            }
            if (n > 0) {
                fetched_bytes_ += n;
                measured_bytes += n;
                fruitless_reconnects = 0;
                silent_attempts_ = 0;
                errno = 0;
                if (WriteNext(buffer.get(), n) != n) {
                    const int error = errno != 0 ? errno : EIO;
                    SetFailed(ENGINE_FAIL, std::string("cannot write the cache file: ") +
                                               vexa::errorText(error));
                    return true;
                }
                MarkBlocksThrough(from, written_.load(), size);
                NotifyReaders();
                *writeback_from = StartWriteback(*writeback_from, written_.load(), false);
                if (direct && IsBlockPresent(written_.load() >> kCacheBlockShift)) {
                    reached_present = true;
                }
            } else if (n == 0) {
                if (client->HasError()) {
                    SetFailed(0, "the body could not be read (its encoding or framing is broken)");
                    return true;
                }
                if (size > 0 && written_.load() >= size) {
                    MarkBlock(size - 1);
                    NotifyReaders();
                }
                reached_present = true;
            }
        }
        const auto now = static_cast<int64_t>(os_clock_us());
        if (now - measure_start_us > kSecondUs) {
            speed_ = std::max<int64_t>(0, measured_bytes * kSecondUs / (now - measure_start_us));
            measure_start_us = now;
            measured_bytes = 0;
        }
        if (now - last_header_save_us_ > kSecondUs) {
            SaveHeader();
        }
        if (!reached_present && pending_skip < 0) {
            continue;
        }
        if (!direct || size <= 0) {
            return false;
        }
        const int64_t missing = FindMissingBlock(written_.load(), true);
        if (missing < 0) {
            SetState(ITEM_COMPLETE);
            return true;
        }
        const int control = control_.load();
        const bool stop_requested =
            control == ITEM_CONTROL_STOP_REQUESTED || control == ITEM_CONTROL_STOPPING;
        if (now - last_skip_us > kSecondUs && !stop_requested) {
            if (reached_present && pending_skip < 0 &&
                ++fruitless_reconnects > kMaxFruitlessReconnects) {
                SetFailed(ENGINE_ESHORT, "the server sent nothing more in " +
                                             std::to_string(kMaxFruitlessReconnects) +
                                             " reconnections");
                return true;
            }
            direct = SeekClient(missing);
            request_start_bytes = fetched_bytes_.load();
            last_skip_us = now;
            pending_skip = -1;
        } else {
            // The next skip waits for its second, or for a command (a stop, a jump).
            pending_skip = missing;
            if (!stop_requested && !commands_.HasPending()) {
                const int64_t left_us = last_skip_us + kSecondUs - now;
                fetch_wake_->WaitPast(commands_seen,
                                      static_cast<int>(std::max<int64_t>(1, left_us / 1000 + 1)));
            }
        }
    }
}

void CCatchItem::FinishState(bool direct) {
    const int64_t size = size_.load();
    const int64_t written = written_.load();
    if (size > 0 && !direct && written < size) {
        SetFailed(ENGINE_ESHORT, "the body ended after " + std::to_string(written) + " of the " +
                                     std::to_string(size) + " bytes announced");
    } else if (ranged_.load() || seek_by_url_.load() || kind_.load() != 1 || written == 0 ||
               written % kTransportPacketSize == 0) {
        SetState(ITEM_COMPLETE);
    } else {
        SetFailed(ENGINE_ESHORT, "the body ended inside a transport packet, after " +
                                     std::to_string(written) + " bytes");
    }
}

int64_t CCatchItem::StartWriteback(int64_t from, int64_t to, bool last) {
    const int64_t run_start = run_start_.load();
    if (from < run_start || from > to) {
        from = run_start;  // the download moved: start again from its new place
    }
    if (to <= from || (!last && to - from < kWritebackChunk)) {
        return from;
    }
    int fd = -1;
    {
        OsMutexLock lock(&item_mutex_);
        fd = fd_;
    }
    // Outside the lock: a crowded disk queue can hold the call for milliseconds, and readers
    // need the lock meanwhile. The descriptor stays open, since the fetch thread counts as
    // one of its users until it ends.
    if (fd >= 0) {
        sync_file_range(fd, header_size_.load() + from, to - from, SYNC_FILE_RANGE_WRITE);
    }
    return to;
}

bool CCatchItem::LoadHeader() {
    OsMutexLock lock(&item_mutex_);
    struct stat info {};
    if (fd_ < 0 || fstat(fd_, &info) != 0 || info.st_size < kCacheHeaderFixedSize) {
        return false;
    }
    uint8_t fixed[kCacheHeaderFixedSize];
    if (!PreadAll(fd_, fixed, sizeof fixed, 0)) {
        return false;
    }
    const bool ranged = fixed[0] == 1;
    const bool complete = fixed[1] == 1;
    const auto size = static_cast<int64_t>(GetLe(fixed + 2, 8));
    const auto header_size = static_cast<int64_t>(GetLe(fixed + 10, 4));
    const auto words = static_cast<int64_t>(GetLe(fixed + 18, 4));
    if ((!ranged && !complete) || size < 0 || size > kMaxSegmentSize) {
        return false;
    }
    // A header that does not describe its own layout is not trusted: start afresh.
    const int64_t needed = ranged ? WordsForSize(size) : 0;
    if (words != needed || header_size != kCacheHeaderFixedSize + 4 * words) {
        return false;
    }
    std::vector<uint32_t> map(static_cast<size_t>(words));
    std::vector<uint8_t> raw(static_cast<size_t>(4 * words));
    if (words > 0 && !PreadAll(fd_, raw.data(), raw.size(), kCacheHeaderFixedSize)) {
        return false;
    }
    for (size_t i = 0; i < map.size(); ++i) {
        map[i] = static_cast<uint32_t>(GetLe(raw.data() + 4 * i, 4));
    }
    const int64_t body = info.st_size - header_size;
    if (complete && !ranged && body < size) {
        return false;
    }
    const int64_t blocks = (size + kCacheBlockSize - 1) >> kCacheBlockShift;
    int64_t present = 0;
    for (int64_t b = 0; b < int64_t{32} * words; ++b) {
        uint32_t& word = map[static_cast<size_t>(b >> 5)];
        const uint32_t bit = 0x80000000u >> (b & 31);
        const int64_t block_end = std::min(size, (b + 1) << kCacheBlockShift);
        // Blocks past the count, or past what the file holds, cannot be present.
        if (b >= blocks || block_end > body) {
            word &= ~bit;
        } else if ((word & bit) != 0) {
            present += block_end - (b << kCacheBlockShift);
        }
    }
    {
        OsMutexLock map_lock(&map_mutex_);
        map_ = std::move(map);
        block_count_ = ranged ? blocks : 0;
        saved_header_.assign(fixed, fixed + kCacheHeaderFixedSize);
        saved_header_.insert(saved_header_.end(), raw.begin(), raw.end());
    }
    size_ = size;
    ranged_ = ranged;
    header_size_ = header_size;
    loaded_bytes_ = complete ? size : present;
    return (ranged && words > 0) || complete;
}

bool CCatchItem::SaveHeader() {
    OsMutexLock lock(&save_mutex_);
    return SaveHeaderLocked();
}

void CCatchItem::SaveHeaderIfDue() {
    OsMutexLock lock(&save_mutex_);
    if (map_live_ &&
        static_cast<int64_t>(os_clock_us()) - last_header_save_us_.load() > kSecondUs) {
        SaveHeaderLocked();
    }
}

void CCatchItem::SetMapLive(bool live) {
    OsMutexLock lock(&save_mutex_);
    map_live_ = live;
}

bool CCatchItem::SaveHeaderLocked() {
    std::vector<uint8_t> header;
    bool shrank = false;
    bool claims_more = false;
    uint64_t epoch = 0;
    {
        OsMutexLock lock(&map_mutex_);
        const bool complete = state_.load() == ITEM_COMPLETE;
        int64_t size = size_.load();
        if (complete && size == 0 && !ranged_.load()) {
            size = written_.load();
        }
        header.assign(static_cast<size_t>(kCacheHeaderFixedSize) + 4 * map_.size(), 0);
        header[0] = ranged_.load() ? 1 : 0;
        header[1] = complete ? 1 : 0;
        PutLe(&header[2], static_cast<uint64_t>(size), 8);
        PutLe(&header[10], header.size(), 4);
        PutLe(&header[18], map_.size(), 4);
        for (size_t i = 0; i < map_.size(); ++i) {
            PutLe(&header[kCacheHeaderFixedSize + 4 * i], map_[i], 4);
        }
        if (header == saved_header_ || header == queued_header_) {
            return true;  // the file says this already, or will once its data is flushed
        }
        shrank = map_shrank_ || ClaimsMore(saved_header_, header) ||
                 (!queued_header_.empty() && ClaimsMore(queued_header_, header));
        map_shrank_ = false;
        if (shrank) {
            ++map_epoch_;  // what is queued claims blocks this header no longer does
            queued_header_.clear();
        }
        claims_more = ClaimsMore(header, saved_header_);
        epoch = map_epoch_;
    }
    last_header_save_us_ = static_cast<int64_t>(os_clock_us());
    if (claims_more && !shrank) {
        // Every block the copied map claims was written before the copy was taken, so a
        // flush that starts after this point covers them.
        int fd = -1;
        {
            OsMutexLock lock(&item_mutex_);
            fd = fd_ >= 0 ? fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
        }
        if (fd < 0) {
            return false;
        }
        {
            OsMutexLock lock(&map_mutex_);
            queued_header_ = header;
        }
        HeaderFlush::Get()->Queue(this, fd, std::move(header), epoch);
        return true;
    }
    OsMutexLock lock(&item_mutex_);
    if (fd_ < 0) {
        return false;
    }
    // Data first, even here: a map that lost blocks and gained others claims new ones.
    if (claims_more) {
        fdatasync(fd_);
    }
    const bool ok =
        pwrite(fd_, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
    if (shrank) {
        // Forgotten blocks must be forgotten on disk before new data lands on them.
        fdatasync(fd_);
    }
    if (ok) {
        OsMutexLock map_lock(&map_mutex_);
        saved_header_ = std::move(header);
    }
    return ok;
}

void CCatchItem::WriteFlushedHeader(int fd, const std::vector<uint8_t>& header, uint64_t epoch,
                                    bool flushed) {
    // Under the item mutex, as every write to the file: a loss of blocks that the fetch thread
    // saves after this check also writes its header after this one.
    OsMutexLock lock(&item_mutex_);
    {
        OsMutexLock map_lock(&map_mutex_);
        if (epoch != map_epoch_) {
            return;
        }
        if (!flushed) {
            // Not written: the next save queues it again.
            if (queued_header_ == header) {
                queued_header_.clear();
            }
            return;
        }
    }
    const bool ok =
        pwrite(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
    OsMutexLock map_lock(&map_mutex_);
    if (ok && epoch == map_epoch_) {
        saved_header_ = header;
    }
    if (queued_header_ == header) {
        queued_header_.clear();
    }
}

bool CCatchItem::IsBlockPresent(int64_t block) {
    OsMutexLock lock(&map_mutex_);
    if (block < 0 || block >= block_count_) {
        return false;
    }
    return (map_[static_cast<size_t>(block >> 5)] & (0x80000000u >> (block & 31))) != 0;
}

void CCatchItem::MarkBlock(int64_t offset) {
    OsMutexLock lock(&map_mutex_);
    const int64_t block = offset >> kCacheBlockShift;
    if (offset >= 0 && block < block_count_) {
        map_[static_cast<size_t>(block >> 5)] |= 0x80000000u >> (block & 31);
    }
}

void CCatchItem::MarkBlocksThrough(int64_t from, int64_t to, int64_t size) {
    // Writes start on block boundaries, so a block whose end the write reached is whole.
    const int64_t run_start = run_start_.load();
    for (int64_t block = from >> kCacheBlockShift;; ++block) {
        const int64_t start = block << kCacheBlockShift;
        const int64_t end =
            size > 0 ? std::min(size, start + kCacheBlockSize) : start + kCacheBlockSize;
        if (end > to || start < run_start || (size > 0 && start >= size)) {
            break;
        }
        MarkBlock(start);
    }
}

int64_t CCatchItem::BlockIndex(int64_t offset) {
    return offset >> kCacheBlockShift;
}

int64_t CCatchItem::FindMissingBlock(int64_t offset, bool) {
    const int64_t size = size_.load();
    int64_t blocks = 0;
    {
        OsMutexLock lock(&map_mutex_);
        if (map_.empty()) {
            return -1;
        }
        blocks = block_count_;
    }
    const int64_t first = std::clamp<int64_t>(offset >> kCacheBlockShift, 0, blocks);
    for (int64_t i = 0; i < blocks; ++i) {
        const int64_t block = (first + i) % blocks;
        if (!IsBlockPresent(block)) {
            return size > 0 ? block << kCacheBlockShift : -1;
        }
    }
    return -1;
}

int64_t CCatchItem::FindPresentBlock(int64_t offset) {
    int64_t blocks = 0;
    {
        OsMutexLock lock(&map_mutex_);
        blocks = block_count_;
    }
    for (int64_t block = std::max<int64_t>(0, offset >> kCacheBlockShift); block < blocks;
         ++block) {
        if (IsBlockPresent(block)) {
            return block << kCacheBlockShift;
        }
    }
    return -1;
}

bool CCatchItem::IsAvailable(int64_t offset, bool strict) {
    if (size_.load() > 0 && ranged_.load() &&
        (strict || (seekable_.load() && !seek_by_url_.load()))) {
        return IsBlockPresent(offset >> kCacheBlockShift);
    }
    return offset < written_.load();
}

int64_t CCatchItem::PresentLength(int64_t offset, int64_t length) {
    int64_t run_start = 0;
    int64_t written = 0;
    {
        OsMutexLock lock(&item_mutex_);
        run_start = run_start_.load();
        written = written_.load();
    }
    const int64_t size = size_.load();
    const bool mapped = size > 0 && ranged_.load() && seekable_.load() && !seek_by_url_.load();
    int64_t end = offset + length;
    if (size > 0) {
        end = std::min(end, size);
    }
    int64_t position = offset;
    while (position < end) {
        if (mapped && IsBlockPresent(position >> kCacheBlockShift)) {
            position = std::min(end, ((position >> kCacheBlockShift) + 1) << kCacheBlockShift);
        } else if (position >= run_start && position < written) {
            position = std::min(end, written);
        } else {
            break;
        }
    }
    return std::max<int64_t>(0, position - offset);
}

bool CCatchItem::IsRangeAvailable(int64_t offset, int64_t length) {
    if (!commands_.IsConsumerRunning()) {
        return true;  // nothing more will arrive
    }
    const int64_t size = size_.load();
    if (size > 0 && offset >= size) {
        return true;
    }
    const int64_t wanted = size > 0 ? std::min(length, size - offset) : length;
    return PresentLength(offset, wanted) >= wanted;
}

void CCatchItem::WaitForRange(int64_t offset, int64_t length, int timeout_ms,
                              const std::atomic<bool>* cancel) {
    const timespec deadline = MonotonicDeadline(std::max(0, timeout_ms));
    for (;;) {
        uint64_t seen = 0;
        {
            OsMutexLock lock(&state_mutex_);
            seen = progress_;
        }
        // Looked at after the count is read: a cancel followed by NotifyReaders ends the wait.
        if (IsRangeAvailable(offset, length) || (cancel != nullptr && cancel->load())) {
            return;
        }
        {
            OsMutexLock lock(&item_mutex_);
            if (readers_gone_) {
                return;
            }
        }
        const int state = state_.load();
        if (state == ITEM_FAILED || state == ITEM_STOPPED) {
            return;
        }
        OsMutexLock lock(&state_mutex_);
        while (progress_ == seen) {
            if (pthread_cond_timedwait(&state_cond_, &state_mutex_, &deadline) == ETIMEDOUT) {
                return;
            }
        }
    }
}

void CCatchItem::NotifyReaders() {
    OsMutexLock lock(&state_mutex_);
    ++progress_;
    pthread_cond_broadcast(&state_cond_);
}

int CCatchItem::ReadNext(void* buffer, int length, int timeout_ms,
                         const std::atomic<bool>* cancel) {
    int64_t position = 0;
    {
        OsMutexLock lock(&item_mutex_);
        if (fd_ < 0) {
            return -1;
        }
        if (readers_gone_) {
            return 0;
        }
        position = read_position_;
    }
    // What is there is handed on as soon as it is there: a demuxer that asks for a buffer's
    // worth must not wait for all of it while the bytes it needs next have arrived.
    WaitForRange(position, std::min(length, 1), timeout_ms, cancel);
    // Only bytes that are really there: a hole in the file is not data.
    const auto present = static_cast<int>(PresentLength(position, length));
    return present > 0 ? ReadNextRaw(buffer, present) : 0;
}

int CCatchItem::ReadAt(int64_t offset, void* buffer, int length, int timeout_ms,
                       const std::atomic<bool>* cancel) {
    {
        OsMutexLock lock(&item_mutex_);
        if (fd_ < 0) {
            return -1;
        }
        if (readers_gone_) {
            return 0;
        }
    }
    WaitForRange(offset, length, timeout_ms, cancel);
    const auto present = static_cast<int>(PresentLength(offset, length));
    return present > 0 ? ReadAtRaw(offset, buffer, present) : 0;
}

int CCatchItem::ReadAtRaw(int64_t offset, void* buffer, int length) {
    OsMutexLock lock(&item_mutex_);
    if (fd_ < 0 || offset < 0 || length <= 0) {
        return fd_ < 0 ? -1 : 0;
    }
    ssize_t n = 0;
    do {
        n = pread(fd_, buffer, static_cast<size_t>(length), header_size_.load() + offset);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : static_cast<int>(n);
}

int CCatchItem::ReadNextRaw(void* buffer, int length) {
    OsMutexLock lock(&item_mutex_);
    if (fd_ < 0 || length <= 0) {
        return fd_ < 0 ? -1 : 0;
    }
    ssize_t n = 0;
    do {
        n = pread(fd_, buffer, static_cast<size_t>(length), header_size_.load() + read_position_);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        read_position_ += n;
    }
    return n < 0 ? -1 : static_cast<int>(n);
}

int CCatchItem::WriteNext(const void* data, int length) {
    OsMutexLock lock(&item_mutex_);
    if (fd_ < 0) {
        return -1;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    int done = 0;
    while (done < length) {
        const ssize_t n = pwrite(fd_, bytes + done, static_cast<size_t>(length - done),
                                 header_size_.load() + written_.load());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<int>(n);
        written_ += n;
    }
    return done;
}

int CCatchItem::RequestPosition(int64_t offset) {
    // Bytes of the block the download is writing are there before the block is whole.
    if (IsAvailable(offset, false) || PresentLength(offset, 1) > 0) {
        return 1;
    }
    if (seekable_.load() && !seek_by_url_.load() && commands_.IsConsumerRunning()) {
        const int64_t block_start = (offset >> kCacheBlockShift) << kCacheBlockShift;
        commands_.WaitAcknowledged(commands_.Push(kJump, block_start, nullptr));
        return 1;
    }
    return 0;
}

int CCatchItem::SeekReader(int64_t offset) {
    const int result = RequestPosition(offset);
    OsMutexLock lock(&item_mutex_);
    read_position_ = offset;
    return result;
}

int64_t CCatchItem::GetReadPosition() {
    OsMutexLock lock(&item_mutex_);
    return read_position_;
}

int CCatchItem::StatFile(struct stat* info) {
    if (path_.empty()) {
        return -1;
    }
    return os_stat(path_.c_str(), info);
}

int CCatchItem::GetState() {
    return state_.load();
}

void CCatchItem::SetState(int state) {
    RefPtr<WakeSignal> wake;
    {
        OsMutexLock lock(&state_mutex_);
        state_ = state;
        ++progress_;
        pthread_cond_broadcast(&state_cond_);
        wake = wake_;
    }
    if (wake) {
        wake->Ring();
    }
}

void CCatchItem::SetFailed(int error_code, std::string why) {
    error_code_ = error_code;
    {
        OsMutexLock lock(&state_mutex_);
        failure_ = std::move(why);
    }
    SetState(ITEM_FAILED);
}

std::string CCatchItem::GetFailure() {
    OsMutexLock lock(&state_mutex_);
    return state_.load() == ITEM_FAILED ? failure_ : std::string();
}

std::string CCatchItem::IoTimeoutText() {
    const int timeout_ms =
        io_timeout_ms_.load() > 0 ? io_timeout_ms_.load() : Interrupter::kDefaultIoTimeoutMs;
    char text[32];
    std::snprintf(text, sizeof text, "%g s", timeout_ms / 1000.0);
    return text;
}

std::string CCatchItem::CountSilentAttempt() {
    const int count = ++silent_attempts_;
    return "the server sent nothing for " + IoTimeoutText() + " (" + std::to_string(count) +
           (count == 1 ? " time)" : " times in a row)");
}

void CCatchItem::SetWake(WakeSignal* wake) {
    OsMutexLock lock(&state_mutex_);
    wake_ = wake;
}

uint64_t CCatchItem::ChangeCount() {
    OsMutexLock lock(&state_mutex_);
    return progress_;
}

bool CCatchItem::WaitForChange(uint64_t seen, int timeout_ms) {
    const timespec deadline = MonotonicDeadline(std::max(0, timeout_ms));
    OsMutexLock lock(&state_mutex_);
    while (progress_ == seen) {
        if (pthread_cond_timedwait(&state_cond_, &state_mutex_, &deadline) == ETIMEDOUT) {
            return false;
        }
    }
    return true;
}

bool CCatchItem::HasReaders() {
    OsMutexLock lock(&item_mutex_);
    return readers_ > 0;
}

bool CCatchItem::WaitSettled(int timeout_ms) {
    const timespec deadline = MonotonicDeadline(timeout_ms);
    OsMutexLock lock(&state_mutex_);
    for (;;) {
        const int state = state_.load();
        if (state == ITEM_COMPLETE || state == ITEM_FAILED || state == ITEM_STOPPED) {
            return true;
        }
        if (pthread_cond_timedwait(&state_cond_, &state_mutex_, &deadline) == ETIMEDOUT) {
            return false;
        }
    }
}

int64_t CCatchItem::GetSize() {
    const int64_t size = size_.load();
    if (size == 0 && state_.load() == ITEM_COMPLETE && !ranged_.load()) {
        return written_.load();
    }
    return size;
}

int64_t CCatchItem::GetSpeed() {
    return speed_.load();
}

float CCatchItem::GetProgress() {
    const bool complete = state_.load() == ITEM_COMPLETE;
    const int64_t present = fetched_bytes_.load() + loaded_bytes_.load();
    const int64_t total = GetSize();
    if (total <= 0) {
        return complete ? 1.0f : 0.0f;
    }
    return std::clamp(static_cast<float>(present) / static_cast<float>(total), 0.0f, 1.0f);
}

void CCatchItem::SetSeekByUrl() {
    seek_by_url_ = true;
    force_range_ = false;
}

void CCatchItem::SetUserAgent(const char* text) {
    OsMutexLock lock(&item_mutex_);
    user_agent_ = text != nullptr ? text : "";
}

void CCatchItem::SetExtraHeader(const char* text) {
    OsMutexLock lock(&item_mutex_);
    extra_header_ = text != nullptr ? text : "";
}

void CCatchItem::SetResumeAllowed(bool allowed) {
    resume_allowed_ = allowed;
}

void CCatchItem::SetForceRange(bool force) {
    force_range_ = force && !seek_by_url_.load();
}

void CCatchItem::SetMode(int mode) {
    mode_ = mode;
}
void CCatchItem::SetKind(int kind) {
    kind_ = kind;
}

void CCatchItem::SetNext(CCatchItem* next) {
    RefPtr<CCatchItem> keep(next);
    OsMutexLock lock(&item_mutex_);
    std::swap(next_, keep);
}

CCatchItem* CCatchItem::GetNext() {
    OsMutexLock lock(&item_mutex_);
    return next_.get();
}

int CCatchItem::GetIndex() {
    return index_;
}

bool CCatchItem::HasUrl(const char* text) {
    return text != nullptr && *text != '\0' && !url_.empty() && strcasecmp(url_.c_str(), text) == 0;
}

bool CCatchItem::SameUrl(CCatchItem* other) {
    return other != nullptr && HasUrl(other->url_.c_str());
}

bool CCatchItem::IsSeekable() {
    return seekable_.load();
}
bool CCatchItem::IsSeekByUrl() {
    return seek_by_url_.load();
}
bool CCatchItem::IsComplete() {
    return state_.load() == ITEM_COMPLETE;
}

void CCatchItem::GetUrl(std::string* out) {
    *out = url_;
}
void CCatchItem::GetPath(std::string* out) {
    *out = path_;
}
