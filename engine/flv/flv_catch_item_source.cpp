/*
 * Presents a cache item as an FlvSource. It keeps its own byte position and reads through the
 * item's positional reader.
 */
#include "engine/flv/flv_catch_item_source.h"

#include <algorithm>

bool FlvCatchItemSource::Open() {
    item_->OpenPositionalReader();
    // Reopening starts again at byte 0.
    position_ = 0;
    return true;
}

void FlvCatchItemSource::Close() {
    item_->CloseReader();
}

int FlvCatchItemSource::Read(uint8_t* buffer, int length) {
    const int got = item_->ReadAt(position_, buffer, length, kReadTimeoutMs, cancel_);
    if (got > 0) {
        position_ += got;
        return got;
    }
    const int state = item_->GetState();
    // In these states no more bytes will arrive, so an empty read becomes kGone and the splitter
    // stops retrying. Any other empty result is passed through unchanged.
    if (state == ITEM_FAILED || state == ITEM_STOPPED || state == ITEM_IDLE) {
        return kGone;
    }
    return got;
}

bool FlvCatchItemSource::Seek(int64_t position) {
    item_->RequestPosition(position);
    position_ = position;
    return true;
}

int64_t FlvCatchItemSource::Tell() {
    return position_;
}

int64_t FlvCatchItemSource::Size() {
    // A negative item size is reported as 0, the FlvSource value for an unknown size.
    return std::max<int64_t>(item_->GetSize(), 0);
}
