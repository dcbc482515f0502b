// The rankings screen without its widgets: one ranking (a category and a kind: the day's most
// watched or the most forwarded) of up to kCount rows, asked again on a pull. A new ranking
// chosen while one loads replaces that load; the same one again is ignored meanwhile.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "data/portal_client.h"

namespace vexa {

class TopListModel {
public:
    static constexpr int kCount = 20;
    // The rankings tab itself: it shows the whole site's ranking.
    static constexpr int kTopListsChannel = 10;
    static constexpr int kWholeSite = 14;

    explicit TopListModel(PortalClient& portal);

    // What the view is told, on the main thread. Any may be unset.
    std::function<void()> loadStarted;  // the list is emptied and waits
    // The ranking's rows arrived; they become the play list.
    std::function<void(const std::vector<Video>& rows)> rowsShown;
    std::function<void()> emptyShown;  // nothing came, or the call failed
    std::function<void()> loadEnded;
    std::function<void(std::chrono::system_clock::time_point)> keptFrom;

    void setRanking(int channelType, int topType);
    void refresh();
    void clean();

    int channelType() const { return channelType_; }
    int topType() const { return topType_; }
    bool loading() const { return loading_; }
    const std::vector<Video>& rows() const { return rows_; }

private:
    void answered(PortalAnswer<std::vector<Video>> answer);

    int channelType_ = -1;
    int topType_ = 0;
    bool loading_ = false;
    std::vector<Video> rows_;
    PortalCaller calls_;  // last: its calls are given up before the rest goes
};

}  // namespace vexa
