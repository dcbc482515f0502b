// Writes the block-map headers of cache files that claim new data, each only after a flush
// that put that data on disk. One thread for the process does it in batches: it gathers the
// headers queued in a tenth of a second (or until someone waits for them) and flushes once
// for all, so a thousand small segments cost a handful of flushes instead of a thousand, and
// neither a fetch thread nor a reader waiting on an item's lock waits for the disk. A crash
// loses at most that tenth of a second more of download than a flush per header would.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <vector>

#include "engine/base/ref_count.h"

class CCatchItem;

class HeaderFlush {
public:
    // The process's one instance; its thread starts with the first header queued.
    static HeaderFlush* Get();

    // Takes fd (a descriptor of the item's file that is this queue's own) and header, to be
    // written at offset 0 once everything written to the file before the call is on disk. A
    // header queued for an item whose previous one waits for the same flush takes its place:
    // it claims all the other claimed, so nothing is lost.
    void Queue(CCatchItem* item, int fd, std::vector<uint8_t> header, uint64_t epoch);
    // Returns once every header queued before the call is written (or refused by its item).
    void Flush();
    // Returns once no header of item is queued or being written.
    void FlushItem(const CCatchItem* item);

private:
    struct Entry {
        RefPtr<CCatchItem> item;
        int fd = -1;
        std::vector<uint8_t> header;
        uint64_t epoch = 0;
    };

    HeaderFlush();
    static void* ThreadEntry(void* argument);
    void Run();
    // Flushes the files of batch and writes their headers; takes no lock of this queue.
    static void WriteBatch(std::vector<Entry>* batch);
    void WaitBatchLocked(uint64_t batch);

    pthread_mutex_t mutex_;
    pthread_cond_t work_cond_;                // signalled when a header is queued
    pthread_cond_t done_cond_;                // broadcast when a batch is written
    bool thread_started_ = false;             // guarded by mutex_
    bool hurried_ = false;                    // guarded by mutex_: someone waits for the batch
    std::vector<Entry> waiting_;              // guarded by mutex_: the next batch, one per item
    std::vector<const CCatchItem*> writing_;  // guarded by mutex_: the items of the batch in hand
    uint64_t batches_taken_ = 0;              // guarded by mutex_
    uint64_t batches_written_ = 0;            // guarded by mutex_
};
