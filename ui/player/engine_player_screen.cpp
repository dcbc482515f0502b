#include "ui/player/engine_player_screen.h"

#include <QIcon>

#include "app/strings.h"
#include "engine/player/engine_event.h"

namespace vexa {
namespace {

QString text(std::string_view key) {
    return QString::fromStdString(localizedString(key));
}

}  // namespace

EnginePlayerScreen::EnginePlayerScreen(Video video, PlayerSettings settings,
                                       VPlaylistCatchManager* manager, QWidget* parent)
    : PlayerScreen(std::move(video), parent) {
    setObjectName("NativeMovieViewController");
    picture_ = new EnginePicture(std::move(settings), manager, this);
    picture_->engineEvent = [this](int code, std::int64_t arg) { engineEvent(code, arg); };
    picture_->subtitleShown = [this](const std::string& line, int durationMs) {
        if (overlay() != nullptr && !closing_) {
            overlay()->showSubtitle(QString::fromStdString(line), durationMs);
        }
    };
    picture_->firstFrameDrawn = [this] {
        layoutMedia();
        if (firstFrameShown) {
            firstFrameShown();
        }
    };
    music_ = new QLabel(this);
    music_->setPixmap(QIcon(":/images/music_bg").pixmap(160, 160));
    music_->setAlignment(Qt::AlignCenter);
    music_->setAccessibleDescription("musicBgImage");
    music_->hide();
    picture_->lower();
}

void EnginePlayerScreen::loadVideo(const std::string& path, double startSeconds) {
    makeOverlay(true);
    picture_->load(path, path.ends_with(".m3u8") ? 1 : 0, startSeconds,
                   [this](const EnginePicture::MediaFacts& facts) { opened(facts); });
    raiseOverlay();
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
    startProgressTimer();
    setFrameType(frameType());
    lengthKnown(facts_.duration);
}

void EnginePlayerScreen::setFrameType(int frameType) {
    PlayerScreen::setFrameType(frameType);
    layoutMedia();
}

void EnginePlayerScreen::layoutMedia() {
    const double W = width();
    const double H = height();
    QRectF frame(0, 0, W, H);
    if (facts_.width > 0 && facts_.height > 0) {
        music_->hide();
        const double s = facts_.sampleAspect > 0 ? facts_.sampleAspect : 1;
        const double r = s * facts_.width / facts_.height;
        QSizeF size(W, H);
        if (frameType() == kFit) {
            size = W / H > r ? QSizeF(H * r, H) : QSizeF(W, W / r);
        } else if (frameType() == kOwnSize) {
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
    picture_->lower();
}

void EnginePlayerScreen::setPaused(bool paused) {
    if (closing_) {
        return;
    }
    PlayerScreen::setPaused(paused);
    paused ? picture_->pause() : picture_->play();
}

bool EnginePlayerScreen::setPictureHidden(bool hidden) {
    if (hidden != pictureHidden_ && !closing_) {
        pictureHidden_ = hidden;
        picture_->setVideoHidden(hidden);
        // Going to the background keeps the place, as the pause there always did.
        if (hidden && everPlayed_) {
            keepPlace(mediaPosition());
        }
    }
    return true;
}

void EnginePlayerScreen::applyRate(double rate) {
    if (!closing_) {
        picture_->setRate(rate);
    }
}

void EnginePlayerScreen::seekTo(double seconds) {
    if (!closing_) {
        picture_->seekTo(seconds);
    }
}

void EnginePlayerScreen::updateProgress() {
    picture_->query([this](double position, const EnginePicture::MediaFacts& facts) {
        if (closing_) {
            return;
        }
        position_ = position;
        everPlayed_ = everPlayed_ || position > 0;
        showPosition(position, facts_.duration);
        // The picture's size is known once the first frame is decoded, which may be after the
        // open answered.
        // A core being replaced after a seek reports no picture for a moment; that is no
        // sound-only medium.
        if (facts.width > 0 && facts.height > 0 &&
            (facts.width != facts_.width || facts.height != facts_.height)) {
            facts_.width = facts.width;
            facts_.height = facts.height;
            facts_.sampleAspect = facts.sampleAspect;
            layoutMedia();
        }
    });
}

void EnginePlayerScreen::engineEvent(int code, std::int64_t arg) {
    if (closing_) {
        return;
    }
    switch (code) {
        case EVENT_PLAYING:
            showBufferProgress(100);
            // The engine plays, so the screen does not show itself paused.
            PlayerScreen::setPaused(false);
            break;
        case EVENT_BUFFERING:
            showBufferProgress(static_cast<int>(arg));
            break;
        case EVENT_SEEK_DONE:
            if (arg == 0) {
                seekEnded();
            }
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

void EnginePlayerScreen::closeMedia() {
    // Off the GUI thread, once the engine has let go: the position goes to the database.
    picture_->close(
        [played = video(), places = host().places, stored = host().placeStored](double position,
                                                                                double duration) {
            if (places) {
                places->keep(played, position, duration, stored);
            }
        },
        {});
}

}  // namespace vexa
