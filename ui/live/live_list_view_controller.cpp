#include "ui/live/live_list_view_controller.h"

#include <QLabel>
#include <QPushButton>

#include "data/web_api.h"
#include "ui/lists/empty_panel.h"
#include "ui/lists/label_style.h"
#include "ui/live/video_live_cell_view.h"
#include "ui/shell/screen_services.h"
#include "ui/shell/waiting_indicator.h"
#include "ui/widgets/offline_mark.h"

namespace vexa {
namespace {

constexpr int kLiveContext = 3;
// Further batches answer on contexts of their own, so the section they end is known.
constexpr int kUpcomingBatchContext = 4;
constexpr int kReplayBatchContext = 5;
constexpr int kSectionHeaderTag = 3;
constexpr int kLiveRowTag = 2;
constexpr int kMoreTag = 4;
constexpr int kSectionHeaderHeight = 28;
constexpr int kMoreHeight = 40;
constexpr const char* kSectionTitles[] = {"正在直播", "未来其它", "节目回放"};

}  // namespace

LiveListViewController::LiveListViewController(ScreenServices& services, QWidget* parent)
    : QWidget(parent), services_(services), requests_(services.mainQueue, *this) {
    setWindowTitle("直播");
    fillBackground(this, QColor(0xee, 0xf0, 0xf2));
    listView_ = new VideoListView(this);
    listView_->setAccessibleName("直播列表");
    listView_->setTarget(this);
    listView_->initHeaderAndFooterView(true, false);
    emptyPanel_ = new EmptyPanel(this);
    emptyPanel_->tapped = [this] { setChannelType(kLiveChannel); };
    offlineMark_ = new OfflineMark(listView_);
    createWaitingView(this, rect().center());
}

bool LiveListViewController::emptyPanelShown() const {
    return !emptyPanel_->isHidden();
}

void LiveListViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    listView_->setGeometry(rect());
    moveWaitingView(this, rect().center());
    if (!emptyPanel_->isHidden()) {
        emptyPanel_->showOver(rect());
    }
    if (!listView_->rows().empty()) {
        rebuild(false);
    }
}

void LiveListViewController::setChannelType(int channelType) {
    emptyPanel_->hide();
    if (isWaiting(this)) {
        return;
    }
    channelType_ = channelType;
    requests_.cancelAll();
    clean();
    offlineMark_->clear();
    sections_.reload({});
    if (!listView_->isLoading()) {
        showWaitingView(this, true);
    }
    WebApi::getLiveSportsVideoList(&requests_, kLiveContext);
}

void LiveListViewController::clean() {
    requests_.cancelAll();
    listView_->cleanListView();
    showWaitingView(this, false);
}

void LiveListViewController::moreClicked(LiveSections::Section section) {
    if (isWaiting(this)) {
        return;
    }
    const LiveSections::MoreStep step = sections_.more(section);
    if (step.to > step.from) {
        rebuild(false);
    }
    if (step.askFurther) {
        if (!listView_->isLoading()) {
            showWaitingView(this, true);
        }
        WebApi::getLiveVideoList(
            step.page, step.isPreview, &requests_,
            section == LiveSections::kReplay ? kReplayBatchContext : kUpcomingBatchContext);
    }
}

void LiveListViewController::requestComplete(const RequestResult& result, int context) {
    const auto* casts = std::get_if<std::vector<LiveVideo>>(&result);
    answered(context, casts != nullptr ? *casts : std::vector<LiveVideo>{});
}

void LiveListViewController::requestCompleteFromCache(
    const RequestResult& result, std::chrono::system_clock::time_point fetchedAt, int context) {
    offlineMark_->keptFrom(fetchedAt);
    requestComplete(result, context);
}

void LiveListViewController::requestError(const std::string&, int context) {
    answered(context, {});
}

void LiveListViewController::answered(int context, const std::vector<LiveVideo>& casts) {
    showWaitingView(this, false);
    listView_->relayoutHeaderAndFooterView();
    if (context == kUpcomingBatchContext || context == kReplayBatchContext) {
        // A further batch adds no programmes: it ends the section's growth.
        sections_.batchAnswered(context == kReplayBatchContext ? LiveSections::kReplay
                                                               : LiveSections::kUpcoming);
        rebuild(false);
        return;
    }
    if (context != kLiveContext) {
        return;
    }
    sections_.reload(casts);
    if (sections_.empty()) {
        listView_->cleanListView();
        emptyPanel_->showOver(rect());
        return;
    }
    rebuild(true);
}

void LiveListViewController::rebuild(bool animated) {
    listView_->cleanListView();
    for (LiveSections::Section which :
         {LiveSections::kOnAir, LiveSections::kUpcoming, LiveSections::kReplay}) {
        const LiveSections::SectionState& section = sections_.section(which);
        if (section.programmes.empty()) {
            continue;
        }
        auto* header = new QLabel(kSectionTitles[which]);
        header->setAccessibleDescription("live section");
        header->setMargin(8);
        styleLabel(header, 13, Qt::white, QColor(0x3a, 0x3f, 0x47));
        header->resize(width(), kSectionHeaderHeight);
        listView_->addRow(header, kSectionHeaderTag);
        for (size_t i = 0; i < section.shown; ++i) {
            auto* row = new VideoLiveCellView(services_);
            listView_->addRow(row, kLiveRowTag);
            row->showLiveVideo(section.programmes[i], section.programmes);
        }
        if (section.moreControl) {
            auto* more = new QPushButton("更多");
            more->setAccessibleName(QString("更多") + kSectionTitles[which]);
            more->setFlat(true);
            more->setCursor(Qt::PointingHandCursor);
            more->setStyleSheet("QPushButton { color: #2f7be0; font-size: 13px; }");
            more->resize(width(), kMoreHeight);
            connect(more, &QPushButton::clicked, this, [this, which] { moreClicked(which); });
            listView_->addRow(more, kMoreTag);
        }
    }
    const int end = listView_->relayoutRows(
        [](const QWidget* row) {
            return row->height() > 0 ? row->height() : VideoLiveCellView::kRowHeight;
        },
        0, animated);
    // A short list can still be pulled.
    listView_->setContentHeight(std::max(end, listView_->height() + 4));
    listView_->relayoutHeaderAndFooterView();
}

}  // namespace vexa
