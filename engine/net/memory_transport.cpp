/*
 * Hands out the fixed input in pieces of at most max_read_ bytes and keeps every write; it never
 * fails and returns 0 once the input is used up.
 */
#include "engine/net/memory_transport.h"

#include <algorithm>
#include <cstring>

ssize_t MemoryTransport::Read(void* buffer, size_t length) {
    const size_t count = std::min({length, max_read_, input_.size() - offset_});
    std::memcpy(buffer, input_.data() + offset_, count);
    offset_ += count;
    return static_cast<ssize_t>(count);
}

bool MemoryTransport::WriteAll(const void* data, size_t length) {
    written_.append(static_cast<const char*>(data), length);
    return true;
}
