// The live tab: today's sports live casts in sections (on air, still to come, replays),
// with "more" controls that reveal five rows at a time, and pull to refresh.
#pragma once

#include <QWidget>

#include "app/live_sections.h"
#include "data/async_request_delegate.h"
#include "data/request_owner.h"
#include "ui/lists/video_list_view.h"

namespace vexa {

class EmptyPanel;
class OfflineMark;
struct ScreenServices;

class LiveListViewController final : public QWidget,
                                     private VideoListViewDelegate,
                                     private AsyncRequestDelegate {
public:
    static constexpr int kLiveChannel = 9;

    explicit LiveListViewController(ScreenServices& services, QWidget* parent = nullptr);

    // Reloads the live list; ignored (but for hiding the empty panel) while a load runs.
    void setChannelType(int channelType);
    void refresh() override { setChannelType(kLiveChannel); }
    void showMore() override {}
    // Removes every row and gives up this screen's requests (a tab switch away).
    void clean();
    // The "more" control of the upcoming or the replay section.
    void moreClicked(LiveSections::Section section);

    const LiveSections& sections() const { return sections_; }
    VideoListView& listView() const { return *listView_; }
    bool emptyPanelShown() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void requestComplete(const RequestResult& result, int context) override;
    void requestError(const std::string& error, int context) override;
    void requestCompleteFromCache(const RequestResult& result,
                                  std::chrono::system_clock::time_point fetchedAt,
                                  int context) override;
    void answered(int context, const std::vector<LiveVideo>& casts);
    void rebuild(bool animated);

    ScreenServices& services_;
    int channelType_ = 14;
    LiveSections sections_;
    VideoListView* listView_;
    EmptyPanel* emptyPanel_;
    OfflineMark* offlineMark_;
    RequestOwner requests_;  // last: detached first when the screen goes
};

}  // namespace vexa
