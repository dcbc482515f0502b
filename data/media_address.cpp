#include "data/media_address.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/services/app_data_folder.h"

namespace vexa {
namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The scheme of an address as RFC 3986 spells one: a letter, then letters, digits, "+", "-"
// or ".", up to the first ":"; none when the text does not begin so.
std::optional<std::string_view> schemeOf(std::string_view address) {
    if (address.empty() || !isAsciiLetter(address.front())) {
        return std::nullopt;
    }
    for (size_t i = 1; i < address.size(); ++i) {
        const char c = address[i];
        if (c == ':') {
            return address.substr(0, i);
        }
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(),
                      [](char a, char b) { return asciiLower(a) == b; });
}

bool hasControlByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < ' ' || byte == 127;
    });
}

// The host of an authority ("user@host:port"): an IPv6 literal in brackets, or up to ":".
std::string_view hostOf(std::string_view authority) {
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        return close == std::string_view::npos ? std::string_view()
                                               : authority.substr(0, close + 1);
    }
    return authority.substr(0, authority.find(':'));
}

// The path with ".." and symbolic links resolved, without a trailing separator.
std::optional<std::filesystem::path> resolved(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path result = std::filesystem::weakly_canonical(path, ec);
    if (ec || result.empty()) {
        return std::nullopt;
    }
    if (!result.has_filename()) {
        result = result.parent_path();
    }
    return result;
}

// Whether `path`, once resolved, lies inside the app's data folder (the folder itself is no
// file in it).
bool isInOwnFolder(const std::filesystem::path& path) {
    const std::optional<std::filesystem::path> folder = resolved(appDataFolder());
    const std::optional<std::filesystem::path> file = resolved(path);
    if (!folder || !file) {
        return false;
    }
    // Compared by whole components: "/data/vexa-old" is not inside "/data/vexa".
    auto inFile = file->begin();
    for (const std::filesystem::path& part : *folder) {
        if (inFile == file->end() || *inFile != part) {
            return false;
        }
        ++inFile;
    }
    return inFile != file->end();
}

}  // namespace

bool isWebAddress(std::string_view address) {
    const std::optional<std::string_view> scheme = schemeOf(address);
    if (!scheme || !(equalsIgnoringCase(*scheme, "http") || equalsIgnoringCase(*scheme, "https"))) {
        return false;
    }
    std::string_view rest = address.substr(scheme->size() + 1);
    if (!rest.starts_with("//") || hasControlByte(address) ||
        address.find(' ') != std::string_view::npos) {
        return false;
    }
    rest.remove_prefix(2);
    return !hostOf(rest.substr(0, rest.find_first_of("/?#"))).empty();
}

MediaSource mediaSourceOf(std::string_view address) {
    if (isWebAddress(address)) {
        return MediaSource::kWeb;
    }
    // A NUL would end the path early for whoever opens it, after the check saw all of it.
    if (address.empty() || schemeOf(address) || hasControlByte(address)) {
        return MediaSource::kRefused;
    }
    return isInOwnFolder(std::filesystem::path(address)) ? MediaSource::kOwnFile
                                                         : MediaSource::kRefused;
}

}  // namespace vexa
