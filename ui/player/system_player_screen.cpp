#include "ui/player/system_player_screen.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include "data/media_address.h"
#include "platform/media/application_volume.h"
#include "resolve/play_position.h"

namespace vexa {

SystemPlayerScreen::SystemPlayerScreen(Video video, QWidget* parent)
    : PlayerScreen(std::move(video), parent) {
    setObjectName("SystemMovieViewController");
}

SystemPlayerScreen::~SystemPlayerScreen() = default;

QUrl SystemPlayerScreen::movieUrl(const std::string& text) {
    const QString address = QString::fromStdString(text);
    // The rule that let the address reach a player tells a web address from a file of ours.
    if (mediaSourceOf(text) == MediaSource::kWeb) {
        return QUrl(address);
    }
    return QUrl::fromLocalFile(address);
}

void SystemPlayerScreen::loadVideo(const std::string& path, double /*startSeconds*/) {
    makeOverlay(false);
    player_ = new QMediaPlayer(this);
    // Qt 6.4's FFmpeg backend crashes when an output is attached without a device to play on.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        audio_ = new QAudioOutput(this);
        audio_->setVolume(outputVolume());
        player_->setAudioOutput(audio_);
    }
    view_ = new QVideoWidget(this);
    view_->setAttribute(Qt::WA_TransparentForMouseEvents);
    player_->setVideoOutput(view_);
    connect(player_, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                switch (status) {
                    case QMediaPlayer::LoadedMedia:
                    case QMediaPlayer::BufferedMedia:
                        showBufferProgress(100);
                        break;
                    case QMediaPlayer::StalledMedia:
                        showBufferProgress(0);
                        break;
                    case QMediaPlayer::EndOfMedia:
                        // No next video on this player: it closes.
                        finish(false);
                        break;
                    case QMediaPlayer::InvalidMedia:
                        failed();
                        break;
                    default:
                        break;
                }
            });
    connect(player_, &QMediaPlayer::errorOccurred, this, [this] { failed(); });
    connect(player_, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
        if (ms > 0) {
            showPosition(mediaPosition(), static_cast<double>(ms) / 1000);
            startProgressTimer();
        }
    });
    connect(view_->videoSink(), &QVideoSink::videoFrameChanged, this, [this] {
        ++framesShown_;
        if (firstFrameShown) {
            std::exchange(firstFrameShown, {})();
        }
    });
    if (path.size() > 7 &&
        QString::fromStdString(path).startsWith("http://", Qt::CaseInsensitive)) {
        showBufferProgress(0);
    }
    player_->setSource(movieUrl(path));
    // A source that fails at once has closed the player and handed the video on already.
    if (player_ == nullptr) {
        return;
    }
    player_->play();
    layoutMedia();
    raiseOverlay();
}

void SystemPlayerScreen::layoutMedia() {
    // The platform player keeps its own picture layout inside the whole screen.
    if (view_) {
        view_->setGeometry(rect());
        view_->lower();
    }
}

void SystemPlayerScreen::applyRate(double rate) {
    if (player_) {
        player_->setPlaybackRate(rate);
    }
}

void SystemPlayerScreen::applyVolume(float volume) {
    if (audio_) {
        audio_->setVolume(volume);
    }
}

void SystemPlayerScreen::setPaused(bool paused) {
    PlayerScreen::setPaused(paused);
    if (player_) {
        paused ? player_->pause() : player_->play();
    }
}

void SystemPlayerScreen::seekTo(double seconds) {
    if (player_) {
        player_->setPosition(static_cast<qint64>(seconds * 1000));
        // The platform player moves at once; its next report is already the new place.
        seekEnded();
    }
}

QImage SystemPlayerScreen::lastFrame() const {
    return view_ ? view_->videoSink()->videoFrame().toImage() : QImage();
}

double SystemPlayerScreen::duration() const {
    return player_ ? static_cast<double>(player_->duration()) / 1000 : 0;
}

double SystemPlayerScreen::mediaPosition() const {
    if (!player_ || player_->mediaStatus() == QMediaPlayer::NoMedia ||
        player_->mediaStatus() == QMediaPlayer::LoadingMedia) {
        return kPositionNotAvailable;
    }
    return static_cast<double>(player_->position()) / 1000;
}

void SystemPlayerScreen::updateProgress() {
    showPosition(mediaPosition(), duration());
}

void SystemPlayerScreen::failed() {
    if (closing_) {
        return;
    }
    // The same video is tried again with the engine, from the position it had reached.
    Video again = video();
    const double position = mediaPosition();
    movieClose();
    if (position > 0) {
        again.playPosition = static_cast<int>(position * 1000);
    }
    if (host().playVideoNative) {
        host().playVideoNative(again);
    }
}

void SystemPlayerScreen::closeMedia() {
    if (!player_) {
        if (host().placeStored) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), host().placeStored,
                                      Qt::QueuedConnection);
        }
        return;
    }
    const double position = mediaPosition();
    const double length = duration();
    // The database is not the GUI thread's to wait on.
    if (host().places) {
        host().places->keep(video(), position, length, host().placeStored);
    }
    player_->disconnect(this);
    player_->stop();
    player_->deleteLater();
    player_ = nullptr;
    if (view_) {
        view_->hide();
        view_->deleteLater();
        view_ = nullptr;
    }
}

}  // namespace vexa
