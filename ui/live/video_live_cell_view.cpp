/*
 * Shows one live cast as a row widget. showLiveVideo copies the cast and its section's list, keeps
 * its state and fills a title label, a start-to-end time label and a state badge, with the text
 * greyed once the cast has ended. The tap, press and paint handlers read that kept state: an ended
 * cast takes no tap and shows no press, a cast not yet started opens its topic page, and any other
 * hands the list to the play list and plays the cast. resizeEvent lays the three labels out
 * against the row's size.
 */
#include "ui/live/video_live_cell_view.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <ctime>

#include "app/current_play_list.h"
#include "platform/qt/outside_input.h"
#include "ui/lists/label_style.h"
#include "ui/lists/row_background.h"
#include "ui/shell/screen_services.h"

namespace vexa {
namespace {

// Compared directly with what LiveVideo::getState returns.
constexpr int kOnAir = 0;
constexpr int kEnded = 1;
constexpr int kNotStarted = 2;

// In the device's time zone.
std::string formatted(const std::optional<Date>& date, const char* format) {
    // A missing date gives an empty part, so a cast without an end time shows its start followed
    // by " - ".
    if (!date) {
        return {};
    }
    const std::time_t seconds = std::chrono::system_clock::to_time_t(*date);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    // strftime returns 0 when the text does not fit the 64 bytes, and the part is then left empty.
    return std::strftime(text, sizeof text, format, &local) > 0 ? text : "";
}

}  // namespace

VideoLiveCellView::VideoLiveCellView(ScreenServices& services, QWidget* parent)
    : ListRow(parent), services_(services) {
    resize(320, kRowHeight);
    liveVideoNameLabel_ = new QLabel(this);
    liveVideoNameLabel_->setAccessibleDescription("live title");
    liveVideoStartTimeLabel_ = new QLabel(this);
    liveVideoStartTimeLabel_->setAccessibleDescription("live time");
    livePlayerImgView_ = new QLabel(this);
    livePlayerImgView_->setAlignment(Qt::AlignCenter);
    livePlayerImgView_->setAccessibleDescription("live state");
}

void VideoLiveCellView::showLiveVideo(const LiveVideo& video, std::vector<LiveVideo> list) {
    liveVideo_ = video;
    videoList_ = std::move(list);
    state_ = video.getState();
    setAccessibleName(QString::fromStdString(video.title));
    setPlainText(liveVideoNameLabel_, QString::fromStdString(video.title));
    const std::string start = formatted(video.startLiveTime, "%m月%d日 %H:%M");
    const std::string end = formatted(video.endLiveTime, "%H:%M");
    setPlainText(liveVideoStartTimeLabel_, QString::fromStdString(start + " - " + end));
    // An ended cast greys both its title and its time, and its badge below.
    const bool ended = state_ == kEnded;
    styleLabel(liveVideoNameLabel_, 14,
               ended ? QColor(0xb0, 0xb0, 0xb0) : QColor(0x1e, 0x1e, 0x1e));
    styleLabel(liveVideoStartTimeLabel_, 12,
               ended ? QColor(0xc4, 0xc4, 0xc4) : QColor(0x7a, 0x7a, 0x7a));
    if (state_ == kOnAir) {
        livePlayerImgView_->setText("直播中");
        styleLabel(livePlayerImgView_, 11, Qt::white, QColor(0xe0, 0x2c, 0x2c));
    } else if (state_ == kNotStarted) {
        livePlayerImgView_->setText("未开始");
        styleLabel(livePlayerImgView_, 11, Qt::white, QColor(0x2f, 0x7b, 0xe0));
    } else {
        livePlayerImgView_->setText("已结束");
        styleLabel(livePlayerImgView_, 11, Qt::white, QColor(0xb0, 0xb0, 0xb0));
    }
    // Only casts that take a tap show the pointing cursor.
    setCursor(ended ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

QString VideoLiveCellView::timeText() const {
    return liveVideoStartTimeLabel_->text();
}

void VideoLiveCellView::tapped() {
    if (state_ == kEnded) {
        return;
    }
    // Runs after the current event has been handled; Qt drops the call if this row is destroyed
    // before it fires.
    QTimer::singleShot(0, this, [this] {
        if (state_ == kNotStarted) {
            if (!liveVideo_.topicUrl.empty()) {
                openWebAddress(QString::fromStdString(liveVideo_.topicUrl));
            }
            return;
        }
        services_.playList.setVideoList({videoList_.begin(), videoList_.end()});
        if (services_.playLive) {
            services_.playLive(liveVideo_);
        }
    });
}

void VideoLiveCellView::setPressed(bool pressed) {
    // Ended programmes take no tap, so they show none.
    pressed_ = pressed && state_ != kEnded;
    update();
}

void VideoLiveCellView::resizeEvent(QResizeEvent* event) {
    ListRow::resizeEvent(event);
    // The badge is centred vertically and the labels start after it; on a 320-wide row both labels
    // are 244 wide.
    livePlayerImgView_->setGeometry(10, (height() - 20) / 2, 48, 20);
    liveVideoNameLabel_->setGeometry(68, 8, width() - 76, 20);
    liveVideoStartTimeLabel_->setGeometry(68, 30, width() - 76, 18);
}

void VideoLiveCellView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintRowBackground(painter, rect(), pressed_);
}

}  // namespace vexa
