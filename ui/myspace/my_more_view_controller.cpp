/*
 * Shows the full list of one my-space section as a grid of tiles under a count label, with an
 * empty panel and a waiting indicator floating over the list. Every load goes through
 * startLoading, which cancels the upload requests under way and empties the list. Tiles then come
 * from the paged upload model for the uploads, or from loadSectionRecords for the other sections.
 * Both paths end in tilesShown, which sets the count, shows or hides the empty panel and lays out
 * the grid. relayoutVideoCell places tiles by index into as many columns as the list's width
 * allows; it runs on each resize and after each deletion.
 */
#include "ui/myspace/my_more_view_controller.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/microblog_account.h"
#include "social/vexa_plumo.h"
#include "ui/lists/empty_panel.h"
#include "ui/lists/label_style.h"
#include "ui/lists/list_header_view.h"
#include "ui/lists/video_cell_view.h"
#include "ui/lists/view_tag.h"
#include "ui/myspace/my_view.h"
#include "ui/myspace/section_records.h"
#include "ui/shell/screen_services.h"
#include "ui/shell/waiting_indicator.h"

namespace vexa {
namespace {

constexpr int kCountHeight = 28;
// Distance between the origins of neighbouring tiles across and down; relayoutVideoCell adds a
// 5-pixel margin before the first column and the first row.
constexpr int kColumnStep = 105;
constexpr int kRowStep = 135;

}  // namespace

MyMoreViewController::MyMoreViewController(ScreenServices& services, int myKind,
                                           std::vector<Video> uploads, QWidget* parent)
    : QWidget(parent),
      services_(services),
      myKind_(myKind),
      uploads_(services.portal, kUploadPageSize, std::move(uploads)) {
    // Each page the model reports, whether the first or one fetched by showMore, goes through
    // showMoreVideo, which reads lastPage itself rather than the lambda's arguments.
    uploads_.pageShown = [this](const std::vector<Video>&, bool) { showMoreVideo(); };
    setWindowTitle(MyView::sectionTitle(myKind));
    fillBackground(this, QColor(0x1c, 0x1e, 0x22));
    moreCountLabel_ = new QLabel("共0个", this);
    moreCountLabel_->setAccessibleDescription("entry count");
    moreCountLabel_->setMargin(6);
    moreCountLabel_->setFixedHeight(kCountHeight);
    styleLabel(moreCountLabel_, 13, QColor(0xc8, 0xcc, 0xd2), QColor(0x3a, 0x3f, 0x47));
    moreScrollView_ = new VideoListView(this);
    moreScrollView_->setAccessibleName(MyView::sectionTitle(myKind));
    moreScrollView_->setListTag(myKind);
    moreScrollView_->setFullWidthRows(false);
    moreScrollView_->setTarget(this);
    // The second argument is true only for the uploads, the one section that fetches further pages
    // through showMore.
    moreScrollView_->initHeaderAndFooterView(true, myKind == kUploadsSection);
    QPalette listColours = moreScrollView_->palette();
    listColours.setColor(QPalette::Window, QColor(0x1c, 0x1e, 0x22));
    moreScrollView_->setPalette(listColours);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(moreCountLabel_);
    layout->addWidget(moreScrollView_, 1);
    showStyleView_ = new EmptyPanel(this);
    if (myKind == kUploadsSection) {
        showStyleView_->setText("当前没有视频");
    } else {
        showStyleView_->setText("暂无数据，点击图片刷新");
    }
    // A tap on the empty panel resets the count to 0 and runs the load again.
    showStyleView_->tapped = [this] { refresh(); };
    // Created at the centre of a widget that has no size yet; resizeEvent moves it over the list's
    // centre.
    createWaitingView(this, rect().center());
    // Only the downloads section follows the download manager, and only if the services offer a
    // watch. Progress events update the matching tiles in place; other events reread every record,
    // skipping finished downloads whose files are gone.
    if (myKind == kDownloadsSection && services_.watchDownloads) {
        downloadWatch_ = services_.watchDownloads([this](const DownloadEvent& event) {
            followDownloads(event, tiles(), [this] {
                loadSectionRecords(services_, this, kDownloadsSection, true,
                                   [this](const SectionRecords& records) { showRecords(records); });
            });
        });
    }
    showChannelTypeUpload();
}

MyMoreViewController::~MyMoreViewController() {
    // Reset before the other members are destroyed, so no download event can reach tiles() while
    // the controller is being torn down.
    downloadWatch_.reset();
}

QString MyMoreViewController::countText() const {
    return moreCountLabel_->text();
}

bool MyMoreViewController::emptyPanelShown() const {
    return !showStyleView_->isHidden();
}

// Rows that are not VideoCellView fail the cast and are left out of the count and the grid.
std::vector<VideoCellView*> MyMoreViewController::tiles() const {
    std::vector<VideoCellView*> result;
    for (QWidget* row : moreScrollView_->rows()) {
        if (auto* tile = dynamic_cast<VideoCellView*>(row)) {
            result.push_back(tile);
        }
    }
    return result;
}

void MyMoreViewController::setCount(int count) {
    moreCountLabel_->setText(QString("共%1个").arg(count));
}

void MyMoreViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The layout has placed the list by now; what floats over it follows.
    moveWaitingView(this, moreScrollView_->geometry().center());
    // Only a panel that is already visible is moved. showOver also shows the panel, so calling it
    // here unconditionally would bring back a hidden one.
    if (!showStyleView_->isHidden()) {
        showStyleView_->showOver(moreScrollView_->geometry());
    }
    // Recomputes the columns for the new width, without animation.
    relayoutVideoCell(false);
}

bool MyMoreViewController::startLoading() {
    // Refuses a second load while the indicator still waits, so taps on the empty panel cannot
    // stack requests; tilesShown ends the wait.
    if (isWaiting(this)) {
        return false;
    }
    // During a pull the list shows its own loading state, so the waiting view stays hidden.
    if (!moreScrollView_->isLoading()) {
        showWaitingView(this, true);
    }
    uploads_.cancel();
    moreScrollView_->cleanListView();
    return true;
}

void MyMoreViewController::showChannelTypeUpload() {
    if (startLoading()) {
        showMoreVideo();
    }
}

void MyMoreViewController::reloadUploads() {
    if (startLoading()) {
        // Asks the model for the first page again; the answer comes back through pageShown.
        uploads_.reload(user());
    }
}

std::string MyMoreViewController::user() const {
    // An empty user ID when there is no account.
    return services_.account != nullptr ? services_.account->vexaplumo().userID() : std::string();
}

void MyMoreViewController::refresh() {
    setCount(0);
    showChannelTypeUpload();
}

void MyMoreViewController::showMore() {
    // The other sections load all their records at once, so here only their header and footer are
    // laid out again.
    if (myKind_ != kUploadsSection) {
        moreScrollView_->relayoutHeaderAndFooterView();
        return;
    }
    uploads_.showMore(user());
}

void MyMoreViewController::showMoreVideo() {
    if (myKind_ == kUploadsSection) {
        // When logged out, an empty page stands in, so no tiles are added and tilesShown brings up
        // the empty panel.
        const bool loggedIn =
            services_.account != nullptr && services_.account->vexaplumo().isLoggedIn();
        const std::vector<Video> none;
        const std::vector<Video>& page = loggedIn ? uploads_.lastPage() : none;
        for (const Video& video : page) {
            auto* tile = new VideoCellView(services_, *this);
            // Upload tiles are tagged with the section, whereas download tiles carry their record
            // id so followDownloads can match them.
            moreScrollView_->addRow(tile, kUploadsSection);
            tile->showVideo(video);
            tile->setUploadVideoList(page);
        }
        // The count is of the tiles shown, every page loaded so far.
        tilesShown();
        return;
    }
    // Other sections read their records off the saved-lists runner, leaving out finished downloads
    // whose files are gone.
    loadSectionRecords(services_, this, myKind_, true,
                       [this](const SectionRecords& records) { showRecords(records); });
}

void MyMoreViewController::showRecords(const SectionRecords& records) {
    // Empties the list first, so a reread triggered by a download event replaces the tiles instead
    // of adding to them.
    moreScrollView_->cleanListView();
    if (myKind_ == kDownloadsSection) {
        for (const Downloading& record : records.downloads) {
            auto* tile = new VideoCellView(services_, *this);
            moreScrollView_->addRow(tile, record.id);
            tile->showDownloading(record);
        }
    } else {
        for (const Video& video : records.videos) {
            auto* tile = new VideoCellView(services_, *this);
            moreScrollView_->addRow(tile, myKind_);
            tile->showVideo(video);
        }
    }
    tilesShown();
}

void MyMoreViewController::tilesShown() {
    const int count = static_cast<int>(tiles().size());
    setCount(count);
    if (count == 0) {
        showStyleView_->showOver(moreScrollView_->geometry());
    } else {
        showStyleView_->hide();
    }
    relayoutVideoCell(true);
    moreScrollView_->relayoutHeaderAndFooterView();
    // Ends the wait begun in startLoading, which lets the next load through.
    showWaitingView(this, false);
}

void MyMoreViewController::relayoutVideoCell(bool animated) {
    // Three to a row on a phone's width; more when the window is wider.
    const int columns = std::max(1, (moreScrollView_->width() - 5) / kColumnStep);
    int index = 0;
    for (VideoCellView* tile : tiles()) {
        // With 3 columns, index 4 lands in column 1, row 1: x = 5 + 105 = 110, y = 5 + 135 = 140.
        const QRect place(5 + (index % columns) * kColumnStep, 5 + (index / columns) * kRowStep,
                          VideoCellView::kTileWidth, VideoCellView::kTileHeight);
        moreScrollView_->placeRow(tile, place, animated);
        ++index;
    }
    // Rounds up. For example, 7 tiles in 3 columns need 3 rows.
    const int rows = (index + columns - 1) / columns;
    // For 7 tiles in 3 columns the grid needs 5 + 3 × 135 = 410 pixels. Even a short grid gets a
    // content height 4 pixels over the list's own height.
    moreScrollView_->setContentHeight(std::max(5 + rows * kRowStep, moreScrollView_->height() + 4));
}

// The cell reports how many tiles are left; that number becomes the count directly, and the
// remaining tiles close ranks.
void MyMoreViewController::rowDeleted(VideoCellView* row, int, int left) {
    moreScrollView_->removeRow(row);
    setCount(left);
    relayoutVideoCell(true);
}

}  // namespace vexa
