// A stream of bytes handed to the player in place of a URL (a cached segment, for one).
// Every operation takes the source's user pointer first.
#pragma once

#include <cstdint>

constexpr int kByteSourceSeekable = 1;  // bit of `flags`

struct ByteSource {
    void* user = nullptr;
    // Bit 0 set = seekable. Written by open, read after it.
    int flags = 0;
    int (*open)(void* user, const char* url) = nullptr;            // nonzero on success
    int (*read)(void* user, uint8_t* buffer, int size) = nullptr;  // bytes, 0 at the end, <0 error
    int64_t (*tell)(void* user) = nullptr;
    int64_t (*size)(void* user) = nullptr;                // 0 or less when unknown
    int (*seek)(void* user, int64_t position) = nullptr;  // nonzero on success
    void (*close)(void* user, const char* url) = nullptr;
    // Optional. Called when the core closes, before it waits for its reader: a read waiting
    // for bytes returns 0 at once, and so does every read after it.
    void (*interrupt)(void* user) = nullptr;
};
