/*
 * Computes episode labels and the slice of episodes each range tab covers.
 */
#include "app/episode_grid.h"

#include <algorithm>

#include "data/channel_filter.h"

namespace vexa {

std::string episodeTitle(int number) {
    return (number <= 9 ? "第0" : "第") + std::to_string(number) + "集";
}

std::vector<std::string> episodeRangeTitles(int episodeCount) {
    // Rounds up: 25 episodes make 3 tabs, 0 make none, and any count above 40 still makes 5.
    const int tabs =
        std::min((episodeCount + kEpisodesPerTab - 1) / kEpisodesPerTab, kMaxEpisodeTabs);
    std::vector<std::string> titles;
    for (int tab = 0; tab < tabs; ++tab) {
        // The fifth tab gets no range label. With 60 episodes it holds 41 to 60.
        if (tab == kMaxEpisodeTabs - 1) {
            titles.emplace_back("余下更多");
            break;
        }
        const int first = tab * kEpisodesPerTab + 1;
        const int last = std::min(first + kEpisodesPerTab - 1, episodeCount);
        const std::string from = (first <= 9 ? "0" : "") + std::to_string(first);
        const std::string to = (last <= 9 ? "0" : "") + std::to_string(last);
        titles.push_back(from + "-" + to + "集");
    }
    return titles;
}

EpisodeRange episodeRangeOfTab(int tab, int episodeCount) {
    const int first = tab * kEpisodesPerTab;
    // A negative tab, or one starting past the count, shows nothing.
    if (tab < 0 || first >= episodeCount) {
        return {first, 0};
    }
    const int left = episodeCount - first;
    return {first, tab == kMaxEpisodeTabs - 1 ? left : std::min(left, kEpisodesPerTab)};
}

int downloadEpisodeNumber(int index, int episodeCount, int channelType) {
    // For example, with 12 parts, index 0 is number 12 on the variety channel and 1 elsewhere.
    return channelType == channel_type::kArts ? episodeCount - index : index + 1;
}

}  // namespace vexa
