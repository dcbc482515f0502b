/*
 * Percent-encodes and decodes text, builds request addresses from text parameters, and reads
 * single parameters back from redirect addresses. Decoding rejects malformed escapes instead of
 * guessing, so a bad redirect value reads as absent.
 */
#include "social/plumo_url.h"

#include <iostream>

#include "engine/net/ascii_text.h"
#include "platform/log/log.h"

namespace vexa {

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

}  // namespace

std::string plumoPercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // Three bytes per input byte is the worst case, when every byte is escaped.
    encoded.reserve(text.size() * 3);
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Each byte is judged alone, so a multi-byte UTF-8 character is escaped byte by byte: a
        // space becomes "%20", the byte 0xE4 becomes "%E4".
        if (isUnreserved(byte)) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0x0F]);
        }
    }
    return encoded;
}

std::optional<std::string> plumoPercentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded.push_back(text[i]);
            continue;
        }
        // An escape needs two more characters: "%4" at the end, or a lone "%", gives none.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        int high = HexDigitValue(text[i + 1]);
        int low = HexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // "%2F" gives high 2 and low 15, so 47, the byte "/".
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return decoded;
}

std::string serializeURL(const std::string& baseUrl, const PlumoParams& params,
                         const std::string& httpMethod) {
    std::string query;
    // Parameters come out in the map's name order.
    for (const auto& [name, value] : params) {
        const auto* text = std::get_if<std::string>(&value);
        if (text == nullptr) {
            if (httpMethod == "GET") {
                log::warning("microblog", "can not use GET to upload a file");
            }
            // Pictures and raw data are skipped for every method; only with GET is a warning
            // logged.
            continue;
        }
        if (!query.empty()) {
            query += '&';
        }
        query += name;
        query += '=';
        query += plumoPercentEncode(*text);
    }
    const char* separator = baseUrl.find('?') == std::string::npos ? "?" : "&";
    return baseUrl + separator + query;
}

std::optional<std::string> getParamValueFromUrl(std::string_view url, std::string paramName) {
    // "code" becomes "code=", so a name cannot match a longer name that merely starts with it.
    if (paramName.empty() || paramName.back() != '=') {
        paramName += '=';
    }
    size_t start = url.find(paramName);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    if (start > 0) {
        char before = url[start - 1];
        // The match must begin a parameter; in "x#state=ab&code=1" the name "state" yields "ab".
        if (before != '#' && before != '&' && before != '?') {
            return std::nullopt;
        }
    }
    size_t valueStart = start + paramName.size();
    size_t valueEnd = url.find('&', valueStart);
    if (valueEnd == std::string_view::npos) {
        valueEnd = url.size();
    }
    // The value is decoded, so a bad escape in it makes the whole result none.
    return plumoPercentDecode(url.substr(valueStart, valueEnd - valueStart));
}

}  // namespace vexa
