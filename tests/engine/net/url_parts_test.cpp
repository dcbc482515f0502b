#include "engine/net/url_parts.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* url;
    const char* scheme;  // null: absent
    const char* user;
    const char* password;
    const char* host;
    int port;
    const char* path;
};

std::string Show(const std::optional<std::string>& part) {
    return part ? "'" + *part + "'" : "null";
}
std::string Show(const char* part) {
    return part ? "'" + std::string(part) + "'" : "null";
}

TEST(UrlParts, SplitsEveryPart) {
    const SplitCase cases[] = {
        {"http://example.com/a/b?c=d", "http", nullptr, nullptr, "example.com", 0, "/a/b?c=d"},
        {"https://example.com:8443", "https", nullptr, nullptr, "example.com", 8443, nullptr},
        {"http://u:p%40ss@host:81/x", "http", "u", "p@ss", "host", 81, "/x"},
        {"http://onlyuser@host/x", "http", "onlyuser", nullptr, "host", 0, "/x"},
        // "@" after the first "/" belongs to the path.
        {"http://host/a@b", "http", nullptr, nullptr, "host", 0, "/a@b"},
        {"http://[::1]:8080/v", "http", nullptr, nullptr, "[::1]", 8080, "/v"},
        {"http://[fe80::1]/v", "http", nullptr, nullptr, "[fe80::1]", 0, "/v"},
        // Spaces turn into "+" before anything else.
        {"http://h/a b c.ts", "http", nullptr, nullptr, "h", 0, "/a+b+c.ts"},
        // ":/" not followed by another "/": parsing goes on right after ":".
        {"file:/etc/hosts", "file", nullptr, nullptr, nullptr, 0, "/etc/hosts"},
        // A scheme needs only letters, digits, "+", "-" and "."; otherwise there is none.
        {"svn+ssh://h/r", "svn+ssh", nullptr, nullptr, "h", 0, "/r"},
        {"a_b://h/r", nullptr, nullptr, nullptr, "a_b", 0, "//h/r"},
        {"/relative/only", nullptr, nullptr, nullptr, nullptr, 0, "/relative/only"},
        {"http://host:notaport/x", "http", nullptr, nullptr, "host", -1, "/x"},
        {"http://host:99999999999/x", "http", nullptr, nullptr, "host", -1, "/x"},
        {"http:///path", "http", nullptr, nullptr, nullptr, 0, "/path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const UrlParts parts = SplitUrl(c.url);
        EXPECT_EQ(Show(parts.scheme), Show(c.scheme));
        EXPECT_EQ(Show(parts.user), Show(c.user));
        EXPECT_EQ(Show(parts.password), Show(c.password));
        EXPECT_EQ(Show(parts.host), Show(c.host));
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(Show(parts.path), Show(c.path));
    }
}

TEST(UrlParts, PercentDecodingReplacesBytesOutsidePrintableAscii) {
    EXPECT_EQ(PercentDecode("a%20b%3a"), "a b:");
    EXPECT_EQ(PercentDecode("%0d%0aX"), "??X");  // no line breaks can reach a header
    EXPECT_EQ(PercentDecode("%e4%b8%ad"), "???");
    EXPECT_EQ(PercentDecode("100%"), "100%");
    EXPECT_EQ(PercentDecode("%zz%4"), "%zz%4");
}

TEST(UrlParts, HostForResolvingDropsIpv6Brackets) {
    EXPECT_EQ(HostForResolving("[::1]"), "::1");
    EXPECT_EQ(HostForResolving("example.com"), "example.com");
    EXPECT_EQ(HostForResolving("[broken"), "[broken");
}

}  // namespace
