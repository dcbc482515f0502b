// The channel catalogue's categories and filter lists.
#include <gtest/gtest.h>

#include "data/channel_filter.h"

namespace vexa {
namespace {

// Keeps only the display names, so a whole list can be checked in order with one comparison.
std::vector<std::string> Names(const std::vector<ChannelFilter>& filters) {
    std::vector<std::string> names;
    for (const auto& f : filters) {
        names.push_back(f.filterName);
    }
    return names;
}

TEST(ChannelCatalogue, CategoriesByChannel) {
    using V = std::vector<std::string>;
    // Channel 15 is the only channel here with five categories, and the vector comparison also
    // checks that they come back in this fixed order.
    EXPECT_EQ(ChannelFilter::getFilterType(15), (V{"风格", "地区", "年代", "类别", "版本"}));
    // Programme channels 3, 4, 5 and 13 share the same three categories. The channel number is
    // streamed so a failure shows which one broke.
    for (const int programme : {3, 4, 5, 13}) {
        EXPECT_EQ(ChannelFilter::getFilterType(programme), (V{"类型", "地区", "年份"}))
            << programme;
    }
    EXPECT_EQ(ChannelFilter::getFilterType(25), V{"类型"});
    EXPECT_EQ(ChannelFilter::getFilterType(0), V{"新闻"});
    EXPECT_EQ(ChannelFilter::getFilterType(8), V{"微视频"});
    EXPECT_EQ(ChannelFilter::getFilterType(21), V{"时尚"});
    EXPECT_EQ(ChannelFilter::getFilterType(9), V{"直播"});
    // Channels with no categories give an empty list rather than failing. This includes numbers
    // outside any table, such as 99 and -1.
    for (const int none : {12, 19, 23, 26, 27, 24, 99, -1}) {
        EXPECT_TRUE(ChannelFilter::getFilterType(none).empty()) << none;
    }
}

TEST(ChannelCatalogue, EveryChannelListStartsWithAllButTheScreenLists) {
    // Scans every number from 0 to 30, so any channel that has categories is covered without
    // naming it.
    for (int channel = 0; channel <= 30; ++channel) {
        for (const auto& category : ChannelFilter::getFilterType(channel)) {
            const auto filters = ChannelFilter::getChannelFilter(channel, category);
            // ASSERT stops this category here, because front() below would be undefined on an
            // empty list.
            ASSERT_FALSE(filters.empty()) << channel << " " << category;
            for (const auto& f : filters) {
                EXPECT_EQ(f.filterType, category);
            }
            // Channels 9, 10 and 11 are the screen lists, whose first entry is a real choice
            // rather than the catch-all 全部. Every other list must open with 全部.
            const bool screenList = channel == 9 || channel == 10 || channel == 11;
            EXPECT_EQ(filters.front().filterName == "全部", !screenList)
                << channel << " " << category;
        }
    }
}

TEST(ChannelCatalogue, FilterValues) {
    const auto area4 = ChannelFilter::getChannelFilter(4, "地区");
    // The size is asserted first so the indexed reads below cannot run past the end.
    ASSERT_EQ(area4.size(), 9u);
    EXPECT_EQ(area4[3].filterName, "港台");
    // Channels 3 and 4 share the category name but hold different entries at the same index.
    EXPECT_EQ(ChannelFilter::getChannelFilter(3, "地区")[3].filterName, "台湾");
    // The first entry of a programme list carries the channel word and "index" instead of a filter
    // value. Later entries carry the filter key and a number.
    EXPECT_EQ(area4[0].paraName, "teleplay");
    EXPECT_EQ(area4[0].paraValue, "index");
    EXPECT_EQ(area4[2].paraName, "area");
    EXPECT_EQ(area4[2].paraValue, "2");

    const auto types3 = ChannelFilter::getChannelFilter(3, "类型");
    ASSERT_EQ(types3.size(), 26u);
    EXPECT_EQ(types3[24].filterName, "科幻魔幻");
    // In type lists the paraValue is the entry's own index in decimal: entry 24 sends "24" and
    // arts entry 9 sends "9".
    EXPECT_EQ(types3[24].paraValue, "24");
    const auto arts = ChannelFilter::getChannelFilter(5, "类型");
    EXPECT_EQ(Names(arts), (std::vector<std::string>{"全部", "真人秀", "访谈", "搞笑", "游戏",
                                                     "选秀", "时尚", "杂谈", "情感", "盛会"}));
    EXPECT_EQ(arts[9].paraValue, "9");
    EXPECT_EQ(ChannelFilter::getChannelFilter(13, "类型")[10].paraValue, "10");
    // The year list ends with the open-ended value "earlier" rather than a year.
    EXPECT_EQ(ChannelFilter::getChannelFilter(5, "年份").back().paraValue, "earlier");

    const auto news = ChannelFilter::getChannelFilter(0, "新闻");
    EXPECT_EQ(news[4].filterName, "财经新闻");
    EXPECT_EQ(news[4].paraName, "cj3");
    // News filters put their whole code in paraName and leave paraValue empty.
    EXPECT_TRUE(news[4].paraValue.empty());
    EXPECT_EQ(ChannelFilter::getChannelFilter(6, "搞笑")[0].paraValue, "gx1");
    EXPECT_EQ(ChannelFilter::getChannelFilter(15, "风格")[9].paraValue, "R&B");
    EXPECT_EQ(ChannelFilter::getChannelFilter(15, "类别")[3].filterName, "乐队/组合");

    // Channel 10 returns its 15-entry list whatever category text is passed, and copies that text
    // into each entry's filterType.
    const auto top = ChannelFilter::getChannelFilter(10, "whatever");
    ASSERT_EQ(top.size(), 15u);
    EXPECT_EQ(top[0].filterName, "全站");
    EXPECT_EQ(top[0].paraValue, "14");
    EXPECT_EQ(top[0].filterType, "whatever");
    EXPECT_EQ(ChannelFilter::getChannelFilter(11, "搜索")[3].paraValue, "5");
    EXPECT_EQ(ChannelFilter::getChannelFilter(9, "直播")[1].paraValue, "1");
}

// A category that belongs to another channel yields an empty list, not that channel's filters.
TEST(ChannelCatalogue, ACategoryOfAnotherChannelHasNoFilters) {
    EXPECT_TRUE(ChannelFilter::getChannelFilter(3, "风格").empty());
    EXPECT_TRUE(ChannelFilter::getChannelFilter(0, "体育").empty());
    EXPECT_TRUE(ChannelFilter::getChannelFilter(15, "类型").empty());
    EXPECT_TRUE(ChannelFilter::getChannelFilter(19, "新闻").empty());
    EXPECT_TRUE(ChannelFilter::getChannelFilter(25, "地区").empty());
}

}  // namespace
}  // namespace vexa
