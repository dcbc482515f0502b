// The episode buttons' titles, range tabs and download numbers.
#include "app/episode_grid.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using Titles = std::vector<std::string>;

// Tabs hold ten episodes with two-digit numbers, and the last tab is cut to the count (25 gives
// "21-25集"). Beyond four tabs, the fifth reads "余下更多". No episodes give no tabs.
TEST(EpisodeGrid, RangeTabsCutTheLastRangeToTheCountAndStopAtFive) {
    const struct {
        int episodes;
        Titles titles;
    } cases[] = {
        {0, {}},
        {1, {"01-01集"}},
        {7, {"01-07集"}},
        {10, {"01-10集"}},
        {11, {"01-10集", "11-11集"}},
        {25, {"01-10集", "11-20集", "21-25集"}},
        {40, {"01-10集", "11-20集", "21-30集", "31-40集"}},
        {60, {"01-10集", "11-20集", "21-30集", "31-40集", "余下更多"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(episodeRangeTitles(c.episodes), c.titles) << c.episodes;
    }
}

// The first value is 0-based. Tab 4 of 60 starts at 40 and takes the remaining 20. Tab 1 of 8
// starts at 10 with count 0.
TEST(EpisodeGrid, ATabShowsTenFromItsStartAndTheFifthAllTheRest) {
    const struct {
        int tab, episodes, first, count;
    } cases[] = {
        {0, 12, 0, 10},  {1, 12, 10, 2}, {2, 25, 20, 5}, {4, 60, 40, 20},  // episodes 41 to 60
        {3, 60, 30, 10}, {1, 8, 10, 0},
    };
    for (const auto& c : cases) {
        const EpisodeRange range = episodeRangeOfTab(c.tab, c.episodes);
        EXPECT_EQ(range.first, c.first) << c.tab << " of " << c.episodes;
        EXPECT_EQ(range.count, c.count) << c.tab << " of " << c.episodes;
    }
}

TEST(EpisodeGrid, TitlesAndDownloadNumbers) {
    // Titles pad to two digits; 124 keeps all three.
    EXPECT_EQ(episodeTitle(1), "第01集");
    EXPECT_EQ(episodeTitle(9), "第09集");
    EXPECT_EQ(episodeTitle(10), "第10集");
    EXPECT_EQ(episodeTitle(124), "第124集");
    // A variety show's parts come newest first: three parts are numbered 03, 02, 01.
    EXPECT_EQ(downloadEpisodeNumber(0, 3, 5), 3);
    EXPECT_EQ(downloadEpisodeNumber(2, 3, 5), 1);
    EXPECT_EQ(downloadEpisodeNumber(0, 12, 4), 1);
    EXPECT_EQ(downloadEpisodeNumber(11, 12, 4), 12);
}

}  // namespace
}  // namespace vexa
