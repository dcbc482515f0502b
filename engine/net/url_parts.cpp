#include "engine/net/url_parts.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "engine/net/ascii_text.h"

namespace {

bool IsSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

// A port that is not a plain decimal number in range becomes -1, which no connect accepts.
int ParsePort(std::string_view text) {
    // "host:" with nothing after the colon counts as no port.
    if (text.empty()) {
        return 0;
    }
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
        // Checking after every digit keeps the value at most INT_MAX before the next multiply, so
        // the long long never overflows.
        if (value > INT_MAX) {
            return -1;
        }
    }
    return static_cast<int>(value);
}

}  // namespace

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        // "%" needs two hex digits after it; "%4" at the end or "%zz" stays as a literal "%".
        if (byte == '%' && i + 2 < text.size()) {
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                byte = static_cast<unsigned char>(high * 16 + low);
                i += 2;
            }
        }
        // Decoded bytes are filtered too, so "%0A" becomes "?".
        out.push_back(byte < 32 || byte >= 128 ? '?' : static_cast<char>(byte));
    }
    return out;
}

std::string HostForResolving(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        return std::string(host.substr(1, host.size() - 2));
    }
    return std::string(host);
}

UrlParts SplitUrl(std::string_view url) {
    std::string text(url);
    std::replace(text.begin(), text.end(), ' ', '+');

    UrlParts parts;
    std::string_view rest(text);
    // A scheme needs ":/"; "host:8080/x" has none and is read as an authority.
    const size_t scheme_end = rest.find(":/");
    if (scheme_end != std::string_view::npos && scheme_end > 0 &&
        std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(scheme_end),
                    IsSchemeChar)) {
        parts.scheme = std::string(rest.substr(0, scheme_end));
        const bool double_slash = scheme_end + 2 < rest.size() && rest[scheme_end + 2] == '/';
        rest.remove_prefix(double_slash ? scheme_end + 3 : scheme_end + 1);
    }

    const size_t slash = rest.find('/');
    const size_t at = rest.find('@');
    // An "@" after the first slash belongs to the path, as in "/a@b".
    if (at != std::string_view::npos && (slash == std::string_view::npos || at < slash)) {
        const std::string_view userinfo = rest.substr(0, at);
        const size_t colon = userinfo.find(':');
        parts.user = PercentDecode(userinfo.substr(0, colon));
        if (colon != std::string_view::npos) {
            parts.password = PercentDecode(userinfo.substr(colon + 1));
        }
        rest.remove_prefix(at + 1);
    }

    // Text that starts with "/" has no authority, so the host stays unset.
    if (rest.empty() || rest.front() != '/') {
        const size_t host_end = std::min(rest.find('/'), rest.size());
        std::string_view authority = rest.substr(0, host_end);
        size_t search_from = 0;
        if (!authority.empty() && authority.front() == '[') {
            const size_t bracket = authority.find(']');
            // With no closing bracket, the colon search starts past the end, and the whole
            // authority becomes the host.
            search_from = bracket == std::string_view::npos ? authority.size() : bracket;
        }
        const size_t colon = authority.find(':', search_from);
        if (colon != std::string_view::npos) {
            parts.port = ParsePort(authority.substr(colon + 1));
            authority = authority.substr(0, colon);
        }
        parts.host = std::string(authority);
        rest.remove_prefix(host_end);
    }
    if (!rest.empty()) {
        parts.path = std::string(rest);
    }
    return parts;
}
