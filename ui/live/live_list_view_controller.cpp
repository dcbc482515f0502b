#include "ui/live/live_list_view_controller.h"

#include <QLabel>
#include <QPushButton>

#include "ui/lists/empty_panel.h"
#include "ui/lists/label_style.h"
#include "ui/live/video_live_cell_view.h"
#include "ui/shell/screen_services.h"
#include "ui/shell/waiting_indicator.h"
#include "ui/widgets/offline_mark.h"

namespace vexa {
namespace {

constexpr int kSectionHeaderTag = 3;
constexpr int kLiveRowTag = 2;
constexpr int kMoreTag = 4;
constexpr int kSectionHeaderHeight = 28;
constexpr int kMoreHeight = 40;
constexpr const char* kSectionTitles[] = {"正在直播", "未来其它", "节目回放"};

}  // namespace

LiveListViewController::LiveListViewController(ScreenServices& services, QWidget* parent)
    : QWidget(parent), services_(services), model_(services.portal) {
    model_.loadStarted = [this] {
        listView_->cleanListView();
        offlineMark_->clear();
        waitFor();
    };
    model_.batchStarted = [this] { waitFor(); };
    model_.sectionsShown = [this](bool fresh) { rebuild(fresh); };
    model_.emptyShown = [this] {
        listView_->cleanListView();
        emptyPanel_->showOver(rect());
    };
    model_.loadEnded = [this] {
        showWaitingView(this, false);
        listView_->relayoutHeaderAndFooterView();
    };
    model_.keptFrom = [this](std::chrono::system_clock::time_point when) {
        offlineMark_->keptFrom(when);
    };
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

void LiveListViewController::setChannelType(int) {
    emptyPanel_->hide();
    model_.refresh();
}

void LiveListViewController::clean() {
    model_.clean();
    listView_->cleanListView();
}

void LiveListViewController::moreClicked(LiveSections::Section section) {
    model_.moreClicked(section);
}

void LiveListViewController::waitFor() {
    if (!listView_->isLoading()) {
        showWaitingView(this, true);
    }
}

void LiveListViewController::rebuild(bool animated) {
    listView_->cleanListView();
    for (LiveSections::Section which :
         {LiveSections::kOnAir, LiveSections::kUpcoming, LiveSections::kReplay}) {
        const LiveSections::SectionState& section = model_.sections().section(which);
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
