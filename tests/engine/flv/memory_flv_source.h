// An FlvSource over bytes in memory that can play a segment still downloading: only the
// first `available` bytes can be read (reads past them answer 0, or FlvSource::kGone once
// the download is said to have failed), and each Read is counted.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/flv/flv_source.h"

namespace vexa::test {

class MemoryFlvSource : public FlvSource {
public:
    explicit MemoryFlvSource(std::string bytes)
        : bytes_(std::move(bytes)), available_(bytes_.size()) {}

    bool Open() override {
        ++opens;
        position_ = 0;
        return true;
    }
    void Close() override { ++closes; }
    int Read(uint8_t* buffer, int length) override {
        ++reads;
        if (reads_before_data > 0) {
            --reads_before_data;
            return gone ? kGone : 0;
        }
        const size_t end = std::min(available_, bytes_.size());
        if (position_ >= end) {
            return gone ? kGone : 0;
        }
        const size_t n = std::min(static_cast<size_t>(length), end - position_);
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return static_cast<int>(n);
    }
    bool Seek(int64_t position) override {
        if (position < 0) {
            return false;
        }
        position_ = static_cast<size_t>(position);
        return true;
    }
    int64_t Tell() override { return static_cast<int64_t>(position_); }
    int64_t Size() override { return size; }

    void set_available(size_t available) { available_ = available; }

    int64_t size = 0;           // what Size reports (0: unknown)
    int reads_before_data = 0;  // reads that answer nothing before the bytes arrive
    bool gone = false;          // the download failed: reads without data answer kGone
    int opens = 0;
    int closes = 0;
    int reads = 0;

private:
    std::string bytes_;
    size_t available_;
    size_t position_ = 0;
};

}  // namespace vexa::test
