// The full list of one my-space section as a grid of tiles, three to a row: the downloads
// (following their progress), the favourites, the uploads (paged, 50 at a time) or watch
// later, with the number of entries above.
#pragma once

#include <QWidget>
#include <vector>

#include "app/upload_list_model.h"
#include "data/video.h"
#include "downloads/download_events.h"
#include "ui/lists/cell_host.h"
#include "ui/lists/video_list_view.h"

class QLabel;

namespace vexa {

class EmptyPanel;
struct SectionRecords;
struct ScreenServices;

class MyMoreViewController final : public QWidget, public CellHost, private VideoListViewDelegate {
public:
    static constexpr int kUploadPageSize = 50;

    // `myKind`: 1 downloads, 2 favourites, 3 uploads (starting from `uploads`), 4 watch later.
    MyMoreViewController(ScreenServices& services, int myKind, std::vector<Video> uploads,
                         QWidget* parent = nullptr);
    ~MyMoreViewController() override;

    int getMyKind() const { return myKind_; }
    QString countText() const;
    VideoListView& moreScrollView() const { return *moreScrollView_; }
    bool emptyPanelShown() const;
    std::vector<VideoCellView*> tiles() const;

    void refresh() override;
    void showMore() override;
    CellHostKind cellHostKind() const override { return CellHostKind::kMyMore; }
    void rowDeleted(VideoCellView* row, int listTag, int left) override;
    // The application came back to the front on this screen: the uploads load anew from the
    // first one, as something may have been uploaded meanwhile.
    void reloadUploads();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows the waiting indicator (unless a pull shows its own), gives up the requests on
    // their way and empties the list; false while a load is already under way.
    bool startLoading();
    void showChannelTypeUpload();
    std::string user() const;
    void showMoreVideo();
    void showRecords(const SectionRecords& records);
    // The count, the empty panel and the grid, once the tiles are in.
    void tilesShown();
    void relayoutVideoCell(bool animated);
    void setCount(int count);

    ScreenServices& services_;
    const int myKind_;
    QLabel* moreCountLabel_;
    VideoListView* moreScrollView_;
    EmptyPanel* showStyleView_;
    DownloadListeners::Subscription downloadWatch_;
    // Its pages start after every upload handed over or loaded.
    UploadListModel uploads_;
};

}  // namespace vexa
