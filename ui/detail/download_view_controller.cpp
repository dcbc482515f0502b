/*
 * Builds the download screen for one video: a grid of fixed-size buttons, one per downloadable
 * part, and a "全部下载" button that shows only when there is more than one part. The constructor
 * shows the waiting indicator and reads the existing download list through services_.savedLists,
 * then posts the result to mainQueue, where showDownloadListView makes the buttons and marks parts
 * already listed. A press goes through playClicked, which starts a DownloadPart stored under an
 * increasing serial; its outcome comes back to addDownloading, which either toasts it or, during a
 * 全部下载 run, counts it and moves on to the next part. Posted tasks hold a weak_ptr to alive_ and
 * skip their work once the controller has been destroyed.
 */
#include "ui/detail/download_view_controller.h"

#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/episode_grid.h"
#include "app/saved_lists.h"
#include "data/channel_filter.h"
#include "platform/qt/toast.h"
#include "ui/detail/paged_scroll_area.h"
#include "ui/shell/screen_services.h"
#include "ui/shell/waiting_indicator.h"

namespace vexa {
namespace {

// The phone's buttons, five a row; a wider window leaves the room beside them empty.
constexpr int kButtonWidth = 60;
// Used as each button's fixed height. With the grid's vertical spacing at zero, this is also the
// distance from one row to the next.
constexpr int kRowStep = 40;
// Buttons per row. It is also the index of the one stretching column, which takes all spare width
// so the button columns keep their fixed size.
constexpr int kColumnCount = 5;
constexpr int kColumnGap = 4;

// Queued or downloaded parts: highlighted, and no longer pressed.
void setQueuedLook(QPushButton* button) {
    // Disabling is the state that allClicked reads: a disabled button counts as already queued and
    // is skipped.
    button->setEnabled(false);
    button->setProperty("queued", true);
    button->setAccessibleDescription("queued");
}

}  // namespace

DownloadViewController::DownloadViewController(ScreenServices& services, const Video& video,
                                               const std::optional<VideoDetail>& videoInfo,
                                               QWidget* parent)
    : QWidget(parent), services_(services), video_(video), videoInfo_(videoInfo) {
    setObjectName("DownloadViewController");
    setWindowTitle("下载");
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xee, 0xf0, 0xf2));
    setPalette(colours);
    // No footer is ever set on this scroll area, so its pull-for-more never fires here. It only
    // scrolls the page by drag, wheel and keys.
    playListView_ = new PagedScrollArea(this);
    playListView_->setAccessibleName("下载选集");
    playListView_->viewport()->setBackgroundRole(QPalette::Window);
    auto* page = new QWidget;
    page->setObjectName("downloadsPage");
    auto* pageLayout = new QVBoxLayout(page);
    // Five phone buttons and their gaps fill the 320 points with this margin on the left.
    pageLayout->setContentsMargins(kColumnGap, kMargin, 0, kMargin);
    pageLayout->setSpacing(kMargin);
    grid_ = new QWidget;
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setHorizontalSpacing(kColumnGap);
    gridLayout_->setVerticalSpacing(0);
    // Column kColumnCount is empty and takes all the stretch, which holds columns 0 to 4 at their
    // fixed button width.
    gridLayout_->setColumnStretch(kColumnCount, 1);
    grid_->setStyleSheet(
        "QPushButton { color: black; font-family: Arial; font-size: 14px; margin: 2px;"
        " border: 1px solid #b8bcc4; border-radius: 4px; background: #ffffff; }"
        "QPushButton:pressed { background: #d6e6fb; }"
        "QPushButton:disabled { color: #6a6a6a; border-color: #7fa7dc; background: #cfe0f7; }"
        "QPushButton:focus { border: 2px solid #2f7be0; }");
    allButton_ = new QPushButton("全部下载", page);
    allButton_->setAccessibleName("全部下载");
    allButton_->setStyleSheet(
        "QPushButton { color: white; font-size: 14px; border: none; border-radius: 4px;"
        " background: #2f7be0; padding: 6px 14px; }"
        "QPushButton:disabled { background: #9bb8e0; }");
    // Stays hidden until the download list has been read; showDownloadListView shows it only when
    // there are two or more entries.
    allButton_->hide();
    connect(allButton_, &QPushButton::clicked, this, [this] { allClicked(); });
    pageLayout->addWidget(allButton_, 0, Qt::AlignLeft);
    pageLayout->addWidget(grid_);
    pageLayout->addStretch(1);
    // The scroll area fills its page's background, which a style sheet paints.
    page->setStyleSheet(QString("QWidget#downloadsPage { background: %1; }")
                            .arg(colours.color(QPalette::Window).name()));
    playListView_->setWidget(page);
    auto* screen = new QVBoxLayout(this);
    screen->setContentsMargins(0, 0, 0, 0);
    screen->addWidget(playListView_);
    // The indicator is centred on the screen now and kept centred by resizeEvent.
    createWaitingView(this, rect().center());
    showWaitingView(this, true);
    // Which parts are in the download list is read off the GUI thread.
    services_.savedLists.run(
        [&mainQueue = services_.mainQueue, alive = std::weak_ptr<bool>(alive_), this] {
            // Runs wherever savedLists.run executes it. The result is moved into the task posted
            // to mainQueue, so the GUI-thread code works on its own vector.
            std::vector<Downloading> downloads = Downloading::getDownloading();
            mainQueue.post([this, alive, downloads = std::move(downloads)] {
                if (alive.lock()) {
                    showWaitingView(this, false);
                    showDownloadListView(downloads);
                }
            });
        });
}

// A task that was posted earlier checks only whether its weak_ptr still locks. That check fails
// once alive_ is destroyed together with this object.
DownloadViewController::~DownloadViewController() {
    *alive_ = false;
}

// Returns only direct children of grid_, in the order they were created, which is the order of the
// entries. allClicked queues parts in this order.
std::vector<QPushButton*> DownloadViewController::buttons() const {
    const QList<QPushButton*> found =
        grid_->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    return {found.begin(), found.end()};
}

// Runs once, after the download list has been read. It turns the video into entries, each with a
// "done" flag, and then makes one button per entry.
void DownloadViewController::showDownloadListView(const std::vector<Downloading>& downloads) {
    const auto queued = [&downloads](auto matches) {
        return std::any_of(downloads.begin(), downloads.end(), matches);
    };
    std::vector<std::pair<Entry, bool>> entries;
    // Only a series-like programme that has a detail gets one entry per child video. A movie, a
    // non-programme or a missing detail gives a single entry numbered 1 for the video itself.
    if (video_.isProgram() && video_.channelType != channel_type::kMovie && videoInfo_) {
        const std::vector<Video>& episodes = videoInfo_->childVideos;
        const int count = static_cast<int>(episodes.size());
        for (int i = 0; i < count; ++i) {
            // A copy, so the channel type can be set without changing videoInfo_.
            Video part = episodes[static_cast<size_t>(i)];
            // An episode still counts as a programme.
            part.channelType = video_.channelType;
            // An episode counts as already listed when any download row carries its videoId.
            const bool done = queued(
                [&part](const Downloading& row) { return row.downloadVideoId == part.videoId; });
            entries.push_back(
                {Entry{part, downloadEpisodeNumber(i, count, video_.channelType)}, done});
        }
    } else {
        // The single part is matched by its detail address rather than by an id.
        const bool done = queued([this](const Downloading& row) {
            return row.downloadVideoInfoUrl == video_.videoInfoUrl;
        });
        entries.push_back({Entry{video_, 1}, done});
    }
    for (const auto& [entry, done] : entries) {
        const QString title = QString::fromStdString(episodeTitle(entry.number));
        auto* button = new QPushButton(title, grid_);
        button->setAccessibleName("下载" + title);
        button->setProperty("tag", entry.number);
        if (done) {
            setQueuedLook(button);
        }
        button->setFixedSize(kButtonWidth, kRowStep);
        // entries_ grows by one for each button, so its size before the insert is this button's
        // position. For example, index 6 goes to row 6 / 5 = 1, column 6 % 5 = 1.
        const int index = static_cast<int>(entries_.size());
        gridLayout_->addWidget(button, index / kColumnCount, index % kColumnCount);
        // allClicked looks up each button's part here by the button's pointer.
        entries_.emplace(button, entry);
        // The entry is captured by copy, so the click does not depend on the local entries vector,
        // which ends with this call.
        connect(button, &QPushButton::clicked, this,
                [this, button, entry = entry] { playClicked(button, entry); });
    }
    // Worth a button only where there is more than one part.
    allButton_->setVisible(entries.size() > 1);
}

void DownloadViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    moveWaitingView(this, rect().center());
}

// A run is under way while a serial is set or parts are still waiting. A second press in that time
// is ignored.
void DownloadViewController::allClicked() {
    if (allSerial_ != 0 || !allToQueue_.empty()) {
        return;
    }
    for (QPushButton* button : buttons()) {
        if (button->isEnabled()) {
            // Only enabled buttons are collected. Pressed, queued or already listed parts were all
            // disabled by setQueuedLook.
            allToQueue_.emplace_back(button, entries_.at(button));
        }
    }
    // Every part is already listed or pressed, so nothing starts. The button stays enabled.
    if (allToQueue_.empty()) {
        showToast(this, "所有剧集都已在下载列表中", ToastPlace::kBottom);
        return;
    }
    // The button stays disabled until queueNextOfAll finds the list empty. The count and the first
    // refusal start fresh for each run.
    allButton_->setEnabled(false);
    queuedByAll_ = 0;
    allRefusal_.clear();
    queueNextOfAll();
}

void DownloadViewController::queueNextOfAll() {
    // The run is over. A single toast reports it: with 3 parts queued and a refusal text r, it
    // reads "已添加3集下载；r". With none queued it begins "添加下载失败".
    if (allToQueue_.empty()) {
        allSerial_ = 0;
        allButton_->setEnabled(true);
        QString told = queuedByAll_ > 0 ? QString("已添加%1集下载").arg(queuedByAll_)
                                        : QString("添加下载失败");
        if (!allRefusal_.isEmpty()) {
            told += "；" + allRefusal_;
        }
        showToast(this, told, ToastPlace::kBottom);
        return;
    }
    // One after the other: the download list keeps them in their order.
    const auto [button, entry] = allToQueue_.front();
    allToQueue_.erase(allToQueue_.begin());
    // playClicked gives this part ++lastPart_, so its serial is known in advance. If lastPart_ is
    // 4, allSerial_ becomes 5, and addDownloading recognises serial 5 as part of the run.
    allSerial_ = lastPart_ + 1;  // the serial playClicked gives it
    playClicked(button, entry);
}

// The button is disabled at once, so a second press cannot start the same part twice.
void DownloadViewController::playClicked(QPushButton* button, const Entry& entry) {
    setQueuedLook(button);
    // Uses the part's own picture first, then the detail's picture, and otherwise an empty
    // address.
    const std::string thumbnail = !entry.part.thumbnailUrl.empty() ? entry.part.thumbnailUrl
                                  : videoInfo_                     ? videoInfo_->thumbnailUrl
                                                                   : std::string();
    // Serials start at 1 because lastPart_ starts at 0. That leaves 0 free to mean "no run" in
    // allSerial_.
    const int serial = ++lastPart_;
    const auto at = parts_
                        .emplace(serial, std::make_unique<DownloadPart>(
                                             entry.part, thumbnail, services_.portal,
                                             services_.mainQueue, services_.savedLists,
                                             [this, serial](DownloadPart::Outcome outcome) {
                                                 addDownloading(serial, outcome);
                                             }))
                        .first;
    // start comes after the part is stored, so parts_ already holds this serial by the time its
    // outcome reaches addDownloading.
    DownloadPart* part = at->second.get();
    part->start();
}

void DownloadViewController::addDownloading(int serial, DownloadPart::Outcome outcome) {
    // The refusal is read while the part still exists. It is empty if the serial is no longer in
    // parts_.
    const std::string refusal = parts_.count(serial) ? parts_.at(serial)->refusal() : "";
    // A part of a 全部下载 run is not toasted by itself; it only adds to the run's count and its first
    // refusal.
    if (serial == allSerial_) {
        queuedByAll_ += outcome == DownloadPart::Outcome::kQueued ? 1 : 0;
        if (!refusal.empty() && allRefusal_.isEmpty()) {
            allRefusal_ = QString::fromStdString(refusal);
        }
        // The erase and the next start are both posted. The part is still inside its own callback,
        // and starting the next part from here would nest it in that call.
        services_.mainQueue.post([this, serial, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock()) {
                parts_.erase(serial);
                queueNextOfAll();
            }
        });
        return;
    }
    switch (outcome) {
        case DownloadPart::Outcome::kQueued:
            showToast(this, "添加下载成功", ToastPlace::kBottom);
            break;
        case DownloadPart::Outcome::kRefused:
            showToast(this, refusal.empty() ? "添加下载失败" : QString::fromStdString(refusal),
                      ToastPlace::kBottom);
            break;
        case DownloadPart::Outcome::kNotPlayable:
            showToast(this, "该视频不能下载", ToastPlace::kBottom);
            break;
        // No toast is shown.
        case DownloadPart::Outcome::kUnresolved:
            // The button stays highlighted until the screen is opened again.
            break;
    }
    // The part is inside its own call: it goes once that has returned.
    services_.mainQueue.post([this, serial, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) {
            parts_.erase(serial);
        }
    });
}

}  // namespace vexa
