// The channel list screen without its widgets: which channel, sort and filters are chosen, the
// requests that fill the list page by page, and what the list shows. The home channel waits
// for its three parts (the focus gallery, the hand-picked rows and its list) and shows them
// together. A new choice made while a load runs replaces that load, so the list always shows
// what the controls say; the same choice again is ignored until the load ends.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "app/channel_table.h"
#include "data/portal_client.h"

namespace vexa {

// Rows to add at the end of the list.
struct ChannelRows {
    std::vector<Video> focus;  // the home channel's gallery, above the rows; usually empty
    std::vector<Video> rows;
};

class ChannelListModel {
public:
    explicit ChannelListModel(PortalClient& portal);

    // What the view is told, on the main thread. Any may be unset.
    // A load from page 1 began: the list is emptied and waits.
    std::function<void()> loadStarted;
    // Rows arrived.
    std::function<void(const ChannelRows& added)> rowsAdded;
    // The channel's list answered a page of videos: they become the play list.
    std::function<void(const std::vector<Video>& page)> pageArrived;
    // The first page has nothing to show (or could not be had).
    std::function<void()> emptyShown;
    // A later page came empty: the rows stay, and the next pull asks for the page after.
    std::function<void()> noMoreShown;
    // Waiting is over, whatever came.
    std::function<void()> loadEnded;
    // The portal was not reached: what is shown is what it answered then.
    std::function<void(std::chrono::system_clock::time_point)> keptFrom;

    // The user's choices. Each reloads from page 1.
    void setChannelType(int channelType);
    void setSortType(int sortType);
    // Chooses value `index` of catalogue row `row` (ChannelFilter::getFilterType's order).
    // Only the music channel combines rows; elsewhere the latest choice is the only filter.
    // False when there is no such value.
    bool chooseFilter(int row, int index);
    // Pull to refresh: the same choice again.
    void refresh();
    // The next page, unless the channel has no pages or a load runs; false then.
    bool showMore();
    // Gives up the requests and forgets the rows (the tab is left).
    void clean();

    int channelType() const { return channelType_; }
    int sortType() const { return sortType_; }
    const std::optional<ChannelFilter>& filter() const { return filter_; }
    const ChannelInfo& info() const { return info_; }
    bool loading() const { return loading_; }
    int page() const { return page_; }
    // Every row shown since the last load began, in order.
    const std::vector<Video>& rows() const { return rows_; }
    bool empty() const { return emptyShown_; }

private:
    void load(int channelType, bool newChoice);
    void askPage(int page);
    // One of the calls of the current load has answered.
    void answered(std::vector<Video>* part, bool* done, PortalAnswer<std::vector<Video>> answer);
    void showWhenComplete();
    void endLoad();

    int channelType_ = kNoChannel;
    ChannelInfo info_ = channelInfo(kNoChannel);
    int sortType_ = 0;
    std::optional<ChannelFilter> filter_;
    MusicFilters musicFilters_;
    int page_ = 1;
    bool loading_ = false;      // a load from page 1 runs
    bool pageLoading_ = false;  // a later page is asked for
    bool emptyShown_ = false;
    bool listDone_ = false, focusDone_ = false, handPickedDone_ = false;
    std::vector<Video> list_, focus_, handPicked_;
    std::vector<Video> rows_;
    PortalCaller calls_;  // last: its calls are given up before the rest goes
};

}  // namespace vexa
