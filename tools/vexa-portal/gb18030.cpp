/*
 * Converts text between encodings with a single iconv call into a buffer four times the input
 * size, then trims the buffer to the bytes written. A failure to open the converter or to convert
 * yields none.
 */
#include "tools/vexa-portal/gb18030.h"

#include <iconv.h>

namespace vexa::portal {

std::optional<std::string> ConvertEncoding(const std::string& text, const char* from,
                                           const char* to) {
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    // Four bytes a character are enough for UTF-8 and GB18030 alike.
    std::string out(text.size() * 4, '\0');
    // Copied because iconv takes a non-const input pointer and advances it.
    std::string in = text;
    char* in_pointer = in.data();
    size_t in_left = in.size();
    char* out_pointer = out.data();
    size_t out_left = out.size();
    const size_t rc = iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left);
    iconv_close(converter);
    if (rc == static_cast<size_t>(-1)) {
        return std::nullopt;
    }
    // out_left is the unused room. For example, 10 input bytes give a 40-byte buffer, and 28 left
    // over means 12 bytes written.
    out.resize(out.size() - out_left);
    return out;
}

}  // namespace vexa::portal
