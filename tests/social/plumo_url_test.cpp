/*
 * Tests serializeURL and getParamValueFromUrl on tables of cases. serializeURL joins parameters
 * with "?" or "&", depending on whether the base already has a query. It percent-encodes values
 * but not names, and leaves image and data parameters out. getParamValueFromUrl matches a name
 * only where a parameter starts, reads the first match, and percent-decodes the value but leaves
 * "+" as it is. A broken escape makes it return nullopt.
 */
#include "social/plumo_url.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

TEST(SerializeUrl, PicksTheSeparatorEncodesValuesAndLeavesFilesOut) {
    struct Case {
        std::string base;
        PlumoParams params;
        std::string expected;
    };
    // Each UTF-8 byte of a value is escaped on its own, so "你好" becomes six escapes. Tilde,
    // hyphen, underscore and dot pass through unchanged, and a space becomes %20.
    const Case cases[] = {
        {"https://s/2/a.json", {{"uid", std::string("7")}}, "https://s/2/a.json?uid=7"},
        {"https://s/2/a.json?x=1", {{"uid", std::string("7")}}, "https://s/2/a.json?x=1&uid=7"},
        {"https://s/a", {{"a", std::string("1")}, {"b", std::string("2")}}, "https://s/a?a=1&b=2"},
        // Every character with a meaning in an address is escaped; names are left alone.
        {"https://s/a",
         {{"s t", std::string("!*'();:@&=+$,/?%#[] ~-_.")}},
         "https://s/a?s t=%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%20~-_."},
        {"https://s/a", {{"status", std::string("你好")}}, "https://s/a?status=%E4%BD%A0%E5%A5%BD"},
        {"https://s/a",
         {{"pic", PlumoImage{"PNG"}}, {"raw", PlumoData{"x"}}, {"t", std::string("1")}},
         "https://s/a?t=1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serializeURL(c.base, c.params, "GET"), c.expected) << c.base;
    }
}

TEST(GetParamValueFromUrl, ReadsOnlyTheFirstOccurrenceAtAParameterStart) {
    struct Case {
        std::string url;
        std::string name;
        std::optional<std::string> expected;
    };
    // "xcode" does not match "code". A name given as "code=" still matches, a fragment counts as a
    // place where parameters start, and an empty value is returned as "" rather than absent.
    const Case cases[] = {
        {"http://h/cb?xcode=1&code=2", "code", std::nullopt},
        {"http://h/cb?state=1&code=2", "code", "2"},
        {"http://h/cb?code=2&code=3", "code=", "2"},
        {"code=5", "code", "5"},
        {"http://h/cb#access_token=a%20b&uid=9", "access_token", "a b"},
        {"http://h/cb?error_code=21330&error_description=user%20denied", "error_description",
         "user denied"},
        {"http://h/cb?code=", "code", ""},
        {"http://h/cb?uid=9", "code", std::nullopt},
        {"http://h/cb?code=%E4%BD%A0", "code", "你"},
        {"http://h/cb?code=a+b", "code", "a+b"},
        // A broken escape reads as absent rather than as something else.
        {"http://h/cb?code=%zz", "code", std::nullopt},
        {"http://h/cb?code=%4", "code", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getParamValueFromUrl(c.url, c.name), c.expected) << c.url << " " << c.name;
    }
}

}  // namespace
}  // namespace vexa
