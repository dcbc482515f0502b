// Splitting an address into the parts a request needs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct UrlParts {
    std::optional<std::string> scheme;
    std::optional<std::string> user;      // percent-decoded
    std::optional<std::string> password;  // percent-decoded
    std::optional<std::string> host;      // as written; an IPv6 literal keeps its brackets
    int port = 0;                         // 0 when the address names none
    std::optional<std::string> path;      // from the first "/" on, query included
};

// Every space is taken as "+" first, so an address with spaces in its path still makes a
// valid request line.
UrlParts SplitUrl(std::string_view url);

// "%XX" becomes its byte; a byte outside printable ASCII becomes "?".
std::string PercentDecode(std::string_view text);

// The host without the brackets of an IPv6 literal, as name resolution wants it.
std::string HostForResolving(std::string_view host);
