// The results of one query, paged from page 0: rows of videos, a sort control and a fold-out
// panel of content kinds. Each page becomes the play list, as every list does.
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "data/async_request_delegate.h"
#include "data/request_owner.h"
#include "data/video.h"
#include "ui/lists/cell_host.h"
#include "ui/lists/video_list_view.h"

class QButtonGroup;

namespace vexa {

class EmptyPanel;
class FoldOutPanel;
class OfflineMark;
class SortBar;
struct ScreenServices;

class SearchResultViewController final : public QWidget,
                                         public CellHost,
                                         private VideoListViewDelegate,
                                         private AsyncRequestDelegate {
public:
    static constexpr int kShortListTag = 10;

    explicit SearchResultViewController(ScreenServices& services, QWidget* parent = nullptr);
    ~SearchResultViewController() override;

    // An empty keyword keeps the current one.
    void setKeyword(const std::string& keyword, int filterType, int sortType);
    // The first page of the current query.
    void search();
    void setNextPage();
    void refresh() override { search(); }
    void showMore() override { setNextPage(); }
    // A kind from the panel; refused while a page loads.
    void filterClicked(int filterType);

    const std::string& keyword() const { return keyword_; }
    int filterType() const { return filterType_; }
    int sortType() const { return sortType_; }
    int pageIndex() const { return pageIndex_; }
    CellHostKind cellHostKind() const override { return CellHostKind::kSearchResult; }
    VideoListView& listView() const { return *listView_; }
    FoldOutPanel& kindPanel() const { return *filterView_; }
    bool emptyPanelShown() const;
    // The kind the panel shows as chosen.
    int shownKind() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void requestComplete(const RequestResult& result, int context) override;
    void requestError(const std::string& error, int context) override;
    void requestCompleteFromCache(const RequestResult& result,
                                  std::chrono::system_clock::time_point fetchedAt,
                                  int context) override;
    void showResult(const std::vector<Video>& videos);
    void initFilterView();
    void layoutViews();

    ScreenServices& services_;
    std::string keyword_;
    int filterType_ = 0;
    int sortType_ = 0;
    int pageIndex_ = 0;
    SortBar* sortView_;
    QButtonGroup* kinds_ = nullptr;
    std::unique_ptr<FoldOutPanel> filterView_;
    VideoListView* listView_;
    EmptyPanel* emptyPanel_;
    OfflineMark* offlineMark_;
    RequestOwner requests_;  // last: detached first when the screen goes
};

}  // namespace vexa
