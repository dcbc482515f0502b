#include "ui/player/player_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/strings.h"
#include "platform/qt/alert.h"

namespace vexa {
namespace {

constexpr int kProgressMs = 200;
constexpr double kKeySeekSeconds = 10;

QString clock(double seconds) {
    const int whole = seconds > 0 && std::isfinite(seconds) ? static_cast<int>(seconds) : 0;
    return QStringLiteral("%1:%2")
        .arg(whole / 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

bool isTemporaryPlaylist(const std::string& path) {
    return !path.empty() && path.find("__ignore") == std::string::npos && !path.ends_with(".mp4") &&
           path.find("://") == std::string::npos;
}

PlayerScreen::PlayerScreen(Video video, QWidget* parent)
    : QWidget(parent), video_(std::move(video)) {
    setAccessibleName("播放器");
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    topBar_ = new QWidget(this);
    topBar_->setAutoFillBackground(true);
    QPalette bar = topBar_->palette();
    bar.setColor(QPalette::Window, QColor(0, 0, 0, 160));
    bar.setColor(QPalette::WindowText, Qt::white);
    topBar_->setPalette(bar);
    auto* row = new QHBoxLayout(topBar_);
    row->setContentsMargins(6, 4, 10, 4);
    back_ = new QToolButton(topBar_);
    back_->setText("返回");
    back_->setAccessibleName("返回");
    back_->setIcon(QIcon(":/images/back_button"));
    back_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(back_, &QToolButton::clicked, this, [this] { finish(false); });
    title_ = new QLabel(QString::fromStdString(video_.title), topBar_);
    title_->setPalette(bar);
    positionLabel_ = new QLabel(clock(0) + " / " + clock(0), topBar_);
    positionLabel_->setAccessibleDescription("position");
    positionLabel_->setPalette(bar);
    row->addWidget(back_);
    row->addWidget(title_, 1);
    row->addWidget(positionLabel_);

    buffering_ = new QLabel(this);
    buffering_->setAccessibleDescription("buffering");
    QPalette white = buffering_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    buffering_->setPalette(white);
    buffering_->setAlignment(Qt::AlignCenter);
    buffering_->hide();

    progressTimer_.setInterval(kProgressMs);
    connect(&progressTimer_, &QTimer::timeout, this, [this] {
        if (!paused_ && !closing_) {
            updateProgress();
        }
    });
}

void PlayerScreen::showPosition(double position, double duration) {
    lastPosition_ = position;
    positionLabel_->setText(clock(position) + " / " + clock(duration));
}

void PlayerScreen::showBufferProgress(int percent) {
    buffering_->setText(QStringLiteral("%1%").arg(percent));
    buffering_->setVisible(percent < 100 && !closing_);
    buffering_->raise();
}

void PlayerScreen::placeOverlay() {
    topBar_->setGeometry(0, 0, width(), topBar_->sizeHint().height());
    buffering_->setGeometry(width() / 2 - 40, height() / 2 - 15, 80, 30);
    topBar_->raise();
    buffering_->raise();
}

void PlayerScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutMedia();
    placeOverlay();
}

void PlayerScreen::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Back:
            finish(false);
            return;
        case Qt::Key_Space:
            setPaused(!paused_);
            return;
        case Qt::Key_Left:
            seekTo(std::max(0.0, lastPosition_ - kKeySeekSeconds));
            return;
        case Qt::Key_Right:
            seekTo(lastPosition_ + kKeySeekSeconds);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void PlayerScreen::showFailure(const QString& message) {
    failureShown_ = true;
    Alert::show(this, kFailureAlertTag, QString::fromStdString(localizedString("playfailed_title")),
                message, {QString::fromStdString(localizedString("ok"))},
                [self = QPointer<PlayerScreen>(this)](int) {
                    if (self) {
                        self->finish(false);
                    }
                });
}

void PlayerScreen::movieClose() {
    if (std::exchange(closing_, true)) {
        return;
    }
    progressTimer_.stop();
    closeMedia();
    topBar_->hide();
    buffering_->hide();
}

void PlayerScreen::finish(bool continueWithNext) {
    if (std::exchange(finished_, true)) {
        return;
    }
    const bool next = continueWithNext && host_.playListSize && host_.playListSize() > 1;
    // The playlist made for this playback goes now, not once the media has closed: by then
    // the same video may have been started again and its new playlist written at this path.
    // The engine read it when it opened.
    if (isTemporaryPlaylist(video_.m3u8File)) {
        std::error_code ignored;
        std::filesystem::remove(video_.m3u8File, ignored);
    }
    movieClose();
    if (next && host_.playNext) {
        host_.playNext();
        return;
    }
    if (host_.dismiss) {
        host_.dismiss();
    }
}

}  // namespace vexa
