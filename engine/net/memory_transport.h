// A transport over bytes held in memory: the fuzz target and the parser tests drive the
// response reader with it, no socket involved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/net/http_transport.h"

class MemoryTransport : public HttpTransport {
public:
    // Reads hand out at most `max_read` bytes each, so replies can arrive in pieces.
    explicit MemoryTransport(std::string_view input, size_t max_read = SIZE_MAX)
        : input_(input), max_read_(max_read == 0 ? 1 : max_read) {}

    ssize_t Read(void* buffer, size_t length) override;
    bool WriteAll(const void* data, size_t length) override;

    const std::string& written() const { return written_; }

private:
    std::string input_;
    size_t offset_ = 0;
    size_t max_read_;
    std::string written_;
};
