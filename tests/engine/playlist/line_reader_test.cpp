/*
 * Checks read_playlist_line, which on each call copies the next line from a descriptor into a
 * caller buffer, with a PlaylistLineReader holding its state between calls, and returns the line's
 * length, or 0 once nothing is left.
 */
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/playlist/playlist_line_reader.h"
#include "playlist_test_dir.h"

namespace {

using LineReader = PlaylistTestDir;

// The length check against the string's own length shows that each line comes back NUL-terminated
// and that the returned length excludes the terminator.
std::vector<std::string> ReadAll(const std::string& path, size_t out_size) {
    const int fd = open(path.c_str(), O_RDONLY);
    PlaylistLineReader reader;
    std::vector<std::string> lines;
    std::vector<char> out(out_size);
    int length = 0;
    while ((length = read_playlist_line(&reader, fd, out.data(), out.size())) > 0) {
        EXPECT_EQ(static_cast<size_t>(length), std::string(out.data()).size());
        lines.emplace_back(out.data());
    }
    close(fd);
    return lines;
}

// Traced: "first \t\r" is trimmed to "first"; the empty line and the blank "  \r" each come back
// as "#"; the 2000 x's are cut to 1023, which is the buffer size less the terminator, and the rest
// of that line is dropped, so "after long" follows it; a last line with no newline is still
// returned.
TEST_F(LineReader, TrimsBlanksTurnsEmptyLinesIntoHashAndCutsLongLines) {
    const std::string long_line(2000, 'x');
    // The long line spans two refills of the 1024-byte buffer.
    const std::string path =
        Write("p", "first \t\r\n\n  \r\n" + long_line + "\r\nafter long\nlast without newline");
    const std::vector<std::string> lines = ReadAll(path, 1024);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], "#");
    EXPECT_EQ(lines[2], "#");
    EXPECT_EQ(lines[3], std::string(1023, 'x'));
    EXPECT_EQ(lines[4], "after long");
    EXPECT_EQ(lines[5], "last without newline");
}

TEST_F(LineReader, EmptyFileAndMissingDescriptorEndAtOnce) {
    EXPECT_TRUE(ReadAll(Write("empty", ""), 16).empty());
    PlaylistLineReader reader;
    char out[16];
    // A descriptor of -1 ends the reading at once, with 0.
    EXPECT_EQ(read_playlist_line(&reader, -1, out, sizeof out), 0);
}

}  // namespace
