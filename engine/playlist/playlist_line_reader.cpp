/*
 * Reads playlist lines from a descriptor through a caller-owned buffer that persists between
 * calls, so successive calls on one descriptor must share one reader.
 */
#include "engine/playlist/playlist_line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool Refill(PlaylistLineReader* reader, int fd) {
    ssize_t got = 0;
    do {
        got = read(fd, reader->buffer, sizeof reader->buffer);
    } while (got < 0 && errno == EINTR);
    reader->position = 0;
    reader->fill = got > 0 ? static_cast<size_t>(got) : 0;
    return reader->fill > 0;
}

bool IsTrailingBlank(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

}  // namespace

int read_playlist_line(PlaylistLineReader* reader, int fd, char* out, size_t out_size) {
    if (out == nullptr || out_size == 0) {
        return 0;
    }
    size_t stored = 0;
    bool consumed_any = false;
    bool line_ended = false;
    while (!line_ended) {
        if (reader->position >= reader->fill && !Refill(reader, fd)) {
            break;
        }
        const char c = reader->buffer[reader->position++];
        consumed_any = true;
        // One byte is kept for the terminating NUL; bytes past it are consumed and dropped until
        // the newline.
        if (stored + 1 < out_size) {
            out[stored++] = c;
        }
        line_ended = c == '\n';
    }
    if (!consumed_any) {
        out[0] = '\0';
        return 0;
    }
    // This also strips the \r of CRLF files, along with spaces and tabs.
    while (stored > 0 && IsTrailingBlank(out[stored - 1])) {
        --stored;
    }
    if (stored == 0 && out_size > 1) {
        out[stored++] = '#';
    }
    out[stored] = '\0';
    return static_cast<int>(stored);
}

const char* playlist_tag_value(const char* line, const char* tag) {
    const size_t length = std::strlen(tag);
    return std::strncmp(line, tag, length) == 0 ? line + length : nullptr;
}
