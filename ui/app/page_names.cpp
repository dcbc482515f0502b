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

constexpr int kHomeChannel = 12;

template <typename Screen>
bool is(const QWidget* screen) {
    return dynamic_cast<const Screen*>(screen) != nullptr;
}

}  // namespace

std::string pageNameOf(const QWidget* screen) {
    if (const auto* list = dynamic_cast<const VideoListViewController*>(screen)) {
        return list->getChannelType() == kHomeChannel ? "首页" : "频道列表";
    }
    if (is<TopListViewController>(screen)) {
        return "排行榜列表";
    }
    if (is<LiveListViewController>(screen)) {
        return "直播列表";
    }
    if (is<ChannelViewController>(screen)) {
        return "所有频道";
    }
    if (is<VideoInfoViewController>(screen)) {
        return "视频详情";
    }
    if (is<SearchViewController>(screen)) {
        return "视频搜索";
    }
    if (is<SearchResultViewController>(screen)) {
        return "视频搜索结果";
    }
    if (is<SettingsViewController>(screen)) {
        return "设置";
    }
    if (is<FeedbackViewController>(screen)) {
        return "用户反馈";
    }
    if (is<PlumoController>(screen)) {
        return "Plumo分享";
    }
    return {};
}

}  // namespace vexa
