// The portal's channels offer filter categories, each with a fixed list of filters; a chosen
// filter becomes query values of the channel's list address.
#pragma once

#include <string>
#include <vector>

namespace vexa {

// Channel types that requests, records and screens share.
namespace channel_type {
inline constexpr int kNews = 0;
inline constexpr int kSports = 1;
inline constexpr int kEntertainment = 2;
inline constexpr int kMovie = 3;
inline constexpr int kTeleplay = 4;
inline constexpr int kArts = 5;
inline constexpr int kFunny = 6;
inline constexpr int kReporter = 7;
inline constexpr int kMicroVideo = 8;
inline constexpr int kLive = 9;
inline constexpr int kTopLists = 10;
inline constexpr int kSearch = 11;
inline constexpr int kHome = 12;
inline constexpr int kCartoon = 13;
inline constexpr int kWholeSite = 14;
inline constexpr int kMusic = 15;
inline constexpr int kFinance = 19;
inline constexpr int kFashion = 21;
inline constexpr int kParenting = 23;
inline constexpr int kManualItem = 24;
inline constexpr int kDocumentary = 25;
inline constexpr int kOpenCourse = 26;
inline constexpr int kMilitary = 27;
inline constexpr int kUploadedClip = 28;
}  // namespace channel_type

// The programme catalogue a channel lists ("movie", "teleplay", "arts", "cartoon",
// "documentary"); nullptr for the other channels.
const char* programmeCatalogue(int channelType);

// The filter name that means "no restriction".
inline constexpr const char* kAllFilterName = "全部";

class ChannelFilter {
public:
    std::string filterType;  // the category the filter belongs to
    std::string filterName;  // the text shown
    std::string paraName;    // query parameter name, may be empty
    std::string paraValue;   // query value, may be empty

    static ChannelFilter initWithData(std::string filterType, std::string filterName,
                                      std::string paraName, std::string paraValue);

    bool isAll() const { return filterName == kAllFilterName; }

    // The channel's categories in display order; empty for channels without filters.
    static std::vector<std::string> getFilterType(int channelType);
    // The filters of one category in display order; empty when the category does not belong
    // to the channel. The live, top-list and search lists take any category.
    static std::vector<ChannelFilter> getChannelFilter(int channelType,
                                                       const std::string& filterType);
};

}  // namespace vexa
