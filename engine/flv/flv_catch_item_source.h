// A segment's cache item as the bytes an FLV splitter reads: a reader of the item with a
// position of its own (a player core may be reading the same item), reads that wait up to
// 3000 ms for bytes still downloading, and FlvSource::kGone for a read that got nothing
// from an item that failed, was stopped or is idle (no bytes will come). With `cancel`, a
// read also returns 0 once it is set (its setter then calls the item's NotifyReaders).
#pragma once

#include <atomic>

#include "engine/base/ref_count.h"
#include "engine/cache/catch_item.h"
#include "engine/flv/flv_source.h"

class FlvCatchItemSource : public FlvSource {
public:
    static constexpr int kReadTimeoutMs = 3000;

    explicit FlvCatchItemSource(CCatchItem* item, const std::atomic<bool>* cancel = nullptr)
        : item_(item), cancel_(cancel) {}

    bool Open() override;
    void Close() override;
    int Read(uint8_t* buffer, int length) override;
    // Moves the reader even to bytes that have not arrived; a later read waits for them.
    bool Seek(int64_t position) override;
    int64_t Tell() override;
    int64_t Size() override;

private:
    RefPtr<CCatchItem> item_;
    const std::atomic<bool>* const cancel_;  // null: reads wait their whole time
    int64_t position_ = 0;                   // used by one thread at a time, as the splitter is
};
