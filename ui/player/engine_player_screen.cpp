#include "ui/player/engine_player_screen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "app/strings.h"
#include "engine/player/engine_event.h"
#include "resolve/play_position.h"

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

QString text(std::string_view key) {
    return QString::fromStdString(localizedString(key));
}

bool isPlaylist(const std::string& path) {
    return path.ends_with(".m3u8");
}

// The playlist a portal video was given for this playback; downloads (kept under "__ignore")
// and plain ".mp4" files are the user's and stay.
bool isTemporaryPlaylist(const std::string& path) {
    return !path.empty() && path.find("__ignore") == std::string::npos && !path.ends_with(".mp4");
}

}  // namespace

EnginePlayerScreen::EnginePlayerScreen(Video video, PlayerSettings settings,
                                       VPlaylistCatchManager* manager, QWidget* parent)
    : QWidget(parent), video_(std::move(video)) {
    setObjectName("NativeMovieViewController");
    setAccessibleName("播放器");
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    picture_ = new EnginePicture(std::move(settings), manager, this);
    picture_->engineEvent = [this](int code, std::int64_t arg) { engineEvent(code, arg); };
    picture_->firstFrameDrawn = [this] {
        layoutPicture();
        if (firstFrameShown) {
            firstFrameShown();
        }
    };

    music_ = new QLabel(this);
    music_->setPixmap(QIcon(":/images/music_bg").pixmap(160, 160));
    music_->setAlignment(Qt::AlignCenter);
    music_->setAccessibleDescription("musicBgImage");
    music_->hide();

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
    position_label_ = new QLabel(clock(0) + " / " + clock(0), topBar_);
    position_label_->setAccessibleDescription("position");
    position_label_->setPalette(bar);
    row->addWidget(back_);
    row->addWidget(title_, 1);
    row->addWidget(position_label_);

    buffering_ = new QLabel("0%", this);
    buffering_->setAccessibleDescription("buffering");
    QPalette white = buffering_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    buffering_->setPalette(white);
    buffering_->setAlignment(Qt::AlignCenter);

    progressTimer_.setInterval(kProgressMs);
    connect(&progressTimer_, &QTimer::timeout, this, [this] { updateProgress(); });
}

void EnginePlayerScreen::loadVideo(const std::string& path, double startSeconds) {
    picture_->load(path, isPlaylist(path) ? 1 : 0, startSeconds,
                   [this](const EnginePicture::MediaFacts& facts) { opened(facts); });
    placeOverlay();
}

void EnginePlayerScreen::opened(const EnginePicture::MediaFacts& facts) {
    if (closing_) {
        return;
    }
    facts_ = facts;
    if (!facts_.opened) {
        // Nothing could be opened (a playlist whose segments cannot be had): the engine has
        // nothing more to say, so this is the failure it would otherwise report.
        engineEvent(EVENT_PLAYBACK_FAILED, 0);
        return;
    }
    progressTimer_.start();
    setFrameType(frameType_);
}

void EnginePlayerScreen::setFrameType(int frameType) {
    frameType_ = frameType;
    layoutPicture();
}

QRect EnginePlayerScreen::pictureRect() const {
    return picture_->geometry();
}

void EnginePlayerScreen::layoutPicture() {
    const double W = width();
    const double H = height();
    QRectF frame(0, 0, W, H);
    if (facts_.width > 0 && facts_.height > 0) {
        music_->hide();
        const double s = facts_.sampleAspect > 0 ? facts_.sampleAspect : 1;
        const double r = s * facts_.width / facts_.height;
        QSizeF size(W, H);
        if (frameType_ == kFit) {
            size = W / H > r ? QSizeF(H * r, H) : QSizeF(W, W / r);
        } else if (frameType_ == kOwnSize) {
            size = QSizeF(s * facts_.width, facts_.height);
        }
        frame = QRectF(W / 2 - size.width() / 2, H / 2 - size.height() / 2, size.width(),
                       size.height());
    } else if (facts_.opened && facts_.duration != 0) {
        music_->setGeometry(rect());
        music_->show();
    } else if (facts_.opened && !failureShown_) {
        showFailure(text("playfailed_message"));
    }
    picture_->setGeometry(frame.toRect());
    placeOverlay();
}

void EnginePlayerScreen::placeOverlay() {
    topBar_->setGeometry(0, 0, width(), topBar_->sizeHint().height());
    buffering_->setGeometry(width() / 2 - 40, height() / 2 - 15, 80, 30);
    music_->lower();
    picture_->lower();
    topBar_->raise();
    buffering_->raise();
}

void EnginePlayerScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPicture();
}

void EnginePlayerScreen::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Back:
            finish(false);
            return;
        case Qt::Key_Space:
            setPaused(!paused_);
            return;
        case Qt::Key_Left:
            seekTo(std::max(0.0, position_ - kKeySeekSeconds));
            return;
        case Qt::Key_Right:
            seekTo(position_ + kKeySeekSeconds);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void EnginePlayerScreen::setPaused(bool paused) {
    if (closing_) {
        return;
    }
    paused_ = paused;
    paused ? picture_->pause() : picture_->play();
}

void EnginePlayerScreen::seekTo(double seconds) {
    if (!closing_) {
        picture_->seekTo(seconds);
    }
}

void EnginePlayerScreen::updateProgress() {
    if (paused_ || closing_) {
        return;
    }
    picture_->query([this](double position, const EnginePicture::MediaFacts& facts) {
        if (closing_) {
            return;
        }
        position_ = position;
        everPlayed_ = everPlayed_ || position > 0;
        position_label_->setText(clock(position) + " / " + clock(facts_.duration));
        // The picture's size is known once the first frame is decoded, which may be after the
        // open answered.
        if (facts.width != facts_.width || facts.height != facts_.height) {
            facts_.width = facts.width;
            facts_.height = facts.height;
            facts_.sampleAspect = facts.sampleAspect;
            layoutPicture();
        }
    });
}

void EnginePlayerScreen::engineEvent(int code, std::int64_t arg) {
    if (closing_) {
        return;
    }
    switch (code) {
        case EVENT_PLAYING:
            buffering_->hide();
            if (paused_) {
                paused_ = false;  // the overlay agrees with the engine, which plays
            }
            break;
        case EVENT_BUFFERING:
            buffering_->setText(QStringLiteral("%1%").arg(arg));
            buffering_->setVisible(arg < 100);
            break;
        case EVENT_END_OF_MEDIA:
            finish(true);
            break;
        case EVENT_UNSUPPORTED_FORMAT:
            if (!failureShown_) {
                showFailure(text("playunsupport_message").arg(arg));
            }
            break;
        // A playlist that failed is a failed playback too: its picture would stay frozen.
        case EVENT_OPEN_FAILED:
        case EVENT_PLAYBACK_FAILED: {
            const bool played = everPlayed_;
            movieClose();
            if (!played && !failureShown_) {
                showFailure(text("playfailed_message"));
            } else {
                finish(false);
            }
            break;
        }
        default:
            break;
    }
}

void EnginePlayerScreen::showFailure(const QString& message) {
    failureShown_ = true;
    Alert::show(this, kFailureAlertTag, text("playfailed_title"), message, {text("ok")},
                [self = QPointer<EnginePlayerScreen>(this)](int) {
                    if (self) {
                        self->finish(false);
                    }
                });
}

void EnginePlayerScreen::movieClose() {
    if (closing_) {
        return;
    }
    closing_ = true;
    progressTimer_.stop();
    // Off the GUI thread, once the engine has let go: the position goes to the database.
    picture_->close(
        [played = video_](double position, double duration) {
            recordPlayPosition(played, position, duration);
        },
        {});
    topBar_->hide();
    buffering_->hide();
}

void EnginePlayerScreen::finish(bool continueWithNext) {
    if (std::exchange(finished_, true)) {
        return;
    }
    const bool next = continueWithNext && host_.playListSize && host_.playListSize() > 1;
    // The playlist made for this playback goes now, not once the engine has closed: by then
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
