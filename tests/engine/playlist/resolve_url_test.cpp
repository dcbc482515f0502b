/*
 * Table tests for ResolveUrl(holder, base, reference), which joins the reference onto the base,
 * stores the result in holder and returns its text. When the reference is null it returns nullptr
 * and empties holder.
 */
#include "engine/playlist/resolve_url.h"

#include <gtest/gtest.h>

namespace {

struct ResolveCase {
    const char* base;
    const char* reference;
    const char* expected;
};

class ResolveUrlCases : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveUrlCases, Resolves) {
    const ResolveCase& c = GetParam();
    // holder starts non-empty, so the expected result also shows that earlier text is replaced,
    // not appended to.
    std::string holder = "previous text";
    const char* result = ResolveUrl(holder, c.base, c.reference);
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, c.expected);
}

// A null base returns the reference unchanged, and an absolute or scheme-relative reference
// replaces the base's host. Bases that are local paths resolve like paths, but relative ones keep
// their dot segments: "a/../list.m3u8" with "../../s.ts" gives "a/../../../s.ts".
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveUrlCases,
    ::testing::Values(
        ResolveCase{nullptr, "seg0.ts", "seg0.ts"},
        ResolveCase{"http://h:8080/a/b/list.m3u8", "seg0.ts", "http://h:8080/a/b/seg0.ts"},
        ResolveCase{"http://h/a/b/list.m3u8", "../seg0.ts", "http://h/a/seg0.ts"},
        ResolveCase{"http://h/a/b/list.m3u8", "../../seg0.ts", "http://h/seg0.ts"},
        ResolveCase{"http://h/a/b/list.m3u8?x=1", "/root/s.ts", "http://h/root/s.ts"},
        ResolveCase{"http://h", "/s.ts", "http://h/s.ts"},
        ResolveCase{"http://h/a/list.m3u8", "http://other/s.ts", "http://other/s.ts"},
        // RFC 3986: ".." stops at the root and never reaches the host, the
        // base's query is no part of its path, and dot segments go everywhere.
        ResolveCase{"http://h/a/list.m3u8", "../../../evil:99/s.ts", "http://h/evil:99/s.ts"},
        ResolveCase{"http://h/a/list.m3u8", "../../@other/s.ts", "http://h/@other/s.ts"},
        ResolveCase{"http://h/a/b/list.m3u8?next=/x/y", "s.ts", "http://h/a/b/s.ts"},
        ResolveCase{"http://h/a/b/list.m3u8", "./c/../s.ts?k=1#t", "http://h/a/b/s.ts?k=1#t"},
        ResolveCase{"http://h/a/b/list.m3u8", "/x/../../s.ts", "http://h/s.ts"},
        ResolveCase{"http://h/a/b/list.m3u8", "..", "http://h/a/"},
        ResolveCase{"https://h:8443/a/list.m3u8", "//cdn/s.ts", "https://cdn/s.ts"},
        ResolveCase{"http://h/a/list.m3u8?t=1", "?t=2", "http://h/a/list.m3u8?t=2"},
        ResolveCase{"http://h?q", "s.ts", "http://h/s.ts"},
        ResolveCase{"/local/dir/list.m3u8", "/abs/s.ts", "/abs/s.ts"},
        ResolveCase{"/local/dir/list.m3u8", "s.ts", "/local/dir/s.ts"},
        ResolveCase{"list.m3u8", "s.ts", "s.ts"}, ResolveCase{"list.m3u8", "../s.ts", "../s.ts"},
        ResolveCase{"../up/list.m3u8", "../../s.ts", "../../s.ts"},
        ResolveCase{"a/../list.m3u8", "../../s.ts", "a/../../../s.ts"}));

// A null reference returns nullptr and leaves holder empty instead of holding stale text.
TEST(ResolveUrl, NullReferenceEmptiesTheHolder) {
    std::string holder = "old";
    EXPECT_EQ(ResolveUrl(holder, "http://h/a", nullptr), nullptr);
    EXPECT_TRUE(holder.empty());
}

}  // namespace
