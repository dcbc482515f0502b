/*
 * Keeps the cookies set during one open and picks the ones to send to a host. Add splits a
 * Set-Cookie value into its name=value content and an optional domain attribute. It drops the
 * cookie when that domain does not cover the sending host, replaces an earlier cookie of the same
 * identity, and appends it at the end, so the list stays in arrival order. ContentsFor walks that
 * list. It sends a domain cookie to any host inside its domain and a host-only cookie only back to
 * its origin host, comparing without case.
 */
#include "engine/net/cookie_jar.h"

#include <algorithm>

#include "engine/net/ascii_text.h"

// A suffix match on a label boundary: "a.example.com" matches "example.com" because the byte
// before the suffix is '.', while "badexample.com" does not. An empty domain never matches, so Add
// refuses a cookie whose domain attribute is empty.
bool DomainMatches(std::string_view host, std::string_view domain) {
    if (domain.empty()) {
        return false;
    }
    if (EqualsIgnoringCase(host, domain)) {
        return true;
    }
    return host.size() > domain.size() && host[host.size() - domain.size() - 1] == '.' &&
           EqualsIgnoringCase(host.substr(host.size() - domain.size()), domain);
}

std::optional<std::string> CookieDomain(std::string_view set_cookie) {
    // Attributes follow the cookie's own "name=value", which is never one of them.
    const size_t first = set_cookie.find(';');
    std::string_view rest =
        first == std::string_view::npos ? std::string_view() : set_cookie.substr(first + 1);
    // Splits the rest on ';' and trims only leading spaces. The first domain attribute found is
    // returned with one leading '.' removed, so ".example.com" and "example.com" give the same
    // key.
    while (!rest.empty()) {
        const size_t end = std::min(rest.find(';'), rest.size());
        std::string_view attribute = rest.substr(0, end);
        rest.remove_prefix(end == rest.size() ? end : end + 1);
        while (!attribute.empty() && attribute.front() == ' ') {
            attribute.remove_prefix(1);
        }
        constexpr std::string_view kPrefix = "domain=";
        if (attribute.size() >= kPrefix.size() &&
            EqualsIgnoringCase(attribute.substr(0, kPrefix.size()), kPrefix)) {
            std::string_view domain = attribute.substr(kPrefix.size());
            if (!domain.empty() && domain.front() == '.') {
                domain.remove_prefix(1);
            }
            return std::string(domain);
        }
    }
    return std::nullopt;
}

void CookieJar::Add(std::string_view set_cookie, std::string_view origin_host) {
    Cookie cookie;
    cookie.content = std::string(set_cookie.substr(0, set_cookie.find(';')));
    cookie.name = cookie.content.substr(0, cookie.content.find('='));
    cookie.domain = CookieDomain(set_cookie);
    cookie.origin_host = std::string(origin_host);
    if (cookie.domain && !DomainMatches(origin_host, *cookie.domain)) {
        return;
    }
    // The same identity means the same name and domain. For host-only cookies (no domain) the
    // origin host must also match, so two hosts can each hold a host-only cookie of one name.
    // Erasing before appending moves a refreshed cookie to the end.
    const auto same = std::find_if(cookies_.begin(), cookies_.end(), [&cookie](const Cookie& c) {
        return c.name == cookie.name && c.domain == cookie.domain &&
               (cookie.domain || EqualsIgnoringCase(c.origin_host, cookie.origin_host));
    });
    if (same != cookies_.end()) {
        cookies_.erase(same);
    }
    // Reached only after any duplicate was erased, so at most the single oldest cookie is dropped
    // and the size never exceeds kMaxCookies.
    if (cookies_.size() == kMaxCookies) {
        cookies_.erase(cookies_.begin());
    }
    cookies_.push_back(std::move(cookie));
}

std::vector<std::string> CookieJar::ContentsFor(std::string_view host) const {
    std::vector<std::string> out;
    for (const Cookie& cookie : cookies_) {
        const bool goes = cookie.domain ? DomainMatches(host, *cookie.domain)
                                        : EqualsIgnoringCase(host, cookie.origin_host);
        if (goes) {
            out.push_back(cookie.content);
        }
    }
    return out;
}
