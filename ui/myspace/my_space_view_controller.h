// The "我的" tab: four sections (downloads, favourites, uploads, watch later), each a title
// bar over a strip of up to ten tiles; the downloads' tiles follow their progress live, and
// a long press puts the strips into edit mode.
#pragma once

#include <QWidget>
#include <map>
#include <optional>
#include <vector>

#include "app/saved_lists.h"
#include "app/upload_list_model.h"
#include "data/video.h"
#include "downloads/download_events.h"
#include "social/account_events.h"
#include "ui/lists/cell_host.h"

class QScrollArea;
class QVBoxLayout;

namespace vexa {

class MyView;
class TileStrip;
struct SectionRecords;
struct ScreenServices;

class MySpaceViewController final : public QWidget, public CellHost {
public:
    static constexpr int kMaxTiles = 10;
    static constexpr int kUploadTileTag = 100;

    explicit MySpaceViewController(ScreenServices& services, QWidget* parent = nullptr);
    ~MySpaceViewController() override;

    // The tab was chosen: the whole page is built again once the uploads have answered.
    void showMyListview();
    // Rebuilds one strip; its tiles take `editable`.
    void refreshScrollView(int section, bool editable);

    CellHostKind cellHostKind() const override { return CellHostKind::kMySpace; }
    void rowDeleted(VideoCellView* row, int listTag, int left) override;

    TileStrip* strip(int section) const;
    MyView* bar(int section) const;
    // The empty label of a strip, if it shows one.
    bool showsEmptyLabel(int section) const;

    // Opens a section's full list, as its "more" button does.
    void openMore(int section);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void askUploads();
    void showListView();
    void fillStrip(int section, const SectionRecords& records, bool editable);
    void fillUploads();
    void setEmpty(int section);
    void downloadsChanged(const DownloadEvent& event);
    // Whether the strip's tiles show their delete buttons.
    bool inEditMode(int section) const;

    ScreenServices& services_;
    QScrollArea* myScrollView_;
    QWidget* page_;
    QVBoxLayout* sections_;  // the bars and strips, top to bottom
    std::map<int, TileStrip*> scrollViewDictionary_;
    std::map<int, MyView*> bars_;
    SavedListListeners::Subscription savedListsWatch_;
    DownloadListeners::Subscription downloadWatch_;
    AccountListeners::Subscription accountWatch_;
    bool observingDownloads_ = false;
    UploadListModel uploads_;
};

}  // namespace vexa
