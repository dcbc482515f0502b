/*
 * Registers an expat unknown-encoding handler that accepts the names GB2312, GBK and GB18030 in
 * any letter case. Bytes below 0x80 are described as themselves. Every lead byte from 0x81 to 0xFE
 * begins a two-byte sequence, converted one at a time by an iconv GB18030-to-UTF-32LE converter.
 * The converter travels in the encoding's data pointer, and expat closes it through the release
 * callback.
 */
#include "data/xml_chinese_encoding.h"

#include <iconv.h>

#include <cstdint>
#include <string_view>

namespace vexa {

namespace {

// Uppercases only a's ASCII letters, so b must already be in uppercase: "gbk" matches "GBK", but
// "GBK" against "gbk" does not.
bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
        if (x != b[i]) {
            return false;
        }
    }
    return true;
}

// One two-byte character to its code point, through the converter the encoding owns.
int XMLCALL ConvertTwoBytes(void* data, const char* s) {
    auto converter = static_cast<iconv_t>(data);
    char in[2] = {s[0], s[1]};
    char* in_ptr = in;
    size_t in_left = sizeof in;
    unsigned char out[4] = {};
    char* out_ptr = reinterpret_cast<char*>(out);
    size_t out_left = sizeof out;
    // Any result other than exactly one four-byte code point is rejected. The converter's shift
    // state is then reset, so the next sequence starts clean.
    if (iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1) ||
        out_left != 0) {
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    const uint32_t code =
        out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
    // A code point above 0xFFFF is treated like a failed conversion and returns -1.
    return code <= 0xFFFF ? static_cast<int>(code) : -1;
}

void XMLCALL ReleaseConverter(void* data) {
    iconv_close(static_cast<iconv_t>(data));
}

int XMLCALL DescribeEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    const std::string_view declared(name);
    if (!SameLetters(declared, "GB2312") && !SameLetters(declared, "GBK") &&
        !SameLetters(declared, "GB18030")) {
        return XML_STATUS_ERROR;
    }
    iconv_t converter = iconv_open("UTF-32LE", "GB18030");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return XML_STATUS_ERROR;
    }
    for (int b = 0; b < 0x80; ++b) {
        info->map[b] = b;
    }
    // 0x80 and 0xFF are described as invalid lead bytes (-1). In expat's map, -2 means a two-byte
    // sequence.
    info->map[0x80] = -1;
    for (int b = 0x81; b <= 0xFE; ++b) {
        info->map[b] = -2;  // GB18030's four-byte forms cannot be told from the first byte
    }
    info->map[0xFF] = -1;
    // Ownership of the converter passes to expat, which calls ReleaseConverter when it is done
    // with the encoding.
    info->data = converter;
    info->convert = &ConvertTwoBytes;
    info->release = &ReleaseConverter;
    return XML_STATUS_OK;
}

}  // namespace

void enableChineseEncodings(XML_Parser parser) {
    XML_SetUnknownEncodingHandler(parser, &DescribeEncoding, nullptr);
}

}  // namespace vexa
