/*
 * Reads an M3U8 playlist into the shared segment and variant lists and writes what the engine
 * learns back into the file. Parse carries the values of EXTINF, the byte-size tag and
 * DISCONTINUITY to the next URI line. That line becomes a segment when an EXTINF preceded it, a
 * variant after STREAM-INF, or both, and the carried values are then cleared. SetHttpRange and
 * SetRedirectUrl append a tag to the file, and the next Parse picks it up because a later tag
 * overrides an earlier one. Localize writes a copy whose URIs are replaced by numbered local file
 * names.
 */
#include "engine/playlist/m3u8_parser.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/base/os_file.h"

namespace {

constexpr char kM3U8FirstLine[] = "#EXTM3U";
constexpr char kEndList[] = "#EXT-X-ENDLIST";
constexpr char kExtInf[] = "#EXTINF:";

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Appends a tag line to the end of a playlist file; nothing when it cannot be opened.
void AppendTag(const char* path, const char* tag, const char* value) {
    // Mode r+ never creates the file, so a missing playlist gets no tag.
    FILE* file = os_fopen(path, "r+");
    if (file == nullptr) {
        return;
    }
    if (std::fseek(file, 0, SEEK_END) == 0) {
        // The leading newline puts the tag on its own line even when the file has no final line
        // end.
        std::fprintf(file, "\n%s%s", tag, value);
    }
    // A tag that could not be written reads as absent, as when the file cannot be opened.
    static_cast<void>(std::fclose(file));
}

}  // namespace

int CM3U8Parser::Parse(const char* path) {
    const int fd = BeginParse(path, kM3U8FirstLine);
    if (fd < 0) {
        return 0;
    }
    char line[kPlaylistLineBufferSize];
    bool ok = true;
    int64_t duration = 0;
    bool duration_seen = false;
    int64_t byte_size = 0;
    bool new_stream = false;
    bool variant_pending = false;
    while (ok && ReadLine(fd, line, sizeof line) > 0) {
        const char* value = nullptr;
        if (playlist_tag_value(line, "#EXT-X-STREAM-INF:") != nullptr) {
            variant_list_ = true;
            variant_pending = true;
        } else if ((value = playlist_tag_value(line, "#EXT-X-TARGETDURATION:")) != nullptr) {
            target_duration_ = ParsePlaylistInt(value);
        } else if ((value = playlist_tag_value(line, "#EXT-X-MEDIA-SEQUENCE:")) != nullptr) {
            media_sequence_ = ParsePlaylistInt(value);
        } else if (playlist_tag_value(line, kEndList) != nullptr) {
            end_list_ = true;
        } else if ((value = playlist_tag_value(line, kExtInf)) != nullptr) {
            // Only the integer part is read, as seconds: "9.5,title" gives 9000 ms.
            duration = int64_t{ParsePlaylistInt(value)} * 1000;
            duration_seen = true;
        } else if ((value = playlist_tag_value(line, "#EXT-TAVO-SEEKMODE:")) != nullptr) {
            seek_mode_ = value;
        } else if ((value = playlist_tag_value(line, "#EXT-TAVO-HTTPHEADER:")) != nullptr) {
            // The first comma-separated field is the user agent and the second the extra header,
            // with blanks trimmed: "ua, key: v" gives "ua" and "key: v". An empty field keeps the
            // earlier value.
            const std::string_view fields(value);
            const size_t comma = fields.find(',');
            const std::string_view first = TrimBlanks(fields.substr(0, comma));
            if (!first.empty()) {
                user_agent_ = first;
            }
            if (comma != std::string_view::npos) {
                const std::string_view rest = fields.substr(comma + 1);
                const std::string_view second = TrimBlanks(rest.substr(0, rest.find(',')));
                if (!second.empty()) {
                    extra_header_ = second;
                }
            }
        } else if ((value = playlist_tag_value(line, "#EXT-TAVO-OPTS:")) != nullptr) {
            byte_size = ParsePlaylistInt(value);
        } else if (playlist_tag_value(line, "#EXT-X-DISCONTINUITY") != nullptr) {
            new_stream = true;
        } else if ((value = playlist_tag_value(line, "#EXT-TAVO-HTTPRANGE:")) != nullptr) {
            http_range_ = ParsePlaylistFlag(value);
        } else if ((value = playlist_tag_value(line, "#EXT-TAVO-HTTPREDIRECTURL:")) != nullptr) {
            redirect_url_ = value;
        } else if (line[0] != '#') {
            if (variant_pending) {
                // A URI after STREAM-INF is a variant, and also a segment when an EXTINF preceded
                // it; a URI with neither is dropped.
                ok = AppendVariant(line);
            }
            if (ok && duration_seen) {
                // The seek mode is checked at each URI, so a seek-mode tag affects only the
                // segments after it.
                const bool every_segment_new = strcasecmp(seek_mode_.c_str(), "vexahlv") == 0;
                ok = AppendSegment(line, duration, byte_size, new_stream || every_segment_new);
            }
            duration = 0;
            duration_seen = false;
            byte_size = 0;
            new_stream = false;
            variant_pending = false;
        }
    }
    // Unlike the in-house format, a playlist with neither segments nor variants fails.
    return EndParse(fd, ok && (!segments_.empty() || !variants_.empty()));
}

int CM3U8Parser::GetSegment(int index, SegmentInfo* out) {
    // Segments are new streams only after DISCONTINUITY or in that seek mode.
    return FillSegment(index, out, false);
}

void CM3U8Parser::SetHttpRange(const char* path, bool range) {
    // The base sets the flag under the lock; the tag is then appended so that a later Parse of the
    // file reads it back.
    CPlaylistParser::SetHttpRange(nullptr, range);
    if (path != nullptr && *path != '\0') {
        AppendTag(path, "#EXT-TAVO-HTTPRANGE:", range ? "true" : "false");
    }
}

void CM3U8Parser::SetRedirectUrl(const char* path, const char* url) {
    if (path == nullptr || *path == '\0' || url == nullptr || *url == '\0') {
        return;
    }
    redirect_url_ = url;
    AppendTag(path, "#EXT-TAVO-HTTPREDIRECTURL:", url);
}

int CM3U8Parser::Save(const char*) {
    return 0;
}

void CM3U8Parser::UpdateSegment(int, int64_t, int64_t, int64_t, int64_t) {}

int CM3U8Parser::Localize(const char* output_path, const char* base_path) {
    // Opens the file last given to Parse again with its own reader, leaving the parser's reader
    // untouched.
    const int in = os_open(path_.c_str(), O_RDONLY);
    if (in < 0) {
        return 0;
    }
    PlaylistLineReader reader;
    char line[kPlaylistLineBufferSize];
    if (read_playlist_line(&reader, in, line, sizeof line) <= 0 ||
        std::strcmp(line, kM3U8FirstLine) != 0) {
        close(in);
        return 0;
    }
    FILE* out = os_fopen(output_path, "w");
    if (out == nullptr) {
        close(in);
        return 0;
    }
    std::string prefix;
    if (base_path != nullptr) {
        const std::string_view base(base_path);
        // The prefix is the base path's folder with its slash: "/cache/a/list.m3u8" gives
        // "/cache/a/". A base without a slash gives no prefix.
        const size_t slash = base.rfind('/');
        prefix = slash == std::string_view::npos ? std::string()
                                                 : std::string(base.substr(0, slash + 1));
    }
    std::fprintf(out, "%s\r\n", kM3U8FirstLine);
    int number = 0;
    while (read_playlist_line(&reader, in, line, sizeof line) > 0) {
        if (const char* value = playlist_tag_value(line, kExtInf)) {
            // EXTINF is rewritten as whole seconds, with the title dropped.
            std::fprintf(out, "#EXTINF:%d,\r\n", ParsePlaylistInt(value));
        } else if (playlist_tag_value(line, kEndList) != nullptr) {
            // Before ENDLIST one more 1-second entry is written under the next number, so three
            // segments give 0.ts, 1.ts and 2.ts, then 3.ts. Lines after ENDLIST are not copied.
            std::fprintf(out, "#EXTINF:%d,\r\n%s%d.ts\r\n%s\r\n", 1, prefix.c_str(), number, line);
            break;
        } else if (line[0] != '#') {
            // Every URI line, variants included, is renamed in order from 0.
            std::fprintf(out, "%s%d.ts\r\n", prefix.c_str(), number++);
        } else {
            std::fprintf(out, "%s\r\n", line);
        }
    }
    // A write that failed (a full disk) leaves its mark on the stream; the last ones show
    // when it is closed.
    const bool written = std::ferror(out) == 0;
    const bool closed = std::fclose(out) == 0;
    close(in);
    return written && closed ? 1 : 0;
}
