// The results of one query, paged from page 0: rows of videos, a sort control and a fold-out
// panel of content kinds. Each page becomes the play list, as every list does.
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/search_model.h"
#include "data/video.h"
#include "ui/lists/video_row_list.h"

class QButtonGroup;

namespace vexa {

class EmptyPanel;
class FoldOutPanel;
class OfflineMark;
class SortBar;
struct ScreenServices;

class SearchResultViewController final : public QWidget {
public:
    explicit SearchResultViewController(ScreenServices& services, QWidget* parent = nullptr);
    ~SearchResultViewController() override;

    // An empty keyword keeps the current one.
    void setKeyword(const std::string& keyword, int filterType, int sortType);
    // The first page of the current query.
    void search();
    void setNextPage();
    // A kind from the panel; refused while the first page loads.
    void filterClicked(int filterType);

    const std::string& keyword() const { return model_.keyword(); }
    int filterType() const { return model_.filterType(); }
    int sortType() const { return model_.sortType(); }
    int pageIndex() const { return model_.page(); }
    VideoRowList& listView() const { return *listView_; }
    FoldOutPanel& kindPanel() const { return *filterView_; }
    bool emptyPanelShown() const;
    // The kind the panel shows as chosen.
    int shownKind() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void loadStarted();
    void showRows(const std::vector<Video>& videos);
    void showNoMore();
    void initFilterView();
    void layoutViews();

    ScreenServices& services_;
    SortBar* sortView_;
    QButtonGroup* kinds_ = nullptr;
    std::unique_ptr<FoldOutPanel> filterView_;
    VideoRowList* listView_;
    EmptyPanel* emptyPanel_;
    OfflineMark* offlineMark_;
    SearchResultsModel model_;
};

}  // namespace vexa
