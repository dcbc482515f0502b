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

#include "app/play_list_notifications.h"
#include "app/strings.h"
#include "data/web_api.h"
#include "platform/qt/toast.h"
#include "platform/services/notification_center.h"
#include "ui/browse/catalogue_strip.h"
#include "ui/browse/fold_out_panel.h"
#include "ui/browse/list_below_bar.h"
#include "ui/browse/sort_bar.h"
#include "ui/browse/video_header_view.h"
#include "ui/lists/empty_panel.h"
#include "ui/lists/label_style.h"
#include "ui/lists/list_header_view.h"
#include "ui/lists/video_cell_view.h"
#include "ui/lists/view_tag.h"
#include "ui/shell/phone_window.h"
#include "ui/shell/screen_services.h"
#include "ui/shell/waiting_indicator.h"
#include "ui/widgets/choice_button.h"
#include "ui/widgets/offline_mark.h"

namespace vexa {
namespace {

constexpr int kListContext = 0;
constexpr int kFocusContext = 1;
constexpr int kManualContext = 2;
constexpr int kFocusHeaderTag = 1;
constexpr const char* kMusicRows[] = {"风格", "地区", "年代", "类别", "版本"};

}  // namespace

VideoListViewController::VideoListViewController(ScreenServices& services, QWidget* parent)
    : QWidget(parent), services_(services), requests_(services.mainQueue, *this) {
    setWindowTitle("精选");
    fillBackground(this, QColor(0xee, 0xf0, 0xf2));

    listView_ = new VideoListView(this);
    listView_->setAccessibleName("视频列表");
    listView_->setTarget(this);
    listView_->initHeaderAndFooterView(true, true);

    sortView_ = new SortBar("筛选", {"最新", "最热", "评分"}, "排序：", 132, this);
    sortView_->toggled = [this] { catalogue_->toggle(); };
    sortView_->segmentChosen = [this](int index) { setSortType(index); };

    catalogue_ = std::make_unique<FoldOutPanel>(
        this, [this] { layoutViews(); },
        [this] {
            listView_->relayoutHeaderAndFooterView();
            relayoutVideoCell(false);
        });
    emptyPanel_ = new EmptyPanel(this);
    emptyPanel_->tapped = [this] { setChannelType(channelType_); };
    offlineMark_ = new OfflineMark(listView_);

    createWaitingView(this, rect().center());
    layoutViews();
}

void VideoListViewController::setTitle(const QString& title) {
    setWindowTitle(title);
    if (services_.window != nullptr) {
        services_.window->screenTitleChanged(this);
    }
}

VideoListViewController::~VideoListViewController() = default;

bool VideoListViewController::emptyPanelShown() const {
    return !emptyPanel_->isHidden();
}

bool VideoListViewController::catalogueOpen() const {
    return catalogue_->isOpen();
}

void VideoListViewController::layoutViews() {
    layoutListBelowBar(*this, *sortView_, sortBarShown_ ? kSortBarHeight : 0, *catalogue_,
                       *listView_, *emptyPanel_);
    for (QScrollArea* strip : catalogStrips_) {
        strip->resize(width(), strip->height());
    }
}

void VideoListViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
    if (!listView_->rows().empty()) {
        relayoutVideoCell(false);
    }
}

void VideoListViewController::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && catalogue_->isOpen()) {
        hideCatalogView(true, true);
        return;
    }
    QWidget::keyPressEvent(event);
}

void VideoListViewController::setupSortBar() {
    const ChannelInfo info = channelInfo(channelType_);
    sortView_->setToggleVisible(info.catalogueToggle);
    sortBarShown_ = info.sortBar;
}

void VideoListViewController::setChannelType(int channelType) {
    loadChannel(channelType, channelType != channelType_);
}

void VideoListViewController::loadChannel(int channelType, bool newChoice) {
    if (isWaiting(this) && !newChoice) {
        return;
    }
    if (!listView_->isLoading()) {
        showWaitingView(this, true);
    }
    requests_.cancelAll();
    listView_->cleanListView();
    emptyPanel_->hide();
    offlineMark_->clear();
    if (channelType != channelType_) {
        hideCatalogView(true, false);
        channelType_ = channelType;
        channelFilter_.reset();
        initCatalogView();
    }
    setupSortBar();
    setTitle(QString::fromStdString(channelInfo(channelType).title));
    listDataCompleted_ = focusDataCompleted_ = manualDataCompleted_ = false;
    showFlag_ = false;
    pageIndex_ = 1;
    layoutViews();
    switch (channelInfo(channelType).request) {
        case ChannelRequest::kHome:
            WebApi::getRecommendVideoImage(&requests_, kFocusContext);
            WebApi::getManualRecommendVideoList(&requests_, kManualContext);
            WebApi::getRecommendVideoList(&requests_, kListContext);
            break;
        case ChannelRequest::kNone:
            showWaitingView(this, false);
            break;
        default:
            sendListRequest(1);
            break;
    }
}

void VideoListViewController::sendListRequest(int page) {
    const auto filter = [](const std::optional<ChannelFilter>& value) {
        return value ? &*value : nullptr;
    };
    if (channelInfo(channelType_).request == ChannelRequest::kMusicList) {
        WebApi::getChannelYYVideoList(filter(musicFilters_[0]), filter(musicFilters_[1]),
                                      filter(musicFilters_[2]), filter(musicFilters_[3]),
                                      filter(musicFilters_[4]), sortType_ != 0, page, &requests_,
                                      kListContext);
    } else {
        WebApi::getChannelVideoList(channelType_, sortType_, filter(channelFilter_), page,
                                    &requests_, kListContext);
    }
}

void VideoListViewController::setSortType(int sortType) {
    const bool newChoice = sortType != sortType_;
    sortType_ = sortType;
    loadChannel(channelType_, newChoice);
}

void VideoListViewController::setChannelFilter(const ChannelFilter& filter) {
    channelFilter_ = filter;
    loadChannel(channelType_, true);
}

void VideoListViewController::refresh() {
    setChannelType(channelType_);
}

void VideoListViewController::showMore() {
    setNextPage();
}

void VideoListViewController::setNextPage() {
    if (channelType_ == channel_type::kHome || isWaiting(this) ||
        channelInfo(channelType_).request == ChannelRequest::kNone) {
        listView_->relayoutHeaderAndFooterView();
        return;
    }
    ++pageIndex_;
    listDataCompleted_ = focusDataCompleted_ = manualDataCompleted_ = false;
    sendListRequest(pageIndex_);
}

void VideoListViewController::clean() {
    requests_.cancelAll();
    listView_->cleanListView();
    listView_->relayoutHeaderAndFooterView();
    showWaitingView(this, false);
}

void VideoListViewController::requestComplete(const RequestResult& result, int context) {
    const auto* videos = std::get_if<std::vector<Video>>(&result);
    answered(context, videos != nullptr ? std::optional(*videos) : std::vector<Video>{});
}

void VideoListViewController::requestCompleteFromCache(
    const RequestResult& result, std::chrono::system_clock::time_point fetchedAt, int context) {
    offlineMark_->keptFrom(fetchedAt);
    requestComplete(result, context);
}

void VideoListViewController::requestError(const std::string&, int context) {
    answered(context, std::nullopt);
}

void VideoListViewController::answered(int context, std::optional<std::vector<Video>> videos) {
    switch (context) {
        case kListContext:
            if (videos && !videos->empty()) {
                services_.center.postNotificationName(
                    kPlayListNotification, nullptr,
                    playListPayload({videos->begin(), videos->end()}));
            }
            videoList_ = std::move(videos);
            listDataCompleted_ = true;
            break;
        case kFocusContext:
            focusList_ = std::move(videos);
            focusDataCompleted_ = true;
            break;
        case kManualContext:
            manualList_ = std::move(videos);
            manualDataCompleted_ = true;
            break;
        default:
            return;
    }
    showListView();
}

void VideoListViewController::showListView() {
    const bool home = channelType_ == channel_type::kHome;
    const bool listEmpty = !videoList_ || videoList_->empty();
    if (home && !(listDataCompleted_ && focusDataCompleted_ && manualDataCompleted_)) {
        return;  // the home channel shows nothing until all three have answered
    }
    if (!listDataCompleted_) {
        return;
    }
    if (listEmpty) {
        if (home && showFlag_) {
            emptyPanel_->hide();
            finishLoading();
        } else if (!home && pageIndex_ != 1) {
            // An empty later page: the rows stay, and the next pull asks for the page after.
            if (listView_->listTag() == kShortListTag) {
                listView_->scrollToTop();
                listView_->setListTag(0);
            }
            showToast(this, QString::fromStdString(localizedString("channel_nomorevideo")));
            finishLoading();
        } else {
            showEmptyState();
        }
        videoList_.reset();
        return;
    }
    emptyPanel_->hide();
    if (home && focusList_ && !focusList_->empty()) {
        auto* header = new VideoHeaderView(services_);
        header->resize(listView_->width(), VideoHeaderView::kHeight);
        listView_->addRow(header, kFocusHeaderTag);
        header->showVideos(*focusList_);
    }
    if (home && manualList_) {
        for (const Video& video : *manualList_) {
            if (!video.shareUrl.empty()) {
                auto* row = new VideoCellView(services_, *this);
                listView_->addRow(row, VideoCellView::kChannelRowTag);
                row->showVideo(video);
            }
        }
    }
    for (const Video& video : *videoList_) {
        auto* row = new VideoCellView(services_, *this);
        listView_->addRow(row, VideoCellView::kChannelRowTag);
        row->showVideo(video);
    }
    showFlag_ = true;
    videoList_.reset();
    focusList_.reset();
    manualList_.reset();
    relayoutVideoCell(true);
    finishLoading();
    if (rowsShown) {
        QTimer::singleShot(0, this, [this] {
            if (rowsShown) {
                rowsShown();
            }
        });
    }
}

void VideoListViewController::relayoutVideoCell(bool animated) {
    const int end = listView_->relayoutRows(
        [](const QWidget* row) {
            return viewTag(row) == kFocusHeaderTag ? VideoHeaderView::kHeight
                                                   : VideoCellView::kRowHeight;
        },
        0, animated);
    // A list shorter than its view can still be pulled.
    if (end < listView_->height()) {
        listView_->setContentHeight(listView_->height() + 4);
        listView_->setListTag(kShortListTag);
    } else {
        listView_->setContentHeight(end);
    }
}

void VideoListViewController::finishLoading() {
    listView_->relayoutHeaderAndFooterView();
    showWaitingView(this, false);
}

void VideoListViewController::showEmptyState() {
    emptyPanel_->showOver(listView_->geometry());
    finishLoading();
}

void VideoListViewController::initCatalogView() {
    for (QScrollArea* strip : catalogStrips_) {
        delete strip;
    }
    catalogStrips_.clear();
    catalogGroups_.clear();
    const std::vector<std::string> rows = ChannelFilter::getFilterType(channelType_);
    catalogue_->setOpenHeight(static_cast<int>(rows.size()) * kCatalogueRowHeight);
    for (size_t r = 0; r < rows.size(); ++r) {
        auto* strip = new CatalogueStrip(catalogue_->panel());
        strip->setGeometry(0, static_cast<int>(r) * kCatalogueRowHeight, width(),
                           kCatalogueRowHeight);
        strip->setAccessibleName(QString::fromStdString(rows[r]));
        auto* buttons = new QWidget;
        auto* group = new QButtonGroup(strip);
        int x = 10;
        const std::vector<ChannelFilter> values =
            ChannelFilter::getChannelFilter(channelType_, rows[r]);
        for (size_t i = 0; i < values.size(); ++i) {
            auto* button = new ChoiceButton(QString::fromStdString(values[i].filterName), buttons);
            button->setAccessibleName(
                QString::fromStdString(rows[r] + "：" + values[i].filterName));
            button->setStyleSheet(
                "QPushButton { color: white; font-family: Arial; font-size: 12px; border: none;"
                " padding: 0 6px; background: transparent; }"
                "QPushButton[chosen=\"true\"] { background: #2f7be0; border-radius: 4px; }");
            button->adjustSize();
            button->setGeometry(x, 3, button->width(), kCatalogueRowHeight - 6);
            x += button->width() + 10;
            group->addButton(button, static_cast<int>(i));
        }
        buttons->resize(x, kCatalogueRowHeight);
        strip->setButtons(buttons);
        choose(*group, 0);
        connect(group, &QButtonGroup::idClicked, this,
                [this, row = static_cast<int>(r)](int index) { handleButton(row, index); });
        catalogStrips_.push_back(strip);
        catalogGroups_.push_back(group);
    }
}

void VideoListViewController::handleButton(int row, int index) {
    if (row < 0 || row >= static_cast<int>(catalogGroups_.size())) {
        return;
    }
    const std::vector<std::string> rows = ChannelFilter::getFilterType(channelType_);
    const std::vector<ChannelFilter> values =
        ChannelFilter::getChannelFilter(channelType_, rows[row]);
    if (index < 0 || index >= static_cast<int>(values.size())) {
        return;
    }
    // Only the music channel combines rows; elsewhere one row carries the choice.
    if (channelType_ != channel_type::kMusic) {
        for (size_t other = 0; other < catalogGroups_.size(); ++other) {
            if (static_cast<int>(other) != row) {
                choose(*catalogGroups_[other], 0);
            }
        }
    }
    choose(*catalogGroups_[row], index);
    const ChannelFilter& value = values[index];
    if (channelType_ == channel_type::kMusic) {
        for (size_t m = 0; m < std::size(kMusicRows); ++m) {
            if (rows[row] == kMusicRows[m]) {
                musicFilters_[m] = value;
            }
        }
    }
    setChannelFilter(value);
}

void VideoListViewController::hideCatalogView(bool hide, bool animation) {
    catalogue_->hide(hide, animation);
}

}  // namespace vexa
