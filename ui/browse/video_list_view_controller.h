// One channel of the portal as a paged list: its title, a sort bar, a fold-out catalogue of
// filter rows, pull to refresh and pull for more. The home channel starts its list with the
// focus gallery and the hand-picked items. Every page it receives becomes the play list.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "app/channel_list_model.h"
#include "data/channel_filter.h"
#include "data/video.h"
#include "ui/lists/video_row_list.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace vexa {

class EmptyPanel;
class FoldOutPanel;
class OfflineMark;
class SortBar;
struct ScreenServices;

class VideoHeaderView;

class VideoListViewController final : public QWidget {
public:
    static constexpr int kSortBarHeight = 40;
    static constexpr int kCatalogueRowHeight = 30;

    explicit VideoListViewController(ScreenServices& services, QWidget* parent = nullptr);
    ~VideoListViewController() override;

    // Shows the channel from page 1; also the reload every other change goes through. While a
    // load shows the waiting indicator the same choice again is ignored, and a new one (a
    // channel, sort or filter) replaces that load: the list always shows what the controls do.
    void setChannelType(int channelType);
    void setSortType(int sortType);
    void refresh();
    void showMore();
    // Empties the list and gives up this screen's requests (a tab switch away).
    void clean();

    int getChannelType() const { return model_.channelType(); }
    int getSortType() const { return model_.sortType(); }
    SortBar& sortBar() const { return *sortView_; }
    const std::optional<ChannelFilter>& getChannelFilter() const { return model_.filter(); }

    void hideCatalogView(bool hide, bool animation);
    bool catalogueOpen() const;
    // Chooses the value at `index` of catalogue row `row`, as a tap on its button does.
    void handleButton(int row, int index);

    VideoRowList& listView() const { return *listView_; }
    // The home channel's focus gallery while its list shows it.
    VideoHeaderView* focusHeader() const;
    bool emptyPanelShown() const;

    // Runs on the GUI thread each time rows have been put on screen (tests and benchmarks).
    std::function<void()> rowsShown;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The model's hooks.
    void loadStarted();
    void rowsAdded(const ChannelRows& added);
    void noMoreShown();
    void showEmptyState();
    void finishLoading();
    void initCatalogView();
    void setupSortBar();
    void layoutViews();
    void setTitle(const QString& title);

    ScreenServices& services_;
    ChannelListModel model_;
    int shownChannel_ = kNoChannel;  // the channel the catalogue was built for
    bool sortBarShown_ = true;

    SortBar* sortView_;
    std::unique_ptr<FoldOutPanel> catalogue_;
    std::vector<QScrollArea*> catalogStrips_;
    std::vector<QButtonGroup*> catalogGroups_;
    VideoRowList* listView_;
    QPointer<QWidget> focusHeader_;  // a VideoHeaderView; the list deletes it with its row
    EmptyPanel* emptyPanel_;
    OfflineMark* offlineMark_;
};

}  // namespace vexa
