#include "ui/detail/download_view_controller.h"

#include <QPushButton>

#include "app/episode_grid.h"
#include "app/saved_lists.h"
#include "data/channel_filter.h"
#include "platform/qt/toast.h"
#include "ui/lists/video_list_view.h"
#include "ui/shell/screen_services.h"
#include "ui/shell/waiting_indicator.h"

namespace vexa {
namespace {

constexpr int kButtonWidth = 60;
constexpr int kRowStep = 40;
constexpr int kColumns[] = {4, 68, 132, 196, 260};
constexpr int kGridTag = 1;

// Queued or downloaded parts: highlighted, and no longer pressed.
void setQueuedLook(QPushButton* button) {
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
    playListView_ = new VideoListView(this);
    playListView_->setAccessibleName("下载选集");
    playListView_->setPalette(colours);
    grid_ = new QWidget;
    grid_->setStyleSheet(
        "QPushButton { color: black; font-family: Arial; font-size: 14px; margin: 2px;"
        " border: 1px solid #b8bcc4; border-radius: 4px; background: #ffffff; }"
        "QPushButton:pressed { background: #d6e6fb; }"
        "QPushButton:disabled { color: #6a6a6a; border-color: #7fa7dc; background: #cfe0f7; }");
    playListView_->addRow(grid_, kGridTag);
    createWaitingView(this, rect().center());
    showWaitingView(this, true);
    // Which parts are in the download list is read off the GUI thread.
    services_.savedLists.run(
        [&mainQueue = services_.mainQueue, alive = std::weak_ptr<bool>(alive_), this] {
            std::vector<Downloading> downloads = Downloading::getDownloading();
            mainQueue.post([this, alive, downloads = std::move(downloads)] {
                if (alive.lock()) {
                    showWaitingView(this, false);
                    showDownloadListView(downloads);
                }
            });
        });
}

DownloadViewController::~DownloadViewController() {
    *alive_ = false;
}

std::vector<QPushButton*> DownloadViewController::buttons() const {
    const QList<QPushButton*> found =
        grid_->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    return {found.begin(), found.end()};
}

void DownloadViewController::showDownloadListView(const std::vector<Downloading>& downloads) {
    const auto queued = [&downloads](auto matches) {
        return std::any_of(downloads.begin(), downloads.end(), matches);
    };
    std::vector<std::pair<Entry, bool>> entries;
    if (video_.isProgram() && video_.channelType != channel_type::kMovie && videoInfo_) {
        const std::vector<Video>& episodes = videoInfo_->childVideos;
        const int count = static_cast<int>(episodes.size());
        for (int i = 0; i < count; ++i) {
            Video part = episodes[static_cast<size_t>(i)];
            // An episode still counts as a programme.
            part.channelType = video_.channelType;
            const bool done = queued(
                [&part](const Downloading& row) { return row.downloadVideoId == part.videoId; });
            entries.push_back(
                {Entry{part, downloadEpisodeNumber(i, count, video_.channelType)}, done});
        }
    } else {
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
        button->show();
        connect(button, &QPushButton::clicked, this,
                [this, button, entry = entry] { playClicked(button, entry); });
    }
    relayoutSubViews();
}

void DownloadViewController::relayoutSubViews() {
    int y = kMargin;
    int column = 0;
    for (QPushButton* button : buttons()) {
        button->setGeometry(kColumns[column], y, kButtonWidth, kRowStep);
        if (++column == 5) {
            column = 0;
            y += kRowStep;
        }
    }
    const int height = column == 0 ? y : y + kRowStep;
    grid_->resize(playListView_->width(), height);
    playListView_->relayoutRows([height](const QWidget*) { return height; }, 0, false);
    playListView_->setContentHeight(height);
}

void DownloadViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    playListView_->setGeometry(rect());
    moveWaitingView(this, rect().center());
    relayoutSubViews();
}

void DownloadViewController::playClicked(QPushButton* button, const Entry& entry) {
    setQueuedLook(button);
    const std::string thumbnail = !entry.part.thumbnailUrl.empty() ? entry.part.thumbnailUrl
                                  : videoInfo_                     ? videoInfo_->thumbnailUrl
                                                                   : std::string();
    const int serial = ++lastPart_;
    const auto at =
        parts_
            .emplace(serial, std::make_unique<DownloadPart>(
                                 entry.part, thumbnail, services_.mainQueue, services_.savedLists,
                                 [this, serial](DownloadPart::Outcome outcome) {
                                     addDownloading(serial, outcome);
                                 }))
            .first;
    DownloadPart* part = at->second.get();
    part->start();
}

void DownloadViewController::addDownloading(int serial, DownloadPart::Outcome outcome) {
    switch (outcome) {
        case DownloadPart::Outcome::kQueued:
            showToast(this, "添加下载成功", ToastPlace::kBottom);
            break;
        case DownloadPart::Outcome::kRefused:
            showToast(this, "添加下载失败", ToastPlace::kBottom);
            break;
        case DownloadPart::Outcome::kNotPlayable:
            showToast(this, "该视频不能下载", ToastPlace::kBottom);
            break;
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
