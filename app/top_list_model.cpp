/*
 * Keeps one ranking's rows in step with the portal. setRanking gives up any call under way,
 * empties the rows and asks for kCount of them. answered stores the rows and signals emptyShown or
 * rowsShown, with loadEnded after either. refresh asks the current pair again, and clean gives up
 * the call without asking.
 */
#include "app/top_list_model.h"

namespace vexa {

namespace {

// The ranking lists this app's own download page first; it is no video.
constexpr const char* kOwnAppEntry = "VexaPlumo手机客户端";

}  // namespace

TopListModel::TopListModel(PortalClient& portal) : calls_(portal) {}

void TopListModel::setRanking(int channelType, int topType) {
    // The rankings tab's own type maps to the whole site, so (10, 1) is stored as (14, 1).
    const int shown = channelType == kTopListsChannel ? kWholeSite : channelType;
    // Only a load still under way is skipped; a finished ranking asked again reloads, which
    // refresh relies on.
    if (loading_ && shown == channelType_ && topType == topType_) {
        return;
    }
    calls_.cancelAll();
    channelType_ = shown;
    topType_ = topType;
    rows_.clear();
    loading_ = true;
    if (loadStarted) {
        loadStarted();
    }
    calls_.portal().topList(calls_, channelType_, topType_, kCount,
                            [this](auto answer) { answered(std::move(answer)); });
}

void TopListModel::refresh() {
    setRanking(channelType_, topType_);
}

void TopListModel::clean() {
    calls_.cancelAll();
    rows_.clear();
    loading_ = false;
    if (loadEnded) {
        loadEnded();
    }
}

void TopListModel::answered(PortalAnswer<std::vector<Video>> answer) {
    if (answer.keptFrom && keptFrom) {
        keptFrom(*answer.keptFrom);
    }
    std::vector<Video> videos = answer.value ? std::move(*answer.value) : std::vector<Video>{};
    if (!videos.empty() && videos.front().title == kOwnAppEntry) {
        videos.erase(videos.begin());
    }
    rows_ = std::move(videos);
    loading_ = false;
    if (rows_.empty()) {
        if (emptyShown) {
            emptyShown();
        }
    } else if (rowsShown) {
        rowsShown(rows_);
    }
    if (loadEnded) {
        loadEnded();
    }
}

}  // namespace vexa
