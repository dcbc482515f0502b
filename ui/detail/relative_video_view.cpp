/*
 * A flat tool button showing a related video's picture above its shortened title. showVideo stores
 * the video and sets the text and tooltip but keeps the button hidden. showPicture then records
 * the thumbnail address, shows the button and loads the picture into its icon. A click passes the
 * stored video, thumbnail included, to chosen if it is set.
 */
#include "ui/detail/relative_video_view.h"

#include "platform/qt/image_loader.h"
#include "platform/qt/outside_input.h"
#include "ui/shell/screen_services.h"

namespace vexa {

RelativeVideoView::RelativeVideoView(ScreenServices& services, QWidget* parent)
    : QToolButton(parent), services_(services) {
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(kWidth, 60));
    setIcon(QIcon(":/images/video_placeholder"));
    setAutoRaise(true);
    setStyleSheet(
        "QToolButton { color: white; font-size: 11px; border: none; background: transparent; }"
        "QToolButton:pressed { background: rgba(255, 255, 255, 40); }");
    resize(kWidth, kHeight);
    hide();
    connect(this, &QToolButton::clicked, this, [this] {
        if (chosen) {
            chosen(video_);
        }
    });
}

RelativeVideoView::~RelativeVideoView() = default;

void RelativeVideoView::showVideo(const Video& video) {
    // Hidden again, so a reused view does not show the new title until its picture has been named.
    hide();
    video_ = video;
    const QString title = shownText(QString::fromStdString(video.title));
    setAccessibleName("相关节目：" + title);
    setToolTip(plainToolTip(title));
    // Cut with an ellipsis to the button's 80-pixel width. The full title stays in the tooltip.
    setText(fontMetrics().elidedText(title, Qt::ElideRight, kWidth));
}

void RelativeVideoView::showPicture(const std::string& thumbnailUrl) {
    video_.thumbnailUrl = thumbnailUrl;
    show();
    if (!video_.thumbnailUrl.empty()) {
        services_.images.load(
            QString::fromStdString(video_.thumbnailUrl), iconSize(), this,
            [this](const QImage& image) {
                // Stretched to exactly the icon size, ignoring the picture's proportions, so every
                // item fills the same area.
                setIcon(QIcon(QPixmap::fromImage(image).scaled(iconSize(), Qt::IgnoreAspectRatio,
                                                               Qt::SmoothTransformation)));
            });
    }
}

}  // namespace vexa
