/*
 * Drives one channel's paged list from a channel model. The constructor wires the model's hooks to
 * this screen, and user actions such as a sort segment, a catalogue button, a pull, asking for
 * more or an empty-panel tap are passed on to the model. Each load start clears the rows, rebuilds
 * the catalogue strips when the channel has changed, and applies the sort bar, title and layout
 * again from the model's channel info. Pages are appended as they arrive, with a focus header
 * widget placed at the first appended row when a page carries focus videos, and each page replaces
 * the shared play list.
 */
#include "ui/browse/video_list_view_controller.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include "app/current_play_list.h"
#include "app/strings.h"
#include "app/video_row_look.h"
#include "platform/qt/toast.h"
#include "ui/browse/catalogue_strip.h"
#include "ui/browse/fold_out_panel.h"
#include "ui/browse/list_below_bar.h"
#include "ui/browse/sort_bar.h"
#include "ui/browse/video_header_view.h"
#include "ui/lists/empty_panel.h"
#include "ui/lists/label_style.h"
#include "ui/lists/list_header_view.h"
#include "ui/shell/phone_window.h"
#include "ui/shell/screen_services.h"
#include "ui/shell/waiting_indicator.h"
#include "ui/widgets/choice_button.h"
#include "ui/widgets/offline_mark.h"

namespace vexa {

VideoListViewController::VideoListViewController(ScreenServices& services, QWidget* parent)
    : QWidget(parent), services_(services), model_(services.portal) {
    model_.loadStarted = [this] { loadStarted(); };
    model_.rowsAdded = [this](const ChannelRows& added) { rowsAdded(added); };
    model_.pageArrived = [this](const std::vector<Video>& page) {
        // Every page that arrives replaces the shared play list with just that page.
        services_.playList.setVideoList({page.begin(), page.end()});
    };
    model_.emptyShown = [this] { showEmptyState(); };
    model_.noMoreShown = [this] { noMoreShown(); };
    model_.loadEnded = [this] { finishLoading(); };
    model_.keptFrom = [this](std::chrono::system_clock::time_point when) {
        offlineMark_->keptFrom(when);
    };
    setWindowTitle("精选");
    fillBackground(this, QColor(0xee, 0xf0, 0xf2));

    listView_ = new VideoRowList(services_, this);
    listView_->setAccessibleName("视频列表");
    listView_->refresh = [this] { refresh(); };
    // The list asks the model directly for the next page and uses its answer.
    listView_->showMore = [this] { return model_.showMore(); };
    listView_->initHeaderAndFooterView(true, true);

    // Segment indices 0 to 2 go to setSortType as the sort type; the prefix gives accessible names
    // such as "排序：最热".
    sortView_ = new SortBar("筛选", {"最新", "最热", "评分"}, "排序：", 132, this);
    sortView_->toggled = [this] { catalogue_->toggle(); };
    sortView_->segmentChosen = [this](int index) { setSortType(index); };

    catalogue_ = std::make_unique<FoldOutPanel>(
        this, [this] { layoutViews(); }, [this] { layoutViews(); });
    emptyPanel_ = new EmptyPanel(this);
    emptyPanel_->tapped = [this] { model_.refresh(); };
    // The mark is a child of the list, so it moves with it.
    offlineMark_ = new OfflineMark(listView_);

    createWaitingView(this, rect().center());
    layoutViews();
}

void VideoListViewController::setTitle(const QString& title) {
    setWindowTitle(title);
    // The title is set even when there is no window; only the notice needs one.
    if (services_.window != nullptr) {
        services_.window->screenTitleChanged(this);
    }
}

VideoListViewController::~VideoListViewController() = default;

bool VideoListViewController::emptyPanelShown() const {
    return !emptyPanel_->isHidden();
}

VideoHeaderView* VideoListViewController::focusHeader() const {
    // Returns the last focus header that rowsAdded created.
    return static_cast<VideoHeaderView*>(focusHeader_.data());
}

bool VideoListViewController::catalogueOpen() const {
    return catalogue_->isOpen();
}

void VideoListViewController::layoutViews() {
    // The bar height is 0 for channels whose info has no sort bar.
    layoutListBelowBar(*this, *sortView_, sortBarShown_ ? kSortBarHeight : 0, *catalogue_,
                       *listView_, *emptyPanel_);
    // Strips take the screen width; their heights stay as initCatalogView set them.
    for (QScrollArea* strip : catalogStrips_) {
        strip->resize(width(), strip->height());
    }
}

void VideoListViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
}

void VideoListViewController::keyPressEvent(QKeyEvent* event) {
    // Escape is taken only while the catalogue is open; otherwise it goes to QWidget's handler.
    if (event->key() == Qt::Key_Escape && catalogue_->isOpen()) {
        hideCatalogView(true, true);
        return;
    }
    QWidget::keyPressEvent(event);
}

void VideoListViewController::setupSortBar() {
    const ChannelInfo& info = model_.info();
    // Only sortBarShown_ is stored here; the layout that uses it runs later in loadStarted.
    sortView_->setToggleVisible(info.catalogueToggle);
    sortBarShown_ = info.sortBar;
}

void VideoListViewController::setChannelType(int channelType) {
    model_.setChannelType(channelType);
}

void VideoListViewController::setSortType(int sortType) {
    model_.setSortType(sortType);
}

void VideoListViewController::refresh() {
    model_.refresh();
}

void VideoListViewController::showMore() {
    listView_->rows().askMore();
}

void VideoListViewController::clean() {
    model_.clean();
    listView_->rows().clear();
    listView_->relayoutHeaderAndFooterView();
}

void VideoListViewController::loadStarted() {
    // A pull to refresh shows its own spinner.
    if (!listView_->isLoading()) {
        showWaitingView(this, true);
    }
    listView_->rows().clear();
    // A new load assumes more pages until noMoreShown says otherwise.
    listView_->rows().setHasMore(true);
    emptyPanel_->hide();
    offlineMark_->clear();
    // The catalogue is rebuilt only when the channel differs from the one it was built for, and it
    // is closed first without animation.
    if (model_.channelType() != shownChannel_) {
        hideCatalogView(true, false);
        shownChannel_ = model_.channelType();
        initCatalogView();
    }
    // The sort bar, title and layout are applied again on every load, after any catalogue rebuild,
    // from the model's current info.
    setupSortBar();
    setTitle(QString::fromStdString(model_.info().title));
    layoutViews();
}

void VideoListViewController::noMoreShown() {
    // Only a pull asks again.
    listView_->rows().setHasMore(false);
    showToast(this, QString::fromStdString(localizedString("channel_nomorevideo")));
}

void VideoListViewController::rowsAdded(const ChannelRows& added) {
    emptyPanel_->hide();
    VideoRowModel& rows = listView_->rows();
    // first is the row count before appending; example: with 20 rows shown, a page with focus
    // videos puts the focus row at 20 and its videos from 21.
    const int first = rows.rowCount();
    std::vector<VideoRowItem> items;
    if (!added.focus.empty()) {
        // The focus placeholder row comes before the page's videos.
        items.push_back(otherRowItem(VideoRowItem::Kind::kFocus));
    }
    const int channelType = model_.channelType();
    for (const Video& video : added.rows) {
        items.push_back(videoRowItem(video, channelRowLook(video, channelType), true));
    }
    rows.append(std::move(items));
    if (!added.focus.empty()) {
        auto* header = new VideoHeaderView(services_);
        // The header is built without a parent, given to the list at the focus row and then
        // filled; focusHeader_ then points to the newest one.
        listView_->setFocusWidget(first, header, VideoHeaderView::kHeight);
        header->showVideos(added.focus);
        focusHeader_ = header;
    }
    if (rowsShown) {
        // The call is deferred to a later event-loop turn and dropped if this screen is destroyed;
        // the hook is checked again when it runs.
        QTimer::singleShot(0, this, [this] {
            if (rowsShown) {
                rowsShown();
            }
        });
    }
}

void VideoListViewController::finishLoading() {
    listView_->relayoutHeaderAndFooterView();
    showWaitingView(this, false);
}

void VideoListViewController::showEmptyState() {
    emptyPanel_->showOver(listView_->geometry());
}

void VideoListViewController::initCatalogView() {
    // Deleting a strip also deletes its button group, which is the strip's child, so
    // catalogGroups_ is only cleared.
    for (QScrollArea* strip : catalogStrips_) {
        delete strip;
    }
    catalogStrips_.clear();
    catalogGroups_.clear();
    const std::vector<std::string> rows = ChannelFilter::getFilterType(model_.channelType());
    // Each filter type gets one row of kCatalogueRowHeight, so the open height is the row count
    // times that.
    catalogue_->setOpenHeight(static_cast<int>(rows.size()) * kCatalogueRowHeight);
    for (size_t r = 0; r < rows.size(); ++r) {
        auto* strip = new CatalogueStrip(catalogue_->panel());
        strip->setGeometry(0, static_cast<int>(r) * kCatalogueRowHeight, width(),
                           kCatalogueRowHeight);
        strip->setAccessibleName(QString::fromStdString(rows[r]));
        // The button widget gets its content width below, which can be wider than the strip.
        auto* buttons = new QWidget;
        auto* group = new QButtonGroup(strip);
        int x = 10;
        const std::vector<ChannelFilter> values =
            ChannelFilter::getChannelFilter(model_.channelType(), rows[r]);
        for (size_t i = 0; i < values.size(); ++i) {
            auto* button = new ChoiceButton(QString::fromStdString(values[i].filterName), buttons);
            button->setAccessibleName(
                QString::fromStdString(rows[r] + "：" + values[i].filterName));
            button->setStyleSheet(
                "QPushButton { color: white; font-family: Arial; font-size: 12px; border: none;"
                " padding: 0 6px; background: transparent; }"
                "QPushButton[chosen=\"true\"] { background: #2f7be0; border-radius: 4px; }");
            button->adjustSize();
            // Example: buttons 40 and 50 wide sit at x 10 and 60, leaving x at 120 as the content
            // width.
            button->setGeometry(x, 3, button->width(), kCatalogueRowHeight - 6);
            x += button->width() + 10;
            // Here the ids are positions in the row, unlike the top list's category ids.
            group->addButton(button, static_cast<int>(i));
        }
        buttons->resize(x, kCatalogueRowHeight);
        strip->setButtons(buttons);
        // Each row starts with its first value chosen.
        choose(*group, 0);
        connect(group, &QButtonGroup::idClicked, this,
                [this, row = static_cast<int>(r)](int index) { handleButton(row, index); });
        catalogStrips_.push_back(strip);
        catalogGroups_.push_back(group);
    }
}

void VideoListViewController::handleButton(int row, int index) {
    // A row with no group is ignored.
    if (row < 0 || row >= static_cast<int>(catalogGroups_.size())) {
        return;
    }
    const int channelType = model_.channelType();
    // When the model refuses the choice, no marks are changed here.
    if (!model_.chooseFilter(row, index)) {
        return;
    }
    // Only the music channel combines rows; elsewhere one row carries the choice.
    if (channelType != channel_type::kMusic) {
        for (size_t other = 0; other < catalogGroups_.size(); ++other) {
            if (static_cast<int>(other) != row) {
                // Every other row goes back to its first value, so only this row shows a choice.
                choose(*catalogGroups_[other], 0);
            }
        }
    }
    // The clicked button is marked last, after the other rows are reset.
    choose(*catalogGroups_[row], index);
}

void VideoListViewController::hideCatalogView(bool hide, bool animation) {
    catalogue_->hide(hide, animation);
}

}  // namespace vexa
