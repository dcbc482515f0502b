/*
 * Shows one query's results from SearchResultsModel, whose callbacks drive the view: a load start
 * clears the list and shows the waiting indicator, added rows are appended and become the play
 * list, and the empty, no-more and end callbacks finish a load. A pull on the list or a tap on the
 * empty panel starts search again, and scrolling on asks the model's showMore. The sort bar and
 * the kinds panel pass choices to the model, and each control is set back to the model's value
 * when it refuses one. layoutViews places the sort bar, fold-out panel, list and empty panel
 * whenever the size or the panel changes.
 */
#include "ui/search/search_result_view_controller.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QPushButton>

#include "app/current_play_list.h"
#include "app/strings.h"
#include "data/channel_filter.h"
#include "platform/qt/toast.h"
#include "ui/browse/fold_out_panel.h"
#include "ui/browse/list_below_bar.h"
#include "ui/browse/sort_bar.h"
#include "ui/lists/empty_panel.h"
#include "ui/lists/label_style.h"
#include "ui/lists/list_header_view.h"
#include "ui/shell/phone_window.h"
#include "ui/shell/screen_services.h"
#include "ui/shell/waiting_indicator.h"
#include "ui/widgets/choice_button.h"
#include "ui/widgets/offline_mark.h"

namespace vexa {
namespace {

// kBarHeight is the sort bar's height, kKindHeight the pitch of a line of kind buttons, and
// kAllKinds the id of the every-kind button.
constexpr int kBarHeight = 40;
constexpr int kKindHeight = 30;
constexpr int kAllKinds = 0;

}  // namespace

SearchResultViewController::SearchResultViewController(ScreenServices& services, QWidget* parent)
    : QWidget(parent), services_(services), model_(services.portal) {
    // These callbacks use views made further down in this constructor.
    model_.loadStarted = [this] { loadStarted(); };
    model_.rowsAdded = [this](const std::vector<Video>& videos) { showRows(videos); };
    // The empty panel covers the list where it stands at that moment.
    model_.emptyShown = [this] { emptyPanel_->showOver(listView_->geometry()); };
    model_.noMoreShown = [this] { showNoMore(); };
    // The list's header and footer are laid out again and the waiting indicator goes, whatever the
    // load brought.
    model_.loadEnded = [this] {
        listView_->relayoutHeaderAndFooterView();
        showWaitingView(this, false);
    };
    model_.keptFrom = [this](std::chrono::system_clock::time_point when) {
        offlineMark_->keptFrom(when);
    };
    setWindowTitle("搜索结果");
    fillBackground(this, QColor(0xee, 0xf0, 0xf2));

    listView_ = new VideoRowList(services_, this);
    listView_->setAccessibleName("搜索结果列表");
    listView_->refresh = [this] { search(); };
    listView_->showMore = [this] { return model_.showMore(); };
    listView_->initHeaderAndFooterView(true, true);

    sortView_ = new SortBar("类型", {"相关", "最多播放", "最长", "最多评论"}, "排序：", 210, this);
    sortView_->toggled = [this] { filterView_->toggle(); };
    // A refused sort puts the segment back on the model's sort, so the bar never shows a sort that
    // is not loading.
    sortView_->segmentChosen = [this](int sort) {
        if (!model_.chooseSort(sort)) {
            sortView_->setSegment(model_.sortType());  // the first page loads: snap back
        }
    };

    // Each of the panel's two callbacks lays the views out again, so the list moves with the panel
    // as it opens or closes.
    filterView_ = std::make_unique<FoldOutPanel>(
        this, [this] { layoutViews(); }, [this] { layoutViews(); });
    emptyPanel_ = new EmptyPanel(this);
    emptyPanel_->tapped = [this] { search(); };
    offlineMark_ = new OfflineMark(listView_);
    createWaitingView(this, rect().center());
    initFilterView();
    layoutViews();
}

SearchResultViewController::~SearchResultViewController() = default;

bool SearchResultViewController::emptyPanelShown() const {
    return !emptyPanel_->isHidden();
}

int SearchResultViewController::shownKind() const {
    return chosenId(*kinds_);
}

// The model gets the query first; the controls then show the given kind and sort, not values read
// back from the model.
void SearchResultViewController::setKeyword(const std::string& keyword, int filterType,
                                            int sortType) {
    model_.setQuery(keyword, filterType, sortType);
    choose(*kinds_, filterType);
    sortView_->setSegment(sortType);
}

void SearchResultViewController::layoutViews() {
    layoutListBelowBar(*this, *sortView_, kBarHeight, *filterView_, *listView_, *emptyPanel_);
}

void SearchResultViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
}

// Escape closes an open kinds panel and is used up; otherwise it goes the usual way.
void SearchResultViewController::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && filterView_->isOpen()) {
        filterView_->hide(true, true);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Ids are "全部" as kAllKinds, then each search channel filter with its paraValue as id; std::stoi
// throws std::invalid_argument when a paraValue is not a number.
void SearchResultViewController::initFilterView() {
    kinds_ = new QButtonGroup(this);
    // "全部" first: a typed query searches every kind, and the panel says so.
    std::vector<std::pair<QString, int>> values = {{"全部", kAllKinds}};
    for (const ChannelFilter& kind : ChannelFilter::getChannelFilter(channel_type::kSearch, "")) {
        values.emplace_back(QString::fromStdString(kind.filterName), std::stoi(kind.paraValue));
    }
    // Buttons flow from x 10 and wrap when one would end past 300, unless it is first on its line:
    // at x 250 a 60-wide button ends at 310, so it goes to x 10 one line down. Each sits 4 px
    // below its line's top, 26 px high, with 5 px between.
    int x = 10;
    int y = 0;
    for (const auto& [name, value] : values) {
        auto* button = new ChoiceButton(name, filterView_->panel());
        button->setAccessibleName("类型：" + name);
        button->setStyleSheet(
            "QPushButton { color: white; font-family: Helvetica; font-size: 15px; border: none;"
            " padding: 0 4px; background: transparent; }"
            "QPushButton[chosen=\"true\"] { background: #2f7be0; border-radius: 4px; }");
        button->adjustSize();
        if (x + button->width() > 300 && x > 10) {
            x = 10;
            y += kKindHeight;
        }
        button->setGeometry(x, y + 4, button->width(), kKindHeight - 4);
        x += button->width() + 5;
        kinds_->addButton(button, value);
    }
    // One line of kinds opens to 36 px, two lines to 66.
    filterView_->setOpenHeight(y + kKindHeight + 6);
    choose(*kinds_, model_.filterType());
    connect(kinds_, &QButtonGroup::idClicked, this, [this](int kind) { filterClicked(kind); });
}

// The panel shows whatever kind the model keeps, so a refused choice snaps back.
void SearchResultViewController::filterClicked(int filterType) {
    model_.chooseKind(filterType);
    choose(*kinds_, model_.filterType());
}

void SearchResultViewController::search() {
    model_.search();
}

void SearchResultViewController::setNextPage() {
    listView_->rows().askMore();
}

// The indicator is left out when the list is loading by itself, so two do not show at once.
void SearchResultViewController::loadStarted() {
    if (!listView_->isLoading()) {
        showWaitingView(this, true);
    }
    emptyPanel_->hide();
    offlineMark_->clear();
    // Cleared and marked as having more, so a new query can page again after an earlier one ran
    // out.
    listView_->rows().clear();
    listView_->rows().setHasMore(true);
    // The window is told so its bar follows the new title.
    setWindowTitle(QString("搜索结果：%1").arg(QString::fromStdString(model_.keyword())));
    if (services_.window != nullptr) {
        services_.window->screenTitleChanged(this);
    }
}

void SearchResultViewController::showRows(const std::vector<Video>& videos) {
    emptyPanel_->hide();
    // The page is the play list, so next and previous walk these results.
    services_.playList.setVideoList({videos.begin(), videos.end()});
    // Results are not saved from the list, nor opened in detail.
    VideoRowLook look;
    look.saveButtons = false;
    std::vector<VideoRowItem> rows;
    for (const Video& video : videos) {
        rows.push_back(videoRowItem(video, look, false));
    }
    listView_->rows().append(std::move(rows));
}

void SearchResultViewController::showNoMore() {
    // Only a pull asks again.
    listView_->rows().setHasMore(false);
    showToast(this, QString::fromStdString(localizedString("channel_nomorevideo")));
}

}  // namespace vexa
