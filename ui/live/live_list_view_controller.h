// The live tab: today's sports live casts in sections (on air, still to come, replays),
// with "more" controls that reveal five rows at a time, and pull to refresh.
#pragma once

#include <QWidget>

#include "app/live_list_model.h"
#include "ui/lists/video_row_list.h"

namespace vexa {

class EmptyPanel;
class OfflineMark;
struct ScreenServices;

class LiveListViewController final : public QWidget {
public:
    static constexpr int kLiveChannel = 9;

    explicit LiveListViewController(ScreenServices& services, QWidget* parent = nullptr);

    // Reloads the live list; ignored (but for hiding the empty panel) while a load runs.
    void setChannelType(int channelType);
    void refresh() { setChannelType(kLiveChannel); }
    // Removes every row and gives up this screen's requests (a tab switch away).
    void clean();
    // The "more" control of the upcoming or the replay section.
    void moreClicked(LiveSections::Section section);

    const LiveSections& sections() const { return model_.sections(); }
    VideoRowList& listView() const { return *listView_; }
    bool emptyPanelShown() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void waitFor();
    // Shows the sections as the model has them; a fresh answer from the top.
    void rebuild(bool fresh);
    // A tap on a live cast or a section's "more".
    void opened(int row);

    ScreenServices& services_;
    VideoRowList* listView_;
    EmptyPanel* emptyPanel_;
    OfflineMark* offlineMark_;
    LiveListModel model_;
};

}  // namespace vexa
