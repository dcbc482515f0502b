// Cookies the server set during one open (its redirects and authentication retries
// included), sent back with the following requests.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CookieJar {
public:
    // A server can send any number of Set-Cookie headers over a chain of redirects; beyond
    // this many the oldest cookie makes room.
    static constexpr size_t kMaxCookies = 256;

    // `set_cookie` is the complete header value, attributes included; `origin_host` is the
    // host that sent it. A cookie whose domain does not cover its origin is refused.
    void Add(std::string_view set_cookie, std::string_view origin_host);

    // The "name=value" texts to send to `host`, in the order the cookies arrived.
    std::vector<std::string> ContentsFor(std::string_view host) const;

    size_t size() const { return cookies_.size(); }

private:
    struct Cookie {
        std::string content;                // up to the first ";"
        std::string name;                   // before the first "=" of the content
        std::optional<std::string> domain;  // from a "domain=" attribute, without a leading "."
        std::string origin_host;            // where a cookie without a domain may go back to
    };

    std::vector<Cookie> cookies_;
};

// The value of a "domain=" attribute, if the cookie has one.
std::optional<std::string> CookieDomain(std::string_view set_cookie);

// True when `host` is the domain itself or a host inside it.
bool DomainMatches(std::string_view host, std::string_view domain);
