#include "engine/flv/flv_catch_item_source.h"

bool FlvCatchItemSource::Open() {
    item_->OpenReader();
    return true;
}

void FlvCatchItemSource::Close() {
    item_->CloseReader();
}

int FlvCatchItemSource::Read(uint8_t* buffer, int length) {
    const int got = item_->ReadNext(buffer, length, kReadTimeoutMs);
    if (got <= 0) {
        const int state = item_->GetState();
        if (state == ITEM_FAILED || state == ITEM_STOPPED || state == ITEM_IDLE) {
            return kGone;
        }
    }
    return got;
}

bool FlvCatchItemSource::Seek(int64_t position) {
    item_->SeekReader(position);
    return true;
}

int64_t FlvCatchItemSource::Tell() {
    return item_->GetReadPosition();
}
