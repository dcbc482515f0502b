// One connection's reading side: lines for the response head and chunk sizes, then body
// bytes, over a small read-ahead buffer so the head costs a few reads instead of one per
// byte. Bytes read ahead belong to the body and are handed out first. Owned, like its
// stream, by the thread that opens and reads.
#pragma once

#include <sys/types.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "engine/net/http_transport.h"

class HttpConnection {
public:
    enum class LineResult { kLine, kNone, kTooLong };

    explicit HttpConnection(std::unique_ptr<HttpTransport> transport)
        : transport_(std::move(transport)) {}

    // A line without its "\n" and one "\r" before it. kNone when the connection ended or
    // failed first; kTooLong when more than `max_length` bytes came without a "\n".
    LineResult ReadLine(std::string* line, size_t max_length);

    // What is buffered, else one read of the transport: > 0, 0 at the end, -1 on error.
    ssize_t ReadSome(void* buffer, size_t length);

    bool WriteAll(std::string_view bytes) {
        return transport_->WriteAll(bytes.data(), bytes.size());
    }
    // Bytes read ahead and not handed out: a connection with any cannot serve another
    // request.
    bool HasBuffered() const { return begin_ < end_; }
    void SetInterrupter(Interrupter* interrupter) { transport_->SetInterrupter(interrupter); }

private:
    std::unique_ptr<HttpTransport> transport_;
    std::array<char, 16384> buffer_;
    size_t begin_ = 0;  // first unread byte in buffer_
    size_t end_ = 0;    // one past the last buffered byte
};
