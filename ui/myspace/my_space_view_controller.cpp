/*
 * Builds the my-space tab as a scrolled page of section bars, each above a strip of tiles, and
 * keeps the strips in step with the stores. showMyListview tears the page down and asks the upload
 * model for its first page. That answer builds the bars and strips through showListView, which
 * fills the uploads strip and queues reads for the other three sections. After that, model answers
 * only refill the uploads strip. Events from the saved lists, the download manager and the account
 * rebuild single strips through refreshScrollView, keeping each strip's edit mode. Strips and bars
 * are looked up by section number in two maps that are emptied on each rebuild.
 */
#include "ui/myspace/my_space_view_controller.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/microblog_account.h"
#include "ui/lists/label_style.h"
#include "ui/lists/list_row.h"
#include "ui/lists/video_cell_view.h"
#include "ui/lists/view_tag.h"
#include "ui/myspace/my_more_view_controller.h"
#include "ui/myspace/my_view.h"
#include "ui/myspace/section_records.h"
#include "ui/myspace/tile_strip.h"
#include "ui/shell/phone_window.h"
#include "ui/shell/screen_services.h"
#include "ui/shell/waiting_indicator.h"

namespace vexa {
namespace {

// Page size asked of the upload model here; fillUploads still stops at kMaxTiles.
constexpr int kUploadsShown = 10;

// The first tile of the uploads: it offers to upload a video of one's own.
class UploadTile final : public ListRow {
public:
    explicit UploadTile(std::function<void()> pressed) : pressed_(std::move(pressed)) {
        resize(VideoCellView::kTileWidth, VideoCellView::kTileHeight);
        setAccessibleName("上传");
        auto* icon = new QLabel(this);
        icon->setPixmap(QIcon(":/images/upload_button").pixmap(48, 48));
        icon->setAlignment(Qt::AlignCenter);
        icon->setGeometry(0, 10, width(), 60);
        auto* title = new QLabel("上传", this);
        title->setAlignment(Qt::AlignCenter);
        styleLabel(title, 13, Qt::white);
        title->setGeometry(0, 76, width(), 24);
    }
    void tapped() override {
        // Deferred through a zero timer bound to this tile, so the callback runs after the tap
        // handling returns and is dropped if the tile is deleted first.
        QTimer::singleShot(0, this, [this] { pressed_(); });
    }

private:
    std::function<void()> pressed_;
};

void addEmptyLabel(TileStrip* strip) {
    // A direct child of the strip's content, with the accessible description that showsEmptyLabel
    // searches for; it is placed at a fixed position, not laid out.
    auto* label = new QLabel("暂无数据", strip->content());
    label->setAccessibleDescription("empty section");
    label->setFont(QFont("Arial"));
    styleLabel(label, 15, QColor(0x9a, 0x9a, 0x9a));
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(100, 55, 120, 30);
    label->show();
}

}  // namespace

MySpaceViewController::MySpaceViewController(ScreenServices& services, QWidget* parent)
    : QWidget(parent), services_(services), uploads_(services.portal, kUploadsShown) {
    // Before the page is built its strips are gone: the answer builds it. After, it fills
    // the uploads' strip again.
    uploads_.pageShown = [this](const std::vector<Video>&, bool) {
        if (strip(kUploadsSection) == nullptr) {
            showListView();
        } else {
            fillUploads();
        }
    };
    setWindowTitle("我的");
    fillBackground(this, QColor(0x1c, 0x1e, 0x22));
    myScrollView_ = new QScrollArea(this);
    myScrollView_->setFrameShape(QFrame::NoFrame);
    myScrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    myScrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    myScrollView_->setWidgetResizable(true);
    myScrollView_->setAccessibleName("我的空间");
    // Created without a parent; setWidget below makes the scroll area its owner.
    page_ = new QWidget;
    page_->setAutoFillBackground(false);
    // The sections stack from the top; a page shorter than the screen leaves room below.
    sections_ = new QVBoxLayout(page_);
    sections_->setContentsMargins(0, 0, 0, 0);
    sections_->setSpacing(0);
    sections_->addStretch();
    myScrollView_->setWidget(page_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(myScrollView_);
    myScrollView_->viewport()->setAutoFillBackground(false);
    createWaitingView(this, rect().center());
    // A change to one list rebuilds just its strip, and play-history changes are ignored. Any
    // other event rebuilds both saved-list strips. Each strip keeps edit mode if any of its tiles
    // were editable.
    savedListsWatch_ = services_.savedLists.subscribe([this](const SavedListEvent& event) {
        if (const auto* changed = std::get_if<SavedListChanged>(&event)) {
            if (changed->list != kPlayHistory) {
                const int section =
                    changed->list == kFavourites ? kFavouritesSection : kWatchLaterSection;
                refreshScrollView(section, inEditMode(section));
            }
            return;
        }
        for (const int section : {kFavouritesSection, kWatchLaterSection}) {
            refreshScrollView(section, inEditMode(section));
        }
    });
}

MySpaceViewController::~MySpaceViewController() {
    // Dropped before the strips and the upload model are destroyed, so no saved-list or download
    // event lands on a half-destroyed page.
    savedListsWatch_.reset();
    downloadWatch_.reset();
}

TileStrip* MySpaceViewController::strip(int section) const {
    // Null before the page is built and after showMyListview empties the maps; pageShown relies on
    // this to tell whether the page exists.
    auto found = scrollViewDictionary_.find(section);
    return found != scrollViewDictionary_.end() ? found->second : nullptr;
}

MyView* MySpaceViewController::bar(int section) const {
    auto found = bars_.find(section);
    return found != bars_.end() ? found->second : nullptr;
}

bool MySpaceViewController::showsEmptyLabel(int section) const {
    TileStrip* found = strip(section);
    if (found == nullptr) {
        return false;
    }
    // Only direct children of the content are searched, which is where addEmptyLabel puts the
    // label.
    for (QLabel* label : found->content()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->accessibleDescription() == "empty section" && !label->isHidden()) {
            return true;
        }
    }
    return false;
}

void MySpaceViewController::showMyListview() {
    if (isWaiting(this)) {
        return;  // the opening before is still waiting for its answer
    }
    // The bars and strips are hidden now and deleted on the next event-loop turn. The stretch in
    // sections_ is not a widget, so it survives and stays last.
    for (QWidget* child : page_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    // Emptied right away, so until the uploads answer, strip() returns null, and pageShown then
    // builds the page.
    scrollViewDictionary_.clear();
    bars_.clear();
    moveWaitingView(this, rect().center());
    showWaitingView(this, true);
    // Subscribed only on the first opening; later openings keep the same watches.
    if (!observingDownloads_) {
        observingDownloads_ = true;
        QPointer<QWidget> self(this);
        if (services_.watchDownloads) {
            downloadWatch_ = services_.watchDownloads(
                [this](const DownloadEvent& event) { downloadsChanged(event); });
        }
        // The uploads are the user's: another user, or none, has others.
        accountWatch_ = services_.watchAccount([this, self](const AccountEvent& event) {
            if (std::holds_alternative<LoggedIn>(event) ||
                std::holds_alternative<LoggedOut>(event)) {
                // Posted to the main queue, where self is checked before touching the page.
                services_.mainQueue.post([this, self] {
                    if (self) {
                        refreshScrollView(kUploadsSection, false);
                    }
                });
            }
        });
    }
    // The answer comes back through pageShown, which builds the whole page because the strips are
    // gone now.
    askUploads();
}

void MySpaceViewController::askUploads() {
    uploads_.reload(services_.account != nullptr ? services_.account->vexaplumo().userID()
                                                 : std::string());
}

void MySpaceViewController::showListView() {
    // From kDownloadsSection to kWatchLaterSection in order, so each bar sits directly above its
    // strip.
    for (int section = kDownloadsSection; section <= kWatchLaterSection; ++section) {
        auto* bar = new MyView(section, page_);
        // The section is captured by value, so each bar opens its own list.
        bar->moreButtonClicked = [this, section] { openMore(section); };
        bars_[section] = bar;
        auto* strip = new TileStrip(section, page_);
        strip->setAccessibleName(MyView::sectionTitle(section));
        scrollViewDictionary_[section] = strip;
        // Before the stretch, which stays last.
        sections_->insertWidget(sections_->count() - 1, bar);
        sections_->insertWidget(sections_->count() - 1, strip);
    }
    // The uploads are already in the model and fill at once; the other three strips wait for their
    // reads.
    fillUploads();
    for (int section : {kDownloadsSection, kFavouritesSection, kWatchLaterSection}) {
        // skipVanished is true here, so finished downloads whose files are gone are left out.
        loadSectionRecords(
            services_, this, section, true,
            [this, section](const SectionRecords& records) { fillStrip(section, records, false); });
    }
    // The waiting indicator goes once the last strip is in: the reads run in order.
    loadSectionRecords(services_, this, kWatchLaterSection, true,
                       [this](const SectionRecords&) { showWaitingView(this, false); });
}

void MySpaceViewController::fillStrip(int section, const SectionRecords& records, bool editable) {
    TileStrip* target = strip(section);
    if (target == nullptr) {
        return;
    }
    target->clear();
    int shown = 0;
    if (section == kDownloadsSection) {
        for (const Downloading& record : records.downloads) {
            // shown++ == kMaxTiles adds records while shown is 0 to 9 and breaks on the 11th
            // record, so 12 records give 10 tiles.
            if (shown++ == kMaxTiles) {
                break;
            }
            auto* tile = new VideoCellView(services_, *this);
            // Download tiles are tagged with their record id so followDownloads can find them;
            // video tiles carry the section instead.
            target->addTile(tile, record.id);
            tile->setEditable(editable);
            tile->showDownloading(record);
        }
    } else {
        for (const Video& video : records.videos) {
            if (shown++ == kMaxTiles) {
                break;
            }
            auto* tile = new VideoCellView(services_, *this);
            target->addTile(tile, section);
            tile->setEditable(editable);
            tile->showVideo(video);
        }
    }
    const bool empty =
        section == kDownloadsSection ? records.downloads.empty() : records.videos.empty();
    // bar() is not null here, since bars and strips are created and cleared together. The more
    // button shows only when there are records to list.
    bar(section)->moreBtn()->setVisible(!empty);
    if (empty) {
        addEmptyLabel(target);
    }
    target->relayout(false);
}

void MySpaceViewController::fillUploads() {
    TileStrip* target = strip(kUploadsSection);
    if (target == nullptr) {
        return;
    }
    target->clear();
    // The upload tile comes first even with no uploads; its own tag sets it apart from the video
    // tiles.
    target->addTile(new UploadTile([this] {
                        if (services_.uploadClicked) {
                            services_.uploadClicked();
                        }
                    }),
                    kUploadTileTag);
    int shown = 0;
    // Rebuilt from the model's latest page, with up to ten video tiles after the upload tile.
    for (const Video& video : uploads_.lastPage()) {
        if (shown++ == kMaxTiles) {
            break;
        }
        auto* tile = new VideoCellView(services_, *this);
        target->addTile(tile, kUploadsSection);
        tile->showVideo(video);
        tile->setUploadVideoList(uploads_.lastPage());
    }
    bar(kUploadsSection)->moreBtn()->setVisible(!uploads_.lastPage().empty());
    // With no uploads, the upload tile stays and the empty label is added beside it.
    if (uploads_.lastPage().empty()) {
        addEmptyLabel(target);
    }
    target->relayout(false);
}

void MySpaceViewController::refreshScrollView(int section, bool editable) {
    // Nothing to refresh before the page exists.
    if (strip(section) == nullptr) {
        return;
    }
    if (section == kUploadsSection) {
        // The model's answer refills the strip through pageShown, so `editable` does not apply to
        // the uploads.
        askUploads();
        return;
    }
    // skipVanished is false on a refresh, so finished downloads whose files are gone stay listed.
    loadSectionRecords(services_, this, section, false,
                       [this, section, editable](const SectionRecords& records) {
                           fillStrip(section, records, editable);
                       });
}

void MySpaceViewController::rowDeleted(VideoCellView*, int, int) {
    // The saved lists or the download manager tell of the deletion: the strip is rebuilt,
    // still in edit mode.
}

bool MySpaceViewController::inEditMode(int section) const {
    TileStrip* found = strip(section);
    if (found == nullptr) {
        return false;
    }
    for (QWidget* tile : found->tiles()) {
        // One editable tile puts the whole strip in edit mode. The upload tile is not a
        // VideoCellView, so the cast skips it.
        if (auto* cell = dynamic_cast<VideoCellView*>(tile); cell != nullptr && cell->editable()) {
            return true;
        }
    }
    return false;
}

void MySpaceViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Qt lays out the page itself; only the floating waiting indicator needs moving.
    moveWaitingView(this, rect().center());
}

void MySpaceViewController::downloadsChanged(const DownloadEvent& event) {
    // Download events that arrive before the page exists are dropped.
    if (TileStrip* downloads = strip(kDownloadsSection)) {
        std::vector<VideoCellView*> tiles;
        for (QWidget* tile : downloads->tiles()) {
            if (auto* cell = dynamic_cast<VideoCellView*>(tile)) {
                tiles.push_back(cell);
            }
        }
        // Progress and changes to a shown record update tiles in place; any other event rebuilds
        // the strip, keeping its edit mode.
        followDownloads(event, tiles, [this] {
            refreshScrollView(kDownloadsSection, inEditMode(kDownloadsSection));
        });
    }
}

void MySpaceViewController::openMore(int section) {
    // The latest uploads page is handed over whatever the section; the uploads list then pages on
    // after it.
    auto* more = new MyMoreViewController(services_, section, uploads_.lastPage());
    services_.window->pushScreen(more, more->windowTitle());
}

}  // namespace vexa
