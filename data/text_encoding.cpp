#include "data/text_encoding.h"

#include <iconv.h>

#include <cstdint>

namespace vexa {

namespace {

// The length of the well-formed UTF-8 sequence at `i` (Unicode's table of well-formed byte
// sequences: no overlong forms, no surrogates, nothing above U+10FFFF), or 0 when there is
// none; then `bad` is the length of the maximal subpart there, which one replacement
// character stands for.
size_t sequenceAt(std::string_view bytes, size_t i, size_t& bad) {
    const auto c = static_cast<uint8_t>(bytes[i]);
    if (c < 0x80) {
        return 1;
    }
    size_t length = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        bad = 1;
        return 0;
    }
    size_t k = 1;
    for (; k < length && i + k < bytes.size(); ++k) {
        const auto next = static_cast<uint8_t>(bytes[i + k]);
        if (next < low || next > high) {
            break;
        }
        low = 0x80;
        high = 0xBF;
    }
    if (k == length) {
        return length;
    }
    bad = k;
    return 0;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    size_t bad = 0;
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = sequenceAt(bytes, i, bad);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string replacingInvalidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t bad = 0;
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = sequenceAt(bytes, i, bad);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            i += bad;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::optional<std::string> gb18030ToUtf8(std::string_view bytes) {
    iconv_t converter = iconv_open("UTF-8", "GB18030");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string out;
    // A one-byte character stays one byte, a two-byte one becomes three, a four-byte one at
    // most four: twice the input is always enough.
    out.resize(bytes.size() * 2 + 4);
    char* in_ptr = const_cast<char*>(bytes.data());
    size_t in_left = bytes.size();
    char* out_ptr = out.data();
    size_t out_left = out.size();
    const size_t rc = iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left);
    iconv_close(converter);
    if (rc == static_cast<size_t>(-1)) {
        return std::nullopt;
    }
    out.resize(out.size() - out_left);
    return out;
}

}  // namespace vexa
