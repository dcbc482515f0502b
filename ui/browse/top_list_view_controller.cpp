/*
 * Wraps a TopListModel in a screen made of a two-segment sort bar, a fold-out category panel, a
 * row list and an empty panel. The model drives the view through the hooks set in the constructor.
 * User actions such as a segment, a category, a pull or a tap on the empty panel all end in
 * model_.setRanking or model_.refresh. The category buttons are rebuilt from ChannelFilter data
 * whenever the top lists' channel is asked for while no load runs. Rows that arrive replace the
 * shared play list and are reported through rowsShown after a later event-loop turn.
 */
#include "ui/browse/top_list_view_controller.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include "app/current_play_list.h"
#include "data/channel_filter.h"
#include "ui/browse/fold_out_panel.h"
#include "ui/browse/list_below_bar.h"
#include "ui/browse/sort_bar.h"
#include "ui/lists/empty_panel.h"
#include "ui/lists/label_style.h"
#include "ui/shell/screen_services.h"
#include "ui/shell/waiting_indicator.h"
#include "ui/widgets/choice_button.h"
#include "ui/widgets/offline_mark.h"

namespace vexa {
namespace {

constexpr int kCategoryHeight = 30;
constexpr int kCategoriesPerRow = 5;

}  // namespace

TopListViewController::TopListViewController(ScreenServices& services, QWidget* parent)
    : QWidget(parent), services_(services), model_(services.portal) {
    model_.loadStarted = [this] { loadStarted(); };
    model_.rowsShown = [this](const std::vector<Video>& rows) { showRows(rows); };
    model_.emptyShown = [this] { emptyPanel_->showOver(listView_->geometry()); };
    model_.loadEnded = [this] { finishLoading(); };
    model_.keptFrom = [this](std::chrono::system_clock::time_point when) {
        offlineMark_->keptFrom(when);
    };
    setWindowTitle("排行榜");
    setAccessibleName("排行榜");
    fillBackground(this, QColor(0xee, 0xf0, 0xf2));

    listView_ = new VideoRowList(services_, this);
    listView_->setAccessibleName("排行列表");
    listView_->refresh = [this] { refresh(); };
    listView_->initHeaderAndFooterView(true, false);

    // The empty prefix makes each segment's accessible name just its title.
    sortView_ = new SortBar("分类", {"今日热播", "微博热传"}, "", 142, this);
    sortView_->toggled = [this] { filterTopView_->toggle(); };
    sortView_->segmentChosen = [this](int kind) {
        // Segment 0 maps to top type 0 and any other segment to 1; the current channel is kept.
        setChannelType(model_.channelType(), kind == 0 ? 0 : 1);
    };

    // Both callbacks given to the panel re-run layoutViews.
    filterTopView_ = std::make_unique<FoldOutPanel>(
        this, [this] { layoutViews(); }, [this] { layoutViews(); });
    emptyPanel_ = new EmptyPanel(this);
    // A tap on the empty panel repeats the current request through the model.
    emptyPanel_->tapped = [this] { model_.refresh(); };
    // The mark is a child of the list, so it moves with it.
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
}

void TopListViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The category panel is closed without animation each time the screen is shown.
    filterTopView_->hide(true, false);
}

void TopListViewController::keyPressEvent(QKeyEvent* event) {
    // Escape is taken only while the panel is open; otherwise it goes to QWidget's handler.
    if (event->key() == Qt::Key_Escape && filterTopView_->isOpen()) {
        filterTopView_->hide(true, true);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TopListViewController::initFilterTopView() {
    // Deleting the old group and every direct child of the panel lets this run again without
    // piling up buttons; categories_ is reassigned right after.
    delete categories_;
    for (QWidget* old :
         filterTopView_->panel()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        delete old;
    }
    categories_ = new QButtonGroup(this);
    // The buttons come from the top lists' own channel, with an empty filter row name.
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
        // The id is the filter's paraValue parsed by std::stoi, so filterClicked and kWholeSite
        // work in those values; a value that is not a number makes std::stoi throw.
        categories_->addButton(button, std::stoi(values[i].paraValue));
        x += button->width() + 20;
        // Example with 7 filters: after the fifth, x goes back to 20 and y becomes 30, and the
        // last two sit on the second row.
        if ((i + 1) % kCategoriesPerRow == 0) {
            x = 20;
            y += kCategoryHeight;
        }
    }
    // Example: 7 filters end with y = 30 and 7 % 5 = 2, so the open height is 30 + 30 + 8 = 68; 10
    // filters end with y = 60 and no remainder, also giving 68.
    filterTopView_->setOpenHeight(y + (values.size() % kCategoriesPerRow ? kCategoryHeight : 0) +
                                  8);
    // The whole-site category starts chosen.
    choose(*categories_, kWholeSite);
    connect(categories_, &QButtonGroup::idClicked, this,
            [this](int category) { filterClicked(category); });
}

void TopListViewController::filterClicked(int category) {
    // categories_ is null until the panel is first built, so an earlier call only reloads.
    if (categories_ != nullptr) {
        choose(*categories_, category);
    }
    setChannelType(category, model_.topType());
}

void TopListViewController::setChannelType(int channelType, int topType) {
    emptyPanel_->hide();
    // The panel is rebuilt only for the top lists' channel, and only while no load runs.
    if (channelType == kTopListsChannel && !model_.loading()) {
        initFilterTopView();
    }
    // setSegment does not call segmentChosen, so updating the bar here does not re-enter
    // setChannelType.
    if (topType != model_.topType()) {
        sortView_->setSegment(topType);
    }
    model_.setRanking(channelType, topType);
}

void TopListViewController::refresh() {
    model_.refresh();
}

void TopListViewController::clean() {
    model_.clean();
    // The rows are cleared here as well, and the header and footer are laid out for the empty
    // list.
    listView_->rows().clear();
    listView_->relayoutHeaderAndFooterView();
}

void TopListViewController::loadStarted() {
    // A pull to refresh already shows the list's own spinner, so the waiting view is shown only
    // for other loads.
    if (!listView_->isLoading()) {
        showWaitingView(this, true);
    }
    listView_->rows().clear();
    offlineMark_->clear();
}

void TopListViewController::showRows(const std::vector<Video>& videos) {
    // Each answer replaces the shared play list with these videos.
    services_.playList.setVideoList({videos.begin(), videos.end()});
    emptyPanel_->hide();
    std::vector<VideoRowItem> rows;
    for (const Video& video : videos) {
        rows.push_back(videoRowItem(video, {}, true));
    }
    listView_->rows().setItems(std::move(rows));
    if (rowsShown) {
        // After the paint that shows them.
        QTimer::singleShot(0, this, [this, rows = videos] {
            if (rowsShown) {
                rowsShown(rows);
            }
        });
    }
}

void TopListViewController::finishLoading() {
    listView_->relayoutHeaderAndFooterView();
    showWaitingView(this, false);
}

}  // namespace vexa
