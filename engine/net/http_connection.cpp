/*
 * Reads through a 16 KiB buffer shared by both readers. begin_ and end_ mark the unread bytes, and
 * whichever of ReadLine or ReadSome runs next consumes them first, so body bytes fetched along
 * with the head are not lost. The buffer is refilled with one transport read, and only when it is
 * empty.
 */
#include "engine/net/http_connection.h"

#include <algorithm>
#include <cstring>

HttpConnection::LineResult HttpConnection::ReadLine(std::string* line, size_t max_length) {
    line->clear();
    for (;;) {
        if (begin_ == end_) {
            const ssize_t got = transport_->Read(buffer_.data(), buffer_.size());
            if (got <= 0) {
                return LineResult::kNone;
            }
            begin_ = 0;
            end_ = static_cast<size_t>(got);
        }
        const char* start = buffer_.data() + begin_;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
        // Takes bytes up to the newline, or the whole buffered rest when there is none, and then
        // loops to refill.
        const size_t take =
            newline == nullptr ? end_ - begin_ : static_cast<size_t>(newline - start);
        // One byte more than the limit leaves room for the "\r" of a line of the longest size.
        if (line->size() + take > max_length + 1) {
            return LineResult::kTooLong;
        }
        line->append(start, take);
        begin_ += take;
        if (newline != nullptr) {
            // Skips the newline itself, so the next read starts after it.
            ++begin_;
            if (!line->empty() && line->back() == '\r') {
                line->pop_back();
            }
            return line->size() > max_length ? LineResult::kTooLong : LineResult::kLine;
        }
    }
}

ssize_t HttpConnection::ReadSome(void* buffer, size_t length) {
    if (begin_ < end_) {
        const size_t count = std::min(length, end_ - begin_);
        std::memcpy(buffer, buffer_.data() + begin_, count);
        begin_ += count;
        return static_cast<ssize_t>(count);
    }
    // A read at least as large as the buffer goes straight into the caller's memory, skipping a
    // copy. Smaller ones refill the buffer and recurse once, which then takes the buffered branch.
    if (length >= buffer_.size()) {
        return transport_->Read(buffer, length);
    }
    const ssize_t got = transport_->Read(buffer_.data(), buffer_.size());
    if (got <= 0) {
        return got;
    }
    begin_ = 0;
    end_ = static_cast<size_t>(got);
    return ReadSome(buffer, length);
}
