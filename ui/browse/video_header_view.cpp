/*
 * Shows a set of videos as a paged picture gallery, with a caption strip that carries the current
 * title and page dots, plus an info button. showVideos builds one placeholder label per video,
 * starts an image load for each, hands the labels to the gallery and resets to page 0. Page moves
 * come from two sides: the gallery reports its changes through viewChanged, and a dot click goes
 * through pageChanged, which moves the gallery and then runs viewChanged. Both paths keep the dots
 * and title in step with the gallery's current index, and taps and info clicks act on videos_ at
 * that index.
 */
#include "ui/browse/video_header_view.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "platform/qt/image_loader.h"
#include "platform/qt/outside_input.h"
#include "store/setting.h"
#include "ui/browse/custom_view_gallery.h"
#include "ui/lists/video_row_list.h"
#include "ui/shell/screen_services.h"

namespace vexa {

// The page dots under the pictures; a click on a dot shows that page.
class PageDots final : public QWidget {
public:
    explicit PageDots(QWidget* parent) : QWidget(parent) {
        setAccessibleName("焦点图页码");
        setCursor(Qt::PointingHandCursor);
    }

    void setPages(int count, int current) {
        count_ = count;
        current_ = current;
        // Example: setPages(5, 2) gives the description "3/5".
        setAccessibleDescription(QString("%1/%2").arg(current + 1).arg(count));
        update();
    }
    int current() const { return current_; }
    int count() const { return count_; }
    std::function<void(int)> pageChanged;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The dots are packed against the right edge, each in a kStep-wide cell.
        const int left = width() - count_ * kStep;
        for (int i = 0; i < count_; ++i) {
            painter.setBrush(i == current_ ? QColor(255, 255, 255) : QColor(255, 255, 255, 110));
            // Example: width 68 and 5 pages give left = 68 - 60 = 8, so the first dot's centre is
            // at x 14.
            painter.drawEllipse(QPointF(left + i * kStep + kStep / 2.0, height() / 2.0), 3, 3);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The same right-packed cells are read back: in the example above, x 35 gives (35 - 8) /
        // 12 = 2.
        const int page = (event->position().toPoint().x() - (width() - count_ * kStep)) / kStep;
        // A click on the current page, with no listener, or on a computed page outside 0 to count_
        // - 1 changes nothing; otherwise current_ moves before the listener runs.
        if (page >= 0 && page < count_ && page != current_ && pageChanged) {
            current_ = page;
            pageChanged(page);
        }
    }
    // Accepting the press keeps the matching release coming to this widget.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    static constexpr int kStep = 12;
    int count_ = 0;
    int current_ = 0;
};

namespace {

constexpr int kCaptionHeight = 24;

}  // namespace

VideoHeaderView::VideoHeaderView(ScreenServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setAccessibleName("焦点图");
    // Starts 320 wide at kHeight until a parent resizes it.
    resize(320, kHeight);
    viewGallery_ = new CustomViewGallery(this);
    viewGallery_->tapped = [this] { handleImageTap(); };
    caption_ = new QWidget(this);
    caption_->setAttribute(Qt::WA_StyledBackground);
    caption_->setStyleSheet("background: rgba(0, 0, 0, 140);");
    labelName_ = new QLabel(caption_);
    labelName_->setAccessibleDescription("focus title");
    labelName_->setStyleSheet("QLabel { color: white; font-size: 13px; background: transparent; }");
    pageControl_ = new PageDots(caption_);
    pageControl_->pageChanged = [this](int page) { pageChanged(page); };
    infoButton_ = new QToolButton(this);
    infoButton_->setIcon(QIcon(":/images/info_button"));
    infoButton_->setAutoRaise(true);
    infoButton_->setAccessibleName("焦点图详情");
    infoButton_->setStyleSheet("QToolButton { border: none; background: transparent; }");
    connect(infoButton_, &QToolButton::clicked, this, [this] { infoClicked(); });
}

VideoHeaderView::~VideoHeaderView() {
    // The gallery's timer is stopped here, before QWidget's destructor deletes the children.
    viewGallery_->stopTimer();
}

void VideoHeaderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    viewGallery_->setGeometry(rect());
    caption_->setGeometry(0, height() - kCaptionHeight, width(), kCaptionHeight);
    // The dots' width follows the page count at 12 per dot, the step PageDots uses, plus 8; with 5
    // pages it is 68, and the title label gets the width left over minus 16.
    const int dotsWidth = pageControl_->count() * 12 + 8;
    labelName_->setGeometry(8, 0, width() - dotsWidth - 16, kCaptionHeight);
    pageControl_->setGeometry(width() - dotsWidth, 0, dotsWidth - 4, kCaptionHeight);
    infoButton_->setGeometry(width() - 34, 4, 30, 30);
}

void VideoHeaderView::showVideos(std::vector<Video> videos) {
    videos_ = std::move(videos);
    // With no videos only the dots are reset, and because videos_ is empty, taps and info clicks
    // return early.
    if (videos_.empty()) {
        pageControl_->setPages(0, 0);
        return;
    }
    // The pictures span the window, which can grow as wide as the screen.
    const QSize pictureSize(
        screen() != nullptr ? std::max(width(), screen()->size().width()) : width(), height());
    std::vector<QWidget*> imageViews;
    for (const Video& video : videos_) {
        // Each label is created without a parent and handed to the gallery below.
        auto* image = new QLabel;
        image->setScaledContents(true);
        image->setPixmap(QPixmap(":/images/video_placeholder"));
        // Mouse events pass through the picture to the gallery, which reports taps.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        imageViews.push_back(image);
        // The placeholder shows until the loader calls back with the picture.
        services_.images.load(
            QString::fromStdString(video.thumbnailUrl), pictureSize, image,
            [image](const QImage& picture) { image->setPixmap(QPixmap::fromImage(picture)); });
    }
    viewGallery_->setGeometry(rect());
    viewGallery_->initWithViews(
        std::move(imageViews), [this] { viewChanged(); }, size());
    pageControl_->setPages(static_cast<int>(videos_.size()), 0);
    viewGallery_->showView(0, 0, false);
    setPlainText(labelName_, QString::fromStdString(videos_[0].title));
    // The layout runs again because the dots' width depends on the new page count.
    resizeEvent(nullptr);
}

QString VideoHeaderView::currentTitle() const {
    return labelName_->text();
}

int VideoHeaderView::currentPage() const {
    return pageControl_->current();
}

void VideoHeaderView::viewChanged() {
    const int index = viewGallery_->getCurrentIndex();
    // The page count is set again along with the index.
    pageControl_->setPages(static_cast<int>(videos_.size()), index);
    // An index past the end leaves the title as it was.
    if (index < static_cast<int>(videos_.size())) {
        setPlainText(labelName_, QString::fromStdString(videos_[index].title));
    }
}

void VideoHeaderView::pageChanged(int page) {
    // The gallery moves first so that viewChanged reads the new index from it.
    viewGallery_->showView(page, 0, true);
    viewChanged();
}

void VideoHeaderView::handleImageTap() {
    const int index = viewGallery_->getCurrentIndex();
    if (index >= static_cast<int>(videos_.size())) {
        return;
    }
    // Only a hand-picked item that is a web page and nothing to play opens in the browser.
    const Video& video = videos_[index];
    // Example: a hand-picked item with videoId 0, no info or play address and a share address
    // opens in the browser; the same item with a play address does nothing.
    if (video.isManual() && video.videoId <= 0 && video.videoInfoUrl.empty() &&
        video.playUrl.empty() && !video.shareUrl.empty()) {
        openWebAddress(QString::fromStdString(video.shareUrl));
    }
}

void VideoHeaderView::infoClicked() {
    const int index = viewGallery_->getCurrentIndex();
    // Without this check an empty videos_ or a stale gallery index would be read past the end.
    if (index >= static_cast<int>(videos_.size())) {
        return;
    }
    showVideoInfo(services_, videos_[index]);
}

}  // namespace vexa
