// The share composer's prepared text and its length rule.
#include "app/share_text.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

TEST(ShareText, LengthCountsChineseAsOneAndEverythingElseAsHalf) {
    const struct {
        std::u16string text;
        int length;
    } cases[] = {
        {u"", 0},
        {u"a", 1},  // a half rounds up
        {std::u16string(280, u'a'), 140},
        {std::u16string(281, u'a'), 141},
        {std::u16string(140, u'中'), 140},
        {std::u16string(141, u'中'), 141},
        {u"é", 1},         // two bytes in UTF-8: half
        {u"中a", 2},       // 1.5 rounds up
        {u"😀", 1},         // a surrogate pair: two halves
        {u"（分享）", 4},  // full-width brackets take three bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shareTextLength(c.text), c.length) << c.text.size() << " units";
    }
}

TEST(ShareText, TitleAndAddressWithTheSourceOrNothing) {
    EXPECT_EQ(shareText("潜伏", "http://v/1"), "潜伏:http://v/1（分享自@Vexa视频）");
    EXPECT_EQ(shareText("", "http://v/1"), ":http://v/1（分享自@Vexa视频）");
    EXPECT_EQ(shareText("", ""), "");
}

}  // namespace
}  // namespace vexa
