// Line reading shared by both playlist readers.
#pragma once

#include <cstddef>

constexpr size_t kPlaylistLineBufferSize = 1024;

struct PlaylistLineReader {
    char buffer[kPlaylistLineBufferSize];
    size_t fill = 0;      // bytes in buffer
    size_t position = 0;  // next unread byte of buffer
};

// Returns the length of the next line of fd, 0 at end of file. At most out_size - 1 bytes are
// stored (NUL-terminated); the rest of a longer line is consumed and dropped. Trailing
// blanks and line ends are removed, and a blank line comes back as "#" so that only the end
// of the file returns 0.
int read_playlist_line(PlaylistLineReader* reader, int fd, char* out, size_t out_size);

// The value after tag when line begins with it exactly (case matters), else null.
const char* playlist_tag_value(const char* line, const char* tag);
