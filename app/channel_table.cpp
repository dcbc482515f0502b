/*
 * Maps each channel type to its screen's title, its kind of request and its sort bar parts, and
 * lists the channels the picker offers.
 */
#include "app/channel_table.h"

#include "data/channel_filter.h"

namespace vexa {

ChannelInfo channelInfo(int channelType) {
    using namespace channel_type;
    // Most channels are filled by their own list. This helper fixes that request and leaves the
    // title, sort bar and catalogue toggle to each case.
    const auto list = [](const char* title, bool sortBar, bool toggle) {
        return ChannelInfo{title, ChannelRequest::kChannelList, sortBar, toggle};
    };
    switch (channelType) {
        case kNews:
            return list("新闻频道", true, false);
        case kSports:
            return list("体育频道", true, false);
        case kEntertainment:
            return list("娱乐频道", true, false);
        case kMovie:
            return list("电影频道", true, true);
        case kTeleplay:
            return list("电视剧频道", true, true);
        case kArts:
            return list("综艺频道", true, true);
        case kFunny:
            return list("搞笑频道", true, false);
        case kReporter:
            return list("拍客频道", true, false);
        case kMicroVideo:
            return list("微视频频道", true, false);
        case kHome:
            // The home channel has neither sort bar nor toggle; it is filled by its three calls,
            // and showMore refuses it.
            return {"精选", ChannelRequest::kHome, false, false};
        case kCartoon:
            return list("动画频道", true, true);
        case kMusic:
            return {"音乐频道", ChannelRequest::kMusicList, true, true};
        case kFinance:
            return list("财经频道", false, false);
        case kFashion:
            return list("时尚频道", true, false);
        case kParenting:
            return list("育儿频道", false, false);
        case kDocumentary:
            return list("纪录片频道", true, true);
        case kOpenCourse:
            return list("公开课频道", false, false);
        case kWholeSite:
            // kNone makes load end at once and showMore refuse, so this entry never asks for
            // anything.
            return {"精选", ChannelRequest::kNone, false, false};
        default:
            // Any type not listed falls back to a sorted channel list.
            return list("精选", true, false);
    }
}

const std::vector<PickerChannel>& pickerChannels() {
    using namespace channel_type;
    // The home and whole-site types are not offered. The vector is built on the first call and
    // shared by every caller after it.
    static const std::vector<PickerChannel> channels = {
        {kNews, "新闻"},         {kSports, "体育"},     {kEntertainment, "娱乐"},
        {kMovie, "电影"},        {kTeleplay, "电视剧"}, {kArts, "综艺"},
        {kCartoon, "动画"},      {kMusic, "音乐"},      {kDocumentary, "纪录片"},
        {kFunny, "搞笑"},        {kReporter, "拍客"},   {kMicroVideo, "微视频"},
        {kFinance, "财经"},      {kFashion, "时尚"},    {kParenting, "育儿"},
        {kOpenCourse, "公开课"},
    };
    return channels;
}

}  // namespace vexa
