/*
 * A video row shown either as a list row or, on the screens CellHost reports as my space, as a
 * dark tile with the picture on top. It shows a portal Video through showVideo or a download
 * record through showDownloading, and each of these clears the other. Lookups such as the picture
 * and the saved marks wait until the row is first painted after being filled. Their answers come
 * back through callbacks, most of which check that the row still exists. Taps play the video or
 * toggle a download, long presses switch delete buttons across rows, and deletions are reported to
 * the host.
 */
#include "ui/lists/video_cell_view.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <map>

#include "app/current_play_list.h"
#include "app/saved_lists.h"
#include "app/upload_video_ids.h"
#include "data/utility.h"
#include "downloads/download_helper.h"
#include "platform/qt/image_loader.h"
#include "platform/qt/outside_input.h"
#include "platform/qt/toast.h"
#include "resolve/play_position.h"
#include "store/setting.h"
#include "ui/lists/cell_host.h"
#include "ui/lists/label_style.h"
#include "ui/lists/row_artwork.h"
#include "ui/lists/row_background.h"
#include "ui/lists/video_row_list.h"
#include "ui/lists/view_tag.h"
#include "ui/shell/phone_window.h"
#include "ui/shell/screen_services.h"

namespace vexa {
namespace {

// Tab position whose badge shows the watch-later count.
constexpr int kMySpacePosition = 4;
// The lists of my space, by tag.
constexpr int kDownloadsList = 1;
constexpr int kFavouritesList = 2;
constexpr int kUploadsList = 3;
constexpr int kWatchLaterList = 4;
// A tile carrying this tag keeps its background clear when it is not pressed.
constexpr int kClearRowTag = 100;

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// The icon comes from the shared artwork cache, so rows with the same icon share one; the name
// doubles as the tooltip.
QToolButton* iconButton(QWidget* parent, const QString& icon, const QString& name) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(artworkIcon(icon));
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The rows anywhere below `view` (the row class has no meta-object of its own, so
// findChildren cannot tell rows from other widgets).
std::vector<VideoCellView*> rowsWithin(QWidget* view) {
    std::vector<VideoCellView*> rows;
    for (QWidget* child : view->findChildren<QWidget*>()) {
        if (auto* row = dynamic_cast<VideoCellView*>(child)) {
            rows.push_back(row);
        }
    }
    return rows;
}

}  // namespace

VideoCellView::VideoCellView(ScreenServices& services, CellHost& host, QWidget* parent)
    : ListRow(parent), services_(services), host_(host), calls_(services.portal) {
    resize(320, kRowHeight);
    videoImgView_ = new QLabel(this);
    videoImgView_->setScaledContents(true);
    // The shared placeholder stays until a picture loads; rows whose picture never resolves keep
    // it.
    videoImgView_->setPixmap(placeholderPicture());
    videoImgView_->setAccessibleDescription("video picture");
    videoNameLabel_ = new QLabel(this);
    videoNameLabel_->setWordWrap(true);
    videoNameLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    videoNameLabel_->setAccessibleDescription("video title");
    styleLabel(videoNameLabel_, 14, QColor(0x1e, 0x1e, 0x1e));
    videoExtLabel_ = new QLabel(this);
    videoExtLabel_->setAccessibleDescription("video facts");
    styleLabel(videoExtLabel_, 12, QColor(0x7a, 0x7a, 0x7a));
    videoTimeLengthLabel_ = new QLabel(this);
    videoTimeLengthLabel_->setAccessibleDescription("video length");
    videoTimeLengthLabel_->setAlignment(Qt::AlignCenter);
    videoTimeLengthLabel_->setMargin(2);
    videoTimeLengthLabel_->hide();
    // Semi-transparent black behind the length, which is overlaid on the picture's corner.
    styleLabel(videoTimeLengthLabel_, 10, Qt::white, QColor(0, 0, 0, 150));
    infoButton_ = iconButton(this, "cell_info", "详情");
    videoLaterSeeBtn_ = iconButton(this, "latersee", "以后观看");
    videoCollectBtn_ = iconButton(this, "collect_new", "收藏");
    videoDeleteBtn_ = iconButton(this, "delete_button", "删除");
    videoDeleteBtn_->hide();
    progressView_ = new QProgressBar(this);
    progressView_->setTextVisible(false);
    progressView_->setRange(0, 100);
    progressView_->setAccessibleName("下载进度");
    progressLabel_ = new QLabel(this);
    progressLabel_->setAccessibleDescription("download percent");
    styleLabel(progressLabel_, 11, QColor(0x2f, 0x7b, 0xe0));
    downloadSizeLabel_ = new QLabel(this);
    downloadSizeLabel_->setAccessibleDescription("download state");
    styleLabel(downloadSizeLabel_, 11, QColor(0x7a, 0x7a, 0x7a));
    // The download progress views start hidden; only showDownloading and showDownloadProgress show
    // them.
    for (QWidget* view :
         {static_cast<QWidget*>(progressView_), static_cast<QWidget*>(progressLabel_),
          static_cast<QWidget*>(downloadSizeLabel_)}) {
        view->hide();
    }
    // The host's kind is read here, so the host must already answer cellHostKind while the row is
    // built. Tiles get their size and white title once and hide the three action buttons; nothing
    // in this row shows them again.
    if (inMySpace()) {
        resize(kTileWidth, kTileHeight);
        styleLabel(videoNameLabel_, 12, Qt::white);
        for (QToolButton* button : {infoButton_, videoLaterSeeBtn_, videoCollectBtn_}) {
            button->hide();
        }
    }
    connect(infoButton_, &QToolButton::clicked, this, [this] { infoClicked(); });
    connect(videoLaterSeeBtn_, &QToolButton::clicked, this, [this] { laterSeeClicked(); });
    connect(videoCollectBtn_, &QToolButton::clicked, this, [this] { collectClicked(); });
    connect(videoDeleteBtn_, &QToolButton::clicked, this, [this] { deleteClicked(); });
    // Placed here as well as on resize, so the row is laid out before it is first shown.
    placeViews();
}

bool VideoCellView::inMySpace() const {
    const CellHostKind kind = host_.cellHostKind();
    // Both my-space kinds count, so the full lists there draw tiles too.
    return kind == CellHostKind::kMySpace || kind == CellHostKind::kMyMore;
}

int VideoCellView::listTag() const {
    // Rows sit in a list's content: the list is the content's parent.
    const QWidget* content = parentWidget();
    // 0 when the row has no parent yet.
    return content != nullptr ? viewTag(content->parentWidget()) : 0;
}

void VideoCellView::placeViews() {
    const int w = width();
    if (inMySpace()) {
        // A tile: the picture on top, the title under it, the download's state at the foot.
        videoImgView_->setGeometry(0, 0, w, 75);
        videoDeleteBtn_->setGeometry(0, 0, 26, 26);
        videoTimeLengthLabel_->adjustSize();
        // The length label is sized from its text just before, then pinned to the picture's
        // bottom-right corner.
        videoTimeLengthLabel_->move(w - videoTimeLengthLabel_->width(),
                                    75 - videoTimeLengthLabel_->height());
        videoNameLabel_->setGeometry(4, 76, w - 8, 30);
        progressView_->setGeometry(4, 109, w - 40, 5);
        progressLabel_->setGeometry(w - 34, 104, 32, 14);
        downloadSizeLabel_->setGeometry(4, 115, w - 8, 14);
        return;
    }
    videoImgView_->setGeometry(6, 6, 82, 61);
    videoDeleteBtn_->setGeometry(0, 0, 26, 26);
    const bool info = !infoButton_->isHidden();
    // The text and buttons stop 42 px from the right when the info button shows, and 8 px from it
    // otherwise. At width 320 with the button, the title spans 96 to 278 and the two mark buttons
    // sit at 218 and 248.
    const int textRight = info ? w - 42 : w - 8;
    videoNameLabel_->setGeometry(96, 5, textRight - 96, 38);
    // 64 px narrower than the title, leaving the two mark buttons' space free.
    videoExtLabel_->setGeometry(96, 47, textRight - 96 - 64, 18);
    videoTimeLengthLabel_->adjustSize();
    videoTimeLengthLabel_->move(88 - videoTimeLengthLabel_->width(),
                                67 - videoTimeLengthLabel_->height());
    videoLaterSeeBtn_->setGeometry(textRight - 60, 43, 28, 28);
    videoCollectBtn_->setGeometry(textRight - 30, 43, 28, 28);
    infoButton_->setGeometry(w - 40, 19, 36, 36);
    progressView_->setGeometry(96, 50, textRight - 96 - 48, 5);
    progressLabel_->setGeometry(textRight - 44, 44, 44, 16);
    downloadSizeLabel_->setGeometry(96, 55, textRight - 96, 16);
}

void VideoCellView::resizeEvent(QResizeEvent* event) {
    ListRow::resizeEvent(event);
    placeViews();
}

void VideoCellView::setEditable(bool editable) {
    editable_ = editable;
    // Besides the button, the flag turns download taps off and changes what taps on saved lists
    // do.
    videoDeleteBtn_->setVisible(editable);
}

void VideoCellView::showVideo(const Video& video) {
    video_ = video;
    // A row reused for a video drops its download record, so tapped and askWhatIsShown take the
    // video path.
    downloading_.reset();
    setPlainText(videoNameLabel_, text(video.title));
    setAccessibleName(text(video.title));
    videoDeleteBtn_->setVisible(editable_);
    // Cleared first so that a reused row shows no length left over from its previous video when
    // this one has none.
    videoTimeLengthLabel_->clear();
    videoTimeLengthLabel_->hide();
    const auto showLength = [this](const QString& length) {
        setPlainText(videoTimeLengthLabel_, length);
        videoTimeLengthLabel_->setVisible(!length.isEmpty());
    };
    progressView_->hide();
    progressLabel_->hide();
    downloadSizeLabel_->hide();
    if (!video.duration.empty()) {
        showLength(durationText(video.duration));
    }
    placeViews();
    // Lookups wait for the next paint, so a row that is filled but never drawn makes no requests;
    // paintEvent posts askWhatIsShown once per fill.
    askWhenDrawn_ = true;
    update();
}

void VideoCellView::askWhatIsShown() {
    // A download needs only its picture: it has no saved marks to query and no detail lookup.
    if (downloading_) {
        if (!downloading_->thumbnailUrl.empty()) {
            loadImage(downloading_->thumbnailUrl);
        }
        return;
    }
    if (!video_) {
        return;
    }
    // Tiles hide the mark buttons, so they skip the saved-marks query.
    if (!inMySpace()) {
        // Whether the video is saved already: asked off the GUI thread.
        services_.savedLists.marks(
            *video_, [self = QPointer<VideoCellView>(this)](SavedLists::Marks marks) {
                // The QPointer guard drops the answer if the row has been destroyed in the
                // meantime.
                if (self) {
                    self->setMarked(self->videoLaterSeeBtn_, marks.watchLater);
                    self->setMarked(self->videoCollectBtn_, marks.favourite);
                }
            });
    }
    // A picture address on the video is used directly; otherwise the detail is fetched only to get
    // its picture address.
    if (!video_->thumbnailUrl.empty()) {
        loadImage(video_->thumbnailUrl);
    } else if (!video_->videoInfoUrl.empty()) {
        // Programmes ask for the programme detail kind, and other videos for the simple one.
        calls_.portal().videoDetail(
            calls_, video_->isProgram() ? DetailKind::kProgramme : DetailKind::kSimple,
            video_->videoInfoUrl, [this](PortalAnswer<VideoDetail> detail) {
                // Without it the row keeps its placeholder picture.
                if (detail.value && !detail.value->thumbnailUrl.empty()) {
                    loadImage(detail.value->thumbnailUrl);
                }
            });
    }
}

void VideoCellView::showDownloading(const Downloading& record) {
    downloading_ = record;
    // Clearing the video sends tapped, askWhatIsShown and the info and mark buttons down the
    // download path or to nothing.
    video_.reset();
    setPlainText(videoNameLabel_, text(record.name));
    setAccessibleName(text(record.name));
    videoDeleteBtn_->setVisible(editable_);
    // A download row shows no action buttons; with the info button hidden, placeViews widens the
    // text to 8 px from the edge.
    videoLaterSeeBtn_->hide();
    videoCollectBtn_->hide();
    infoButton_->hide();
    switch (record.status) {
        case kDownloadDone:
            progressView_->hide();
            progressLabel_->hide();
            videoTimeLengthLabel_->setText(
                record.duration > 0 ? text(Utility::getTimeString(record.duration / 1000)) : "");
            videoTimeLengthLabel_->setVisible(record.duration > 0);
            downloadSizeLabel_->hide();
            break;
        case kDownloadRunning:
            progressView_->show();
            progressView_->setValue(record.progress);
            progressLabel_->show();
            // Shown as a whole percent, such as 42%, matching the bar's 0 to 100 range.
            progressLabel_->setText(QString("%1%").arg(record.progress));
            downloadSizeLabel_->show();
            downloadSizeLabel_->setText(
                record.size > 0 ? text(Utility::getFileSizeString(record.size)) : "");
            break;
        case kDownloadFailed:
            downloadSizeLabel_->show();
            downloadSizeLabel_->setText("下载失败");
            break;
        case kDownloadWaiting:
            downloadSizeLabel_->show();
            downloadSizeLabel_->setText("正在处理...");
            break;
        case kDownloadPaused:
            // Paused keeps the bar at its last value but hides the percent.
            progressView_->show();
            progressLabel_->hide();
            downloadSizeLabel_->show();
            downloadSizeLabel_->setText("暂停");
            progressView_->setValue(record.progress);
            break;
        default:
            break;
    }
    placeViews();
    askWhenDrawn_ = true;
    update();
}

// Called as a download advances; it shows all three progress views whatever state showDownloading
// set.
void VideoCellView::showDownloadProgress(int progress, std::uint64_t fileSize) {
    progressLabel_->setText(QString("%1%").arg(progress));
    progressLabel_->show();
    downloadSizeLabel_->setText(text(Utility::getFileSizeString(fileSize)));
    downloadSizeLabel_->show();
    progressView_->setValue(progress);
    progressView_->show();
}

void VideoCellView::loadImage(const std::string& url) {
    // Asks for the picture at the label's current size, with the row as the context.
    services_.images.load(text(url), videoImgView_->size(), this,
                          [this](const QImage& image) { showVideoImage(image); });
}

void VideoCellView::showVideoImage(const QImage& image) {
    videoImgView_->setPixmap(QPixmap::fromImage(image));
}

void VideoCellView::setMarked(QToolButton* button, bool marked) {
    // The mark is kept as the button's tag, 1 or 0; laterSeeClicked and collectClicked read it
    // back to choose their action.
    setViewTag(button, marked ? 1 : 0);
    const bool later = button == videoLaterSeeBtn_;
    button->setIcon(artworkIcon(later ? (marked ? "latersee_click" : "latersee")
                                      : (marked ? "collect_new_click" : "collect_new")));
    button->setAccessibleDescription(marked ? "marked" : "");
}

// A count of zero clears the badge only when asked: adding to watch later never clears it, while
// deleting from watch later does.
void VideoCellView::setWatchLaterBadge(int count, bool clearAtZero) {
    if (count > 0) {
        services_.window->setTabBadge(kMySpacePosition, QString::number(count));
    } else if (clearAtZero) {
        services_.window->setTabBadge(kMySpacePosition, {});
    }
}

// Downloads take their own path; a row holding neither a video nor a download does nothing.
void VideoCellView::tapped() {
    if (downloading_) {
        handleDownloadCellTap();
        return;
    }
    if (!video_) {
        return;
    }
    // After the touch has been handled, as a tap recogniser's action would run.
    QTimer::singleShot(0, this, [this] {
        const int tag = viewTag(this);
        // NOLINTNEXTLINE(clang-analyzer-core.NullDereference): viewTag's null check, not ours
        if (!editable_ && (tag == kFavouritesList || tag == kWatchLaterList)) {
            services_.savedLists.videos(
                tag == kFavouritesList ? kFavourites : kWatchLater,
                [self = QPointer<VideoCellView>(this)](std::vector<Video> list) {
                    if (!self) {
                        return;
                    }
                    self->services_.playList.setVideoList({list.begin(), list.end()});
                    self->playVideo();
                });
            return;
        }
        // For uploads, every video in videoList_ and the row's own copy get their videoId from
        // uploadVideoId of their scid, and videoList_ becomes the play list.
        if (!editable_ && tag == kUploadsList) {
            for (Video& upload : videoList_) {
                upload.videoId = uploadVideoId(upload.scid);
            }
            services_.playList.setVideoList({videoList_.begin(), videoList_.end()});
            video_->videoId = uploadVideoId(video_->scid);
        }
        // Any other tag plays the row's video with the play list left as it is.
        playVideo();
    });
}

void VideoCellView::playVideo() {
    // Nothing plays without a video or a play callback.
    if (video_ && services_.play) {
        services_.play(*video_);
    }
}

void VideoCellView::handleDownloadCellTap() {
    // Editing turns download taps off.
    if (!downloading_ || editable_) {
        return;
    }
    // A copy, because the lambda runs later and the row may show another record by then.
    const Downloading record = *downloading_;
    QTimer::singleShot(0, this, [this, record] {
        // An unfinished download only has its status toggled, through savedLists.run.
        if (record.status != kDownloadDone) {
            services_.savedLists.run(
                [id = record.id] { DownloadHelper::getInstance().toggleStatus(id); });
            return;
        }
        services_.savedLists.run(
            [record, self = QPointer<VideoCellView>(this), &queue = services_.mainQueue] {
                // All finished downloads, read inside the run task, become the play list, and the
                // posted task hands them to the main queue together with the video.
                std::vector<Downloading> done = Downloading::getDownloading(kDownloadDone);
                // The download plays under its own portal video id, or under its row when it has
                // none: its row id is no portal id, and a place stored under it would land on
                // whichever video has that id.
                // The record is read again: the tile's copy may predate the last playback.
                Video video =
                    videoFromDownload(Downloading::getDownloadingById(record.id).value_or(record));
                queue.post([self, done = std::move(done), video = std::move(video)] {
                    // Back on the main queue, the QPointer drops the work if the row is gone.
                    if (!self) {
                        return;
                    }
                    self->services_.playList.setVideoList({done.begin(), done.end()});
                    if (self->services_.play) {
                        self->services_.play(video);
                    }
                });
            });
    });
}

void VideoCellView::infoClicked() {
    if (video_) {
        showVideoInfo(services_, *video_);
    }
}

void VideoCellView::laterSeeClicked() {
    if (!video_) {
        return;
    }
    QPointer<VideoCellView> self(this);
    // An already marked watch-later button plays the video instead of adding it again, and
    // refreshes the badge without clearing it at zero.
    if (viewTag(videoLaterSeeBtn_) == 1) {
        playVideo();
        services_.savedLists.count(kWatchLater, [self](int count) {
            if (self) {
                self->setWatchLaterBadge(count, false);
            }
        });
        return;
    }
    // Disabled until the add answers; the answer re-enables it only if the row still exists.
    videoLaterSeeBtn_->setEnabled(false);
    PhoneWindow* window = services_.window;
    services_.savedLists.add(*video_, kWatchLater, [self, window](int count) {
        // The toast needs only the window, so it shows even when the row is gone.
        showToast(window, "添加成功", ToastPlace::kBottom);
        if (self) {
            self->videoLaterSeeBtn_->setEnabled(true);
            self->setMarked(self->videoLaterSeeBtn_, true);
            self->setWatchLaterBadge(count, false);
        }
    });
}

void VideoCellView::collectClicked() {
    if (!video_) {
        return;
    }
    // The mark read before the call decides both the action and the toast: a marked button removes
    // the video and then shows as unmarked.
    const bool marked = viewTag(videoCollectBtn_) == 1;
    videoCollectBtn_->setEnabled(false);
    PhoneWindow* window = services_.window;
    // The count in the answer is not used here.
    auto done = [self = QPointer<VideoCellView>(this), window, marked](int) {
        showToast(window, marked ? "取消收藏" : "收藏成功", ToastPlace::kBottom);
        if (self) {
            self->videoCollectBtn_->setEnabled(true);
            self->setMarked(self->videoCollectBtn_, !marked);
        }
    };
    if (marked) {
        services_.savedLists.remove(*video_, kFavourites, std::move(done));
    } else {
        services_.savedLists.add(*video_, kFavourites, std::move(done));
    }
}

void VideoCellView::deleteClicked() {
    // The list's tag, taken from the row's place in the widget tree, picks what the deletion
    // removes.
    const int tag = listTag();
    videoDeleteBtn_->setEnabled(false);
    PhoneWindow* window = services_.window;
    // Shared ending for every branch. While the row exists, it updates the watch-later badge,
    // clearing it at zero, and tells the host how many rows are left. The toast shows either way.
    auto finish = [self = QPointer<VideoCellView>(this), window, tag](int left,
                                                                      const QString& toast) {
        if (self) {
            if (tag == kWatchLaterList) {
                self->setWatchLaterBadge(left, true);
            }
            self->host_.rowDeleted(self, tag, left);
        }
        showToast(window, toast, ToastPlace::kBottom);
    };
    // The download is cancelled through DownloadHelper, and the count left is the size of
    // Downloading::getDownloading() called with no status, read inside the run task.
    if (tag == kDownloadsList && downloading_) {
        services_.savedLists.run([id = downloading_->id, finish, &queue = services_.mainQueue] {
            DownloadHelper::getInstance().cancel(id);
            const int left = static_cast<int>(Downloading::getDownloading().size());
            // finish is copied into the posted task so that it runs on the main queue.
            queue.post([finish, left] { finish(left, "删除下载"); });
        });
    } else if ((tag == kFavouritesList || tag == kWatchLaterList) && video_) {
        const bool favourites = tag == kFavouritesList;
        services_.savedLists.remove(*video_, favourites ? kFavourites : kWatchLater,
                                    [finish, favourites](int left) {
                                        finish(left, favourites ? "取消收藏" : "取消以后观看");
                                    });
    } else {
        finish(0, "取消收藏");
    }
}

void VideoCellView::longPressed() {
    // Only my-space rows and download rows react to a long press.
    if (!inMySpace() && !downloading_) {
        return;
    }
    // The press toggles edit mode: a visible delete button means edit mode is being left.
    const bool editable = !videoDeleteBtn_->isVisible();
    // Row, then content, then list: the same chain that listTag follows.
    QWidget* list = parentWidget() != nullptr ? parentWidget()->parentWidget() : nullptr;
    if (list == nullptr) {
        return;
    }
    // On the strips screen, every row under the list's parent toggles except those in the uploads
    // strip. On a full list, only that list's rows toggle, and only if it is not the uploads list.
    if (host_.cellHostKind() == CellHostKind::kMySpace && list->parentWidget() != nullptr) {
        // Every strip of my space but the uploads' changes together.
        for (VideoCellView* row : rowsWithin(list->parentWidget())) {
            if (row->listTag() != kUploadsList) {
                row->setEditable(editable);
            }
        }
    } else if (viewTag(list) != kUploadsList) {
        for (VideoCellView* row : rowsWithin(list)) {
            row->setEditable(editable);
        }
    }
}

void VideoCellView::setPressed(bool pressed) {
    pressed_ = pressed;
    update();
}

void VideoCellView::paintEvent(QPaintEvent*) {
    // exchange reads and clears the flag in one step, so one fill posts one lookup.
    if (std::exchange(askWhenDrawn_, false)) {
        // Not from within the paint: the answers may change what is drawn.
        QTimer::singleShot(0, this, [this] { askWhatIsShown(); });
    }
    QPainter painter(this);
    // Unpressed tiles paint a translucent black, or nothing for rows tagged kClearRowTag; pressed
    // tiles and all list rows take the shared row background.
    if (inMySpace() && !pressed_) {
        if (viewTag(this) != kClearRowTag) {
            painter.fillRect(rect(), QColor(0, 0, 0, 204));
        }
        return;
    }
    paintRowBackground(painter, rect(), pressed_);
}

}  // namespace vexa
