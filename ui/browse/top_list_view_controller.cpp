#include "ui/browse/top_list_view_controller.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include "app/play_list_notifications.h"
#include "data/channel_filter.h"
#include "data/web_api.h"
#include "platform/services/notification_center.h"
#include "ui/browse/fold_out_panel.h"
#include "ui/browse/list_below_bar.h"
#include "ui/browse/sort_bar.h"
#include "ui/lists/empty_panel.h"
#include "ui/lists/label_style.h"
#include "ui/lists/list_rows.h"
#include "ui/shell/screen_services.h"
#include "ui/shell/waiting_indicator.h"
#include "ui/widgets/choice_button.h"
#include "ui/widgets/offline_mark.h"

namespace vexa {
namespace {

constexpr int kTopListContext = 2;
constexpr int kTopCount = 20;
constexpr int kCategoryHeight = 30;
constexpr int kCategoriesPerRow = 5;
// The portal ranks its own app first in some lists; it is no video.
constexpr const char* kOwnAppEntry = "VexaPlumo手机客户端";

}  // namespace

TopListViewController::TopListViewController(ScreenServices& services, QWidget* parent)
    : QWidget(parent), services_(services), requests_(services.mainQueue, *this) {
    setWindowTitle("排行榜");
    setAccessibleName("排行榜");
    fillBackground(this, QColor(0xee, 0xf0, 0xf2));

    listView_ = new VideoListView(this);
    listView_->setAccessibleName("排行列表");
    listView_->setTarget(this);
    listView_->initHeaderAndFooterView(true, false);

    sortView_ = new SortBar("分类", {"今日热播", "微博热传"}, "", 142, this);
    sortView_->toggled = [this] { filterTopView_->toggle(); };
    sortView_->segmentChosen = [this](int kind) {
        setChannelType(channelType_, kind == 0 ? 0 : 1);
    };

    filterTopView_ = std::make_unique<FoldOutPanel>(
        this, [this] { layoutViews(); }, [this] { listView_->relayoutHeaderAndFooterView(); });
    emptyPanel_ = new EmptyPanel(this);
    emptyPanel_->tapped = [this] { setChannelType(channelType_, topType_); };
    offlineMark_ = new OfflineMark(listView_);
    createWaitingView(this, rect().center());
    layoutViews();
}

TopListViewController::~TopListViewController() = default;

bool TopListViewController::emptyPanelShown() const {
    return !emptyPanel_->isHidden();
}

void TopListViewController::layoutViews() {
    layoutListBelowBar(*this, *sortView_, kBarHeight, *filterTopView_, *listView_, *emptyPanel_);
}

void TopListViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
    relayoutListView(*listView_, RowKind::kVideoCell, 0, false);
}

void TopListViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    filterTopView_->hide(true, false);
}

void TopListViewController::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && filterTopView_->isOpen()) {
        filterTopView_->hide(true, true);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TopListViewController::initFilterTopView() {
    delete categories_;
    for (QWidget* old :
         filterTopView_->panel()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        delete old;
    }
    categories_ = new QButtonGroup(this);
    const std::vector<ChannelFilter> values = ChannelFilter::getChannelFilter(kTopListsChannel, "");
    int x = 20;
    int y = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        auto* button =
            new ChoiceButton(QString::fromStdString(values[i].filterName), filterTopView_->panel());
        button->setAccessibleName("分类：" + QString::fromStdString(values[i].filterName));
        button->setStyleSheet(
            "QPushButton { color: white; font-family: Helvetica; font-size: 15px; border: none;"
            " padding: 0 4px; background: transparent; }"
            "QPushButton[chosen=\"true\"] { background: #2f7be0; border-radius: 4px; }");
        button->adjustSize();
        button->setGeometry(x, y + 4, button->width(), kCategoryHeight - 4);
        categories_->addButton(button, std::stoi(values[i].paraValue));
        x += button->width() + 20;
        if ((i + 1) % kCategoriesPerRow == 0) {
            x = 20;
            y += kCategoryHeight;
        }
    }
    filterTopView_->setOpenHeight(y + (values.size() % kCategoriesPerRow ? kCategoryHeight : 0) +
                                  8);
    choose(*categories_, kWholeSite);
    connect(categories_, &QButtonGroup::idClicked, this,
            [this](int category) { filterClicked(category); });
}

void TopListViewController::filterClicked(int category) {
    if (categories_ != nullptr) {
        choose(*categories_, category);
    }
    setChannelType(category, topType_);
}

void TopListViewController::setChannelType(int channelType, int topType) {
    emptyPanel_->hide();
    const int shown = channelType == kTopListsChannel ? kWholeSite : channelType;
    if (isWaiting(this) && shown == channelType_ && topType == topType_) {
        return;
    }
    if (!listView_->isLoading()) {
        showWaitingView(this, true);
    }
    requests_.cancelAll();
    listView_->cleanListView();
    offlineMark_->clear();
    if (channelType == kTopListsChannel) {
        initFilterTopView();
        channelType = kWholeSite;
    }
    channelType_ = channelType;
    if (topType != topType_) {
        sortView_->setSegment(topType);
        topType_ = topType;
    }
    WebApi::getTopVideoList(channelType_, topType_, kTopCount, &requests_, kTopListContext);
}

void TopListViewController::refresh() {
    setChannelType(channelType_, topType_);
}

void TopListViewController::clean() {
    requests_.cancelAll();
    listView_->cleanListView();
    listView_->relayoutHeaderAndFooterView();
    showWaitingView(this, false);
}

void TopListViewController::requestComplete(const RequestResult& result, int context) {
    if (context != kTopListContext) {
        return;
    }
    const auto* answer = std::get_if<std::vector<Video>>(&result);
    std::vector<Video> videos = answer != nullptr ? *answer : std::vector<Video>{};
    if (!videos.empty() && videos.front().title == kOwnAppEntry) {
        videos.erase(videos.begin());
    }
    if (!videos.empty()) {
        services_.center.postNotificationName(kPlayListNotification, nullptr,
                                              playListPayload({videos.begin(), videos.end()}));
    }
    showResult(std::move(videos));
}

void TopListViewController::requestCompleteFromCache(
    const RequestResult& result, std::chrono::system_clock::time_point fetchedAt, int context) {
    if (context == kTopListContext) {
        offlineMark_->keptFrom(fetchedAt);
    }
    requestComplete(result, context);
}

void TopListViewController::requestError(const std::string&, int context) {
    if (context == kTopListContext) {
        showResult(std::nullopt);
    }
}

void TopListViewController::showResult(std::optional<std::vector<Video>> videos) {
    if (videos && !videos->empty()) {
        emptyPanel_->hide();
        appendVideoRows(*listView_, *videos, *this, services_);
        relayoutListView(*listView_, RowKind::kVideoCell, 0, true);
    } else {
        emptyPanel_->showOver(listView_->geometry());
    }
    listView_->relayoutHeaderAndFooterView();
    showWaitingView(this, false);
    if (rowsShown && videos && !videos->empty()) {
        // After the paint that shows them.
        QTimer::singleShot(0, this, [this, rows = *videos] {
            if (rowsShown) {
                rowsShown(rows);
            }
        });
    }
}

}  // namespace vexa
