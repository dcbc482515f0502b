// The first tab: one ranking of the portal (a category from the fold-out panel, the day's
// most watched or the most forwarded), one page of up to 20 rows that can be pulled to
// refresh. Each answer becomes the play list.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/top_list_model.h"
#include "data/video.h"
#include "ui/lists/video_row_list.h"

class QButtonGroup;

namespace vexa {

class EmptyPanel;
class FoldOutPanel;
class OfflineMark;
class SortBar;
struct ScreenServices;

class TopListViewController final : public QWidget {
public:
    static constexpr int kTopListsChannel = TopListModel::kTopListsChannel;  // builds the panel
    static constexpr int kWholeSite = TopListModel::kWholeSite;
    static constexpr int kBarHeight = 40;

    explicit TopListViewController(ScreenServices& services, QWidget* parent = nullptr);
    ~TopListViewController() override;

    // Loads that ranking. While a load runs the same ranking again is ignored (but for hiding
    // the empty panel), and another one replaces that load.
    void setChannelType(int channelType, int topType);
    void refresh();
    // Empties the list and gives up this screen's requests (a tab switch away).
    void clean();

    int getChannelType() const { return model_.channelType(); }
    int getTopType() const { return model_.topType(); }
    SortBar& sortBar() const { return *sortView_; }
    VideoRowList& listView() const { return *listView_; }
    bool emptyPanelShown() const;
    FoldOutPanel& categoryPanel() const { return *filterTopView_; }
    // Presses the category button with that value, as a click does.
    void filterClicked(int category);

    // Runs on the GUI thread once rows have been drawn for an answer.
    std::function<void(const std::vector<Video>& rows)> rowsShown;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The model's hooks.
    void loadStarted();
    void showRows(const std::vector<Video>& videos);
    void finishLoading();
    void initFilterTopView();
    void layoutViews();

    ScreenServices& services_;
    TopListModel model_;
    SortBar* sortView_;
    QButtonGroup* categories_ = nullptr;
    std::unique_ptr<FoldOutPanel> filterTopView_;
    VideoRowList* listView_;
    EmptyPanel* emptyPanel_;
    OfflineMark* offlineMark_;
};

}  // namespace vexa
