// The bytes an FLV splitter reads: a segment's cache item as the playlist player presents it.
#pragma once

#include <cstdint>

class FlvSource {
public:
    // What Read answers when nothing came because the item failed, was stopped or is idle
    // (as opposed to 0: nothing yet within the time-out).
    static constexpr int kGone = -2;

    virtual ~FlvSource() = default;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // Up to `length` bytes at the current position, waiting up to 3000 ms for them.
    virtual int Read(uint8_t* buffer, int length) = 0;
    virtual bool Seek(int64_t position) = 0;
    virtual int64_t Tell() = 0;
    // The whole source's size in bytes when known, else 0.
    virtual int64_t Size() { return 0; }
};
