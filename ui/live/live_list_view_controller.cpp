/*
 * Runs the live tab. A LiveListModel drives it through callbacks set in the constructor, and each
 * time the model shows its sections the controller rebuilds the VideoRowList's rows: for each
 * non-empty section, a title row, the casts shown so far and an optional "more" row. A load clears
 * the rows and the offline mark and shows the waiting view unless the list's own header or footer
 * already spins; its end hides the view and puts the header back at rest. Row taps come back
 * through opened, which reveals more of a section, opens a cast's topic page or plays it.
 */
#include "ui/live/live_list_view_controller.h"

#include "app/current_play_list.h"
#include "platform/qt/outside_input.h"
#include "ui/lists/empty_panel.h"
#include "ui/lists/label_style.h"
#include "ui/shell/screen_services.h"
#include "ui/shell/waiting_indicator.h"
#include "ui/widgets/offline_mark.h"

namespace vexa {
namespace {

// Indexed by the section value itself in rebuild, so it needs an entry for each of the three
// sections.
constexpr const char* kSectionTitles[] = {"正在直播", "未来其它", "节目回放"};

}  // namespace

LiveListViewController::LiveListViewController(ScreenServices& services, QWidget* parent)
    : QWidget(parent), services_(services), model_(services.portal) {
    model_.loadStarted = [this] {
        listView_->rows().clear();
        offlineMark_->clear();
        waitFor();
    };
    model_.batchStarted = [this] { waitFor(); };
    model_.sectionsShown = [this](bool fresh) { rebuild(fresh); };
    model_.emptyShown = [this] {
        listView_->rows().clear();
        emptyPanel_->showOver(rect());
    };
    model_.loadEnded = [this] {
        showWaitingView(this, false);
        // Puts a pull-down header that started this load back at rest.
        listView_->relayoutHeaderAndFooterView();
    };
    model_.keptFrom = [this](std::chrono::system_clock::time_point when) {
        offlineMark_->keptFrom(when);
    };
    setWindowTitle("直播");
    fillBackground(this, QColor(0xee, 0xf0, 0xf2));
    listView_ = new VideoRowList(services_, this);
    listView_->setAccessibleName("直播列表");
    listView_->refresh = [this] { refresh(); };
    listView_->opened = [this](int row) { opened(row); };
    listView_->initHeaderAndFooterView(true, false);
    emptyPanel_ = new EmptyPanel(this);
    // A tap on the empty panel reloads the whole live list.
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
    // The panel is refitted to the new size only while it is shown.
    if (!emptyPanel_->isHidden()) {
        emptyPanel_->showOver(rect());
    }
}

void LiveListViewController::setChannelType(int) {
    // The channel type passed in is not used: every call hides the panel and asks the model to
    // refresh.
    emptyPanel_->hide();
    model_.refresh();
}

void LiveListViewController::clean() {
    model_.clean();
    listView_->rows().clear();
}

void LiveListViewController::moreClicked(LiveSections::Section section) {
    model_.moreClicked(section);
}

void LiveListViewController::waitFor() {
    // During a pull refresh the header already spins, so no second spinner is shown over it.
    if (!listView_->isLoading()) {
        showWaitingView(this, true);
    }
}

void LiveListViewController::rebuild(bool fresh) {
    // A section that shows more keeps the place the user reached.
    const int offset = fresh ? 0 : listView_->contentOffset();
    std::vector<VideoRowItem> rows;
    for (LiveSections::Section which :
         {LiveSections::kOnAir, LiveSections::kUpcoming, LiveSections::kReplay}) {
        const LiveSections::SectionState& section = model_.sections().section(which);
        if (section.programmes.empty()) {
            continue;
        }
        rows.push_back(otherRowItem(VideoRowItem::Kind::kSection, kSectionTitles[which]));
        for (size_t i = 0; i < section.shown; ++i) {
            VideoRowItem row = otherRowItem(VideoRowItem::Kind::kLive, {}, which);
            row.live = section.programmes[i];
            rows.push_back(std::move(row));
        }
        if (section.moreControl) {
            rows.push_back(otherRowItem(VideoRowItem::Kind::kMore, kSectionTitles[which], which));
        }
    }
    // The rows are laid out at once, so the offset kept above is set against the new rows' height
    // rather than the list emptied by the reset.
    listView_->rows().setItems(std::move(rows));
    listView_->doItemsLayout();
    listView_->setContentOffset(offset);
}

void LiveListViewController::opened(int row) {
    const VideoRowItem& item = listView_->rows().item(row);
    // Read before the kind is checked; only "more" and live rows carry a meaningful section.
    const auto which = static_cast<LiveSections::Section>(item.section);
    if (item.kind == VideoRowItem::Kind::kMore) {
        moreClicked(which);
        return;
    }
    const LiveVideo& liveVideo = item.live;
    // Section titles, other kinds and ended casts do nothing on a tap.
    if (item.kind != VideoRowItem::Kind::kLive || liveVideo.getState() == LiveVideo::kEnded) {
        return;
    }
    if (liveVideo.getState() == LiveVideo::kNotStarted) {
        if (!liveVideo.topicUrl.empty()) {
            openWebAddress(QString::fromStdString(liveVideo.topicUrl));
        }
        return;
    }
    // The section's whole programme list, not only its shown rows, becomes the play list.
    const std::vector<LiveVideo>& videoList = model_.sections().section(which).programmes;
    services_.playList.setVideoList({videoList.begin(), videoList.end()});
    if (services_.playLive) {
        services_.playLive(liveVideo);
    }
}

}  // namespace vexa
