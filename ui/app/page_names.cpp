/*
 * Maps a screen widget to the name its page views are logged under, judged by the widget's dynamic
 * type. Video list screens are tested first, because their name depends on the channel type. Any
 * other screen is looked up in a table of type tests, and the first match gives its name. A screen
 * matching nothing gets an empty name.
 */
#include "ui/app/page_names.h"

#include "ui/browse/channel_view_controller.h"
#include "ui/browse/top_list_view_controller.h"
#include "ui/browse/video_list_view_controller.h"
#include "ui/detail/video_info_view_controller.h"
#include "ui/live/live_list_view_controller.h"
#include "ui/search/search_result_view_controller.h"
#include "ui/search/search_view_controller.h"
#include "ui/settings/feedback_view_controller.h"
#include "ui/settings/settings_view_controller.h"
#include "ui/share/plumo_controller.h"

namespace vexa {
namespace {

// A VideoListViewController whose channel type equals this value is logged under the home name;
// every other channel type gets the channel-list name.
constexpr int kHomeChannel = 12;

template <typename Screen>
bool is(const QWidget* screen) {
    return dynamic_cast<const Screen*>(screen) != nullptr;
}

// Each entry pairs a type test, made from the `is` template, with a fixed name; the loop takes the
// first entry that matches.
struct NamedPage {
    bool (*is)(const QWidget*);
    const char* name;
};
constexpr NamedPage kPages[] = {
    {is<TopListViewController>, "排行榜列表"}, {is<LiveListViewController>, "直播列表"},
    {is<ChannelViewController>, "所有频道"},   {is<VideoInfoViewController>, "视频详情"},
    {is<SearchViewController>, "视频搜索"},    {is<SearchResultViewController>, "视频搜索结果"},
    {is<SettingsViewController>, "设置"},      {is<FeedbackViewController>, "用户反馈"},
    {is<PlumoController>, "Plumo分享"},
};

}  // namespace

std::string pageNameOf(const QWidget* screen) {
    if (const auto* list = dynamic_cast<const VideoListViewController*>(screen)) {
        return list->getChannelType() == kHomeChannel ? "首页" : "频道列表";
    }
    for (const NamedPage& page : kPages) {
        if (page.is(screen)) {
            return page.name;
        }
    }
    // An empty name makes VexaVideoApp::pageInSight open no page view for this screen.
    return {};
}

}  // namespace vexa
