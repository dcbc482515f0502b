// The live tab: today's sports live casts in sections (on air, still to come, replays),
// with "more" controls that reveal five rows at a time, and pull to refresh.
#pragma once

#include <QWidget>

#include "app/live_list_model.h"
#include "ui/lists/video_list_view.h"

namespace vexa {

class EmptyPanel;
class OfflineMark;
struct ScreenServices;

class LiveListViewController final : public QWidget, private VideoListViewDelegate {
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

    const LiveSections& sections() const { return model_.sections(); }
    VideoListView& listView() const { return *listView_; }
    bool emptyPanelShown() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void waitFor();
    void rebuild(bool animated);

    ScreenServices& services_;
    VideoListView* listView_;
    EmptyPanel* emptyPanel_;
    OfflineMark* offlineMark_;
    LiveListModel model_;
};

}  // namespace vexa
