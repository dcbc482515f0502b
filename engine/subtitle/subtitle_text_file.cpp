/*
 * Loads a subtitle file and splits it into UTF-8 lines. ReadSubtitleLines reads the whole regular
 * file, bounded by kMaxSubtitleFileBytes, and passes the bytes to SubtitleLinesFromBytes. That
 * function picks an encoding through TextAsUtf8 and then cuts lines with LineEnd. Every conversion
 * goes through ToUtf8, an iconv loop that either fails on the first bad sequence or replaces it,
 * depending on its strict flag.
 */
#include "engine/subtitle/subtitle_text_file.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "engine/base/os_file.h"

namespace {

constexpr size_t kChunkBytes = 2048;
// Tried in this order only when the bytes are not valid UTF-8. ISO-8859-1 gives a character for
// every byte value.
constexpr const char* kLegacyCharsets[] = {"GB18030", "ISO-8859-1"};
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Converts `input` to UTF-8. Strict: any invalid sequence fails the conversion. Otherwise an
// invalid sequence becomes U+FFFD and `unit` bytes are skipped, and a sequence cut short by
// the end of the input is dropped.
std::optional<std::string> ToUtf8(std::string_view input, const char* charset, bool strict,
                                  size_t unit) {
    iconv_t converter = iconv_open("UTF-8", charset);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(input.size() + input.size() / 2);
    char buffer[4096];
    // iconv's interface takes a non-const input pointer but never writes through it.
    char* in = const_cast<char*>(input.data());
    size_t in_left = input.size();
    bool failed = false;
    while (in_left > 0) {
        char* cursor = buffer;
        size_t out_left = sizeof buffer;
        const size_t result = iconv(converter, &in, &in_left, &cursor, &out_left);
        out.append(buffer, static_cast<size_t>(cursor - buffer));
        // A full output buffer (E2BIG) is not an error. The converted part was already appended,
        // so the loop calls iconv again from the same input position.
        if (result != static_cast<size_t>(-1) || errno == E2BIG) {
            continue;
        }
        if (strict) {
            failed = true;
            break;
        }
        // EINVAL marks a sequence cut short at the end of the input, which is dropped. Any other
        // error is taken as an invalid sequence: it becomes one U+FFFD and one unit is skipped, so
        // for UTF-16 a bad pair of bytes costs one replacement.
        if (errno == EINVAL) {
            break;
        }
        out += kReplacement;
        const size_t skip = std::min(unit, in_left);
        in += skip;
        in_left -= skip;
    }
    iconv_close(converter);
    if (failed) {
        return std::nullopt;
    }
    return out;
}

bool ValidUtf8(std::string_view text) {
    // A strict UTF-8 to UTF-8 conversion serves as the validity check; the converted text is
    // thrown away.
    return ToUtf8(text, "UTF-8", true, 1).has_value();
}

std::string TextAsUtf8(std::string_view bytes) {
    // A byte-order mark settles the encoding and is stripped before conversion. These calls are
    // not strict, so bad sequences become U+FFFD instead of falling through to the legacy
    // charsets.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        return *ToUtf8(bytes.substr(3), "UTF-8", false, 1);
    }
    if (bytes.starts_with("\xFF\xFE")) {
        return *ToUtf8(bytes.substr(2), "UTF-16LE", false, 2);
    }
    if (bytes.starts_with("\xFE\xFF")) {
        return *ToUtf8(bytes.substr(2), "UTF-16BE", false, 2);
    }
    if (ValidUtf8(bytes)) {
        return std::string(bytes);
    }
    for (const char* charset : kLegacyCharsets) {
        if (auto text = ToUtf8(bytes, charset, true, 1)) {
            return *std::move(text);
        }
    }
    return *ToUtf8(bytes, "ISO-8859-1", false, 1);
}

// A line ends at the first line feed; text with bare carriage returns (no line feed in
// the chunk ahead) ends its lines at those.
size_t LineEnd(std::string_view text, size_t start) {
    // Only the next 2048 bytes are searched for a line feed. Any LF there means LF ends the line,
    // and a CR before it is trimmed later. With no LF in the chunk, "a\rb\rc" splits at each CR
    // into a, b and c.
    const std::string_view chunk = text.substr(start, kChunkBytes);
    if (chunk.find('\n') == std::string_view::npos) {
        const size_t cr = chunk.find('\r');
        if (cr != std::string_view::npos) {
            return start + cr;
        }
    }
    const size_t lf = text.find('\n', start);
    return lf == std::string_view::npos ? text.size() : lf;
}

}  // namespace

std::vector<std::string> SubtitleLinesFromBytes(std::string_view bytes) {
    std::vector<std::string> lines;
    // Two bytes or fewer give no lines, so a file holding nothing but a UTF-16 byte-order mark
    // shows nothing.
    if (bytes.size() <= 2) {
        return lines;
    }
    const std::string text = TextAsUtf8(bytes);
    const std::string_view view(text);
    size_t start = 0;
    while (start < view.size()) {
        const size_t end = LineEnd(view, start);
        // end may lie past the cap. The line keeps only its first kMaxSubtitleLineBytes bytes, and
        // start still moves on from end, so the cut tail is dropped rather than read as a new
        // line.
        std::string_view line = view.substr(start, std::min(end - start, kMaxSubtitleLineBytes));
        // Removes the CR of a CRLF line end, along with any CRs just before it.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        // Steps past the LF or CR that ended the line. When end is the text size the loop stops,
        // so text that ends in a line break gives no empty last line.
        start = end + 1;
    }
    return lines;
}

SubtitleReadStatus ReadSubtitleLines(const std::string& path, std::vector<std::string>* lines) {
    lines->clear();
    const int fd = os_open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return SubtitleReadStatus::kUnreadable;
    }
    struct stat info {};
    // Only regular files are read, since st_size sizes the buffer up front.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return SubtitleReadStatus::kUnreadable;
    }
    if (static_cast<uint64_t>(info.st_size) > kMaxSubtitleFileBytes) {
        close(fd);
        return SubtitleReadStatus::kTooLarge;
    }
    // A file that grows during the read is read only up to the size fstat reported.
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            close(fd);
            return SubtitleReadStatus::kUnreadable;
        }
        if (got == 0) {
            break;  // the file shrank meanwhile
        }
        done += static_cast<size_t>(got);
    }
    close(fd);
    bytes.resize(done);
    // Checked again after the read, so a file that shrank to 2 bytes or fewer counts as holding no
    // text.
    if (bytes.size() <= 2) {
        return SubtitleReadStatus::kNoText;
    }
    *lines = SubtitleLinesFromBytes(bytes);
    return SubtitleReadStatus::kOk;
}
