#include "engine/cache/header_flush.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "engine/base/monotonic_wait.h"
#include "engine/base/os_sync.h"
#include "engine/base/os_thread.h"
#include "engine/cache/catch_item.h"

HeaderFlush* HeaderFlush::Get() {
    // Never destroyed: its thread may still be writing while the process exits.
    static HeaderFlush* const instance = new HeaderFlush;
    return instance;
}

namespace {

// How long the thread gathers headers before it flushes them.
constexpr int kGatherMs = 100;

}  // namespace

HeaderFlush::HeaderFlush() {
    os_mutex_init(&mutex_);
    InitMonotonicCond(&work_cond_);
    os_cond_init(&done_cond_);
}

void HeaderFlush::Queue(CCatchItem* item, int fd, std::vector<uint8_t> header, uint64_t epoch) {
    int replaced_fd = -1;
    bool threaded = false;
    {
        OsMutexLock lock(&mutex_);
        if (!thread_started_) {
            pthread_t thread;
            if (os_thread_create(&thread, &HeaderFlush::ThreadEntry, this) == 0) {
                os_thread_detach(thread);
                thread_started_ = true;
            }
        }
        auto same = std::find_if(waiting_.begin(), waiting_.end(),
                                 [item](const Entry& e) { return e.item.get() == item; });
        if (same != waiting_.end()) {
            replaced_fd = std::exchange(same->fd, fd);
            same->header = std::move(header);
            same->epoch = epoch;
        } else {
            waiting_.push_back(Entry{RefPtr<CCatchItem>(item), fd, std::move(header), epoch});
        }
        threaded = thread_started_;
        // Only the first header of a batch wakes the thread; it gathers the rest by the clock.
        if (threaded && waiting_.size() == 1) {
            os_cond_signal(&work_cond_);
        }
    }
    if (replaced_fd >= 0) {
        close(replaced_fd);
    }
    if (!threaded) {
        // No thread to hand it to: this caller pays for its flush, as without the queue.
        Flush();
    }
}

void HeaderFlush::WaitBatchLocked(uint64_t batch) {
    if (batches_written_ < batch) {
        hurried_ = true;
        os_cond_signal(&work_cond_);
    }
    while (batches_written_ < batch) {
        os_cond_wait(&done_cond_, &mutex_);
    }
}

void HeaderFlush::Flush() {
    std::vector<Entry> batch;
    {
        OsMutexLock lock(&mutex_);
        if (!thread_started_) {
            batch = std::move(waiting_);
            waiting_.clear();
        } else {
            WaitBatchLocked(batches_taken_ + (waiting_.empty() ? 0 : 1));
            return;
        }
    }
    WriteBatch(&batch);
}

void HeaderFlush::FlushItem(const CCatchItem* item) {
    const auto is_item = [item](const Entry& e) { return e.item.get() == item; };
    OsMutexLock lock(&mutex_);
    if (std::any_of(waiting_.begin(), waiting_.end(), is_item)) {
        WaitBatchLocked(batches_taken_ + 1);
    } else if (std::find(writing_.begin(), writing_.end(), item) != writing_.end()) {
        WaitBatchLocked(batches_taken_);
    }
}

void* HeaderFlush::ThreadEntry(void* argument) {
    static_cast<HeaderFlush*>(argument)->Run();
    return nullptr;
}

void HeaderFlush::Run() {
    for (;;) {
        std::vector<Entry> batch;
        {
            OsMutexLock lock(&mutex_);
            while (waiting_.empty()) {
                os_cond_wait(&work_cond_, &mutex_);
            }
            const timespec deadline = MonotonicDeadline(kGatherMs);
            while (!hurried_ &&
                   pthread_cond_timedwait(&work_cond_, &mutex_, &deadline) != ETIMEDOUT) {
            }
            hurried_ = false;
            batch = std::move(waiting_);
            waiting_.clear();
            ++batches_taken_;
            writing_.clear();
            for (const Entry& entry : batch) {
                writing_.push_back(entry.item.get());
            }
        }
        WriteBatch(&batch);
        {
            OsMutexLock lock(&mutex_);
            writing_.clear();
            ++batches_written_;
            pthread_cond_broadcast(&done_cond_);
        }
    }
}

void HeaderFlush::WriteBatch(std::vector<Entry>* batch) {
    // One flush per file system: a single file needs only its own data flushed; for several,
    // one flush of the whole file system costs about what one file's does, where a flush per
    // file would pay the journal's commit and the disk's cache flush each time.
    std::vector<dev_t> devices(batch->size(), 0);
    for (size_t i = 0; i < batch->size(); ++i) {
        struct stat info {};
        devices[i] = fstat((*batch)[i].fd, &info) == 0 ? info.st_dev : 0;
    }
    std::vector<bool> flushed(batch->size(), false);
    for (size_t i = 0; i < batch->size(); ++i) {
        if (flushed[i]) {
            continue;
        }
        const auto same =
            static_cast<size_t>(std::count(devices.begin(), devices.end(), devices[i]));
        const int fd = (*batch)[i].fd;
        const bool ok = same == 1 ? fdatasync(fd) == 0 : syncfs(fd) == 0;
        for (size_t j = i; j < batch->size(); ++j) {
            if (devices[j] == devices[i]) {
                flushed[j] = true;
                Entry& entry = (*batch)[j];
                entry.item->WriteFlushedHeader(entry.fd, entry.header, entry.epoch, ok);
            }
        }
    }
    for (Entry& entry : *batch) {
        close(entry.fd);
    }
    batch->clear();  // outside every lock: the last reference to an item ends it
}
