#include "ui/detail/relative_video_view.h"

#include "data/answer_parsing.h"
#include "data/web_api.h"
#include "platform/qt/image_loader.h"
#include "platform/qt/outside_input.h"
#include "ui/shell/screen_services.h"

namespace vexa {
namespace {

constexpr int kDetailContext = 1;

}  // namespace

RelativeVideoView::RelativeVideoView(ScreenServices& services, QWidget* parent)
    : QToolButton(parent), services_(services), requests_(services.mainQueue, *this) {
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
    hide();
    video_ = video;
    const QString title = shownText(QString::fromStdString(video.title));
    setAccessibleName("相关节目：" + title);
    setToolTip(plainToolTip(title));
    setText(fontMetrics().elidedText(title, Qt::ElideRight, kWidth));
    if (!video.videoInfoUrl.empty()) {
        WebApi::getVideoInfo(data_type::kVideoInfo, video.videoInfoUrl, &requests_, kDetailContext);
    }
}

void RelativeVideoView::requestComplete(const RequestResult& result, int context) {
    const auto* detail = std::get_if<VideoDetail>(&result);
    if (context != kDetailContext || detail == nullptr) {
        return;
    }
    video_.thumbnailUrl = detail->thumbnailUrl;
    show();
    if (!video_.thumbnailUrl.empty()) {
        services_.images.load(
            QString::fromStdString(video_.thumbnailUrl), iconSize(), this,
            [this](const QImage& image) {
                setIcon(QIcon(QPixmap::fromImage(image).scaled(iconSize(), Qt::IgnoreAspectRatio,
                                                               Qt::SmoothTransformation)));
            });
    }
}

void RelativeVideoView::requestError(const std::string& /*error*/, int /*context*/) {
    // The item stays hidden, as one without a detail.
}

}  // namespace vexa
