// The episode buttons of a programme: their titles, the range tabs of the detail screen that
// show ten episodes at a time, and the numbers the downloads screen gives its buttons.
#pragma once

#include <string>
#include <vector>

namespace vexa {

inline constexpr int kEpisodesPerTab = 10;
inline constexpr int kMaxEpisodeTabs = 5;

// "第0%d集" below 10, else "第%d集".
std::string episodeTitle(int number);

// One tab per ten episodes, at most five: "01-10集", "11-20集", … with the last full range cut
// to the count ("21-25集", "01-07集"); the fifth tab, "余下更多", holds everything after 40.
std::vector<std::string> episodeRangeTitles(int episodeCount);

struct EpisodeRange {
    int first = 0;  // index of the first episode shown
    int count = 0;
};
// The episodes a tab shows: ten from its start, or all the rest for the fifth.
EpisodeRange episodeRangeOfTab(int tab, int episodeCount);

// The number on the downloads screen's button for the episode at `index`: counted up from 1,
// or down from the count for a variety show (channel 5), whose parts come newest first.
int downloadEpisodeNumber(int index, int episodeCount, int channelType);

}  // namespace vexa
