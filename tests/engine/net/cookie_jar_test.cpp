#include "engine/net/cookie_jar.h"

#include <gtest/gtest.h>

namespace {

using Contents = std::vector<std::string>;

TEST(CookieJar, SendsCookiesBackOnlyWhereTheyBelong) {
    CookieJar jar;
    jar.Add("session=abc; Path=/; HttpOnly", "media.example.com");
    jar.Add("wide=1; domain=.example.com", "media.example.com");
    jar.Add("Exact=2; Domain=media.example.com; Path=/", "media.example.com");
    // A domain that does not cover the host that set it is refused outright.
    jar.Add("foreign=3; domain=other.test", "media.example.com");
    jar.Add("suffix=4; domain=ample.com", "media.example.com");

    EXPECT_EQ(jar.ContentsFor("media.example.com"), (Contents{"session=abc", "wide=1", "Exact=2"}));
    // A cookie without a domain goes back to its own host only.
    EXPECT_EQ(jar.ContentsFor("cdn.example.com"), (Contents{"wide=1"}));
    EXPECT_EQ(jar.ContentsFor("example.com"), (Contents{"wide=1"}));
    // A substring is not a domain match.
    EXPECT_EQ(jar.ContentsFor("badexample.com"), Contents{});
    EXPECT_EQ(jar.ContentsFor("example.com.evil.test"), Contents{});
    EXPECT_EQ(jar.size(), 3u);
}

TEST(CookieJar, ANewCookieReplacesTheOneWithTheSameNameAndDomain) {
    CookieJar jar;
    jar.Add("a=1; domain=example.com", "example.com");
    jar.Add("b=1", "example.com");
    jar.Add("a=2; domain=example.com", "www.example.com");
    jar.Add("b=2", "example.com");
    jar.Add("b=3", "www.example.com");  // same name, another host: a cookie of its own
    EXPECT_EQ(jar.ContentsFor("example.com"), (Contents{"a=2", "b=2"}));
    EXPECT_EQ(jar.ContentsFor("www.example.com"), (Contents{"a=2", "b=3"}));
}

TEST(CookieJar, HoldsABoundedNumberOfCookies) {
    CookieJar jar;
    for (size_t i = 0; i < CookieJar::kMaxCookies + 10; ++i) {
        jar.Add("c" + std::to_string(i) + "=v", "h");
    }
    const Contents sent = jar.ContentsFor("h");
    ASSERT_EQ(sent.size(), CookieJar::kMaxCookies);
    EXPECT_EQ(sent.front(), "c10=v");  // the oldest made room
    EXPECT_EQ(sent.back(), "c" + std::to_string(CookieJar::kMaxCookies + 9) + "=v");
}

TEST(CookieJar, DomainAttribute) {
    EXPECT_EQ(CookieDomain("a=b; Path=/;  domain=.x.org; Secure"), "x.org");
    EXPECT_EQ(CookieDomain("a=b;DOMAIN=y.org"), "y.org");
    EXPECT_EQ(CookieDomain("a=b; Path=/domain=z"), std::nullopt);
    EXPECT_EQ(CookieDomain("domain=first; Path=/"),
              std::nullopt);  // the cookie's own name is no attribute
}

}  // namespace
