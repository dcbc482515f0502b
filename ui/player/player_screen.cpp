/*
 * Holds the half of the player screens that both variants share. The variant opens, seeks, reports
 * and closes the media, and this code builds the overlay and sends its buttons, the keys, the
 * sleep timer, unplugged headphones and the "从头播放" button into setPaused, seekFromUser, setRate
 * and finish. Each change of state reaches the host through stateChanged. The place is handed to
 * the keeper on a pause, on a user's seek, at a steady pace while playing, and on close. finish
 * and closeForNeighbour share finished_, so only one of them runs, and both end in movieClose,
 * which runs closeMedia once through closing_.
 */
#include "ui/player/player_screen.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMediaDevices>
#include <QPushButton>
#include <QThreadPool>
#include <algorithm>
#include <filesystem>
#include <map>

#include "app/overlay_rules.h"
#include "app/strings.h"
#include "downloads/download_helper.h"
#include "downloads/downloading.h"
#include "platform/media/application_volume.h"
#include "platform/qt/alert.h"
#include "platform/qt/toast.h"
#include "resolve/play_position.h"

namespace vexa {
namespace {

// The progress timer's interval, so positions are reported five times a second; its ticks do
// nothing while paused or closing.
constexpr int kProgressMs = 200;
// Each volume key moves the overlay's volume by this much, up or down.
constexpr int kKeyVolumeStep = 10;
// How long "从头播放" stays on the picture after a resume.
constexpr int kStartOverMs = 5000;
// The sleep timer's time left is shown to the second, and its fade is that smooth.
constexpr int kSleepTickMs = 250;

// The length a record gives, in seconds: a number of seconds or "hh:mm:ss"; 0 when it gives
// none that reads.
double recordedLength(const std::string& duration) {
    double seconds = 0;
    size_t start = 0;
    // Reads at most three colon-separated fields, each multiplying the total so far by 60:
    // "01:02:03" gives 1, then 62, then 3723.
    for (int part = 0; part < 3 && start <= duration.size(); ++part) {
        const size_t end = std::min(duration.find(':', start), duration.size());
        const std::string field = duration.substr(start, end - start);
        // An empty or non-digit field makes the whole text unreadable; the nine-digit limit keeps
        // std::stoi within int.
        if (field.empty() || field.size() > 9 ||
            field.find_first_not_of("0123456789") != std::string::npos) {
            return 0;
        }
        seconds = seconds * 60 + std::stoi(field);
        start = end + 1;
    }
    // start passes the end only when the last field read ran to the end of the text, so "90" gives
    // 90 but "1:2:3:4" gives 0 because text is left over.
    return start > duration.size() ? seconds : 0;
}

// Runs `work` off the GUI thread, then `then` with its result on it while `context` exists.
template <typename Result>
void offGuiThread(QObject* context, std::function<Result()> work,
                  std::function<void(Result)> then) {
    // work runs on a pool thread and must not touch widgets; the queued call to the application
    // object brings the result back to the GUI thread.
    QThreadPool::globalInstance()->start(
        [guard = QPointer<QObject>(context), work = std::move(work), then = std::move(then)] {
            Result result = work();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, then, result] {
                    // When context was destroyed meanwhile, work has still run but `then` is
                    // skipped.
                    if (guard) {
                        then(result);
                    }
                },
                Qt::QueuedConnection);
        });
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

    progressTimer_.setInterval(kProgressMs);
    // The timer is only connected here; the variants start it through startProgressTimer once the
    // length is known.
    connect(&progressTimer_, &QTimer::timeout, this, [this] {
        if (!paused() && !closing_) {
            updateProgress();
        }
    });
    // Started now, so the first periodic keep comes PlaceKeeper::kKeepEverySeconds after
    // construction.
    sinceKept_.start();

    startOver_ = new QPushButton("从头播放", this);
    startOver_->setAccessibleName("从头播放");
    startOver_->setCursor(Qt::PointingHandCursor);
    startOver_->setStyleSheet(
        "QPushButton { color: white; background: rgba(0, 0, 0, 150); border: 1px solid #9aa0a8;"
        " border-radius: 4px; font-size: 13px; padding: 4px 10px; }");
    startOver_->hide();
    // seekFromUser rather than seekTo, so that the start is kept as the place at once.
    connect(startOver_, &QPushButton::clicked, this, [this] {
        startOver_->hide();
        seekFromUser(0);
    });
    sleepTick_.setInterval(kSleepTickMs);
    connect(&sleepTick_, &QTimer::timeout, this, [this] { sleepTick(); });
    startOverTimer_.setSingleShot(true);
    startOverTimer_.setInterval(kStartOverMs);
    // A resume shows the button for kStartOverMs, and this single shot then hides it.
    connect(&startOverTimer_, &QTimer::timeout, startOver_, &QWidget::hide);

    // The overlay over the whole screen; "从头播放" over the picture's lower left, two thirds
    // down, clear of the overlay's bars. The picture itself is placed by the frame type.
    layers_ = new QGridLayout(this);
    layers_->setContentsMargins(0, 0, 0, 0);
    // The stretch of 2 to 1 makes row 0 the upper two thirds, and the button sits at that row's
    // bottom.
    layers_->setRowStretch(0, 2);
    layers_->setRowStretch(1, 1);
    auto* startOverPlace = new QHBoxLayout;
    startOverPlace->setContentsMargins(16, 0, 0, 0);
    startOverPlace->addWidget(startOver_, 0, Qt::AlignLeft | Qt::AlignBottom);
    layers_->addLayout(startOverPlace, 0, 0);

    // Headphones pulled out: the sound would go to the room, so playback pauses.
    auto* devices = new QMediaDevices(this);
    // Captured once: the output that was the default when the screen opened, not whichever is
    // default later.
    const QByteArray playingOn = QMediaDevices::defaultAudioOutput().id();
    connect(devices, &QMediaDevices::audioOutputsChanged, this, [this, playingOn] {
        // With no default output id known, a device change never pauses.
        if (playingOn.isEmpty()) {
            return;
        }
        for (const QAudioDevice& device : QMediaDevices::audioOutputs()) {
            if (device.id() == playingOn) {
                return;
            }
        }
        // Pauses only when the device that was playing is gone from the list.
        setPaused(true);
    });
}

void PlayerScreen::makeOverlay(bool engineDecoder) {
    PlaybackOverlay::Setup setup;
    setup.video = video_;
    if (host_.playList) {
        setup.playList = host_.playList();
        // An empty play list counts as none for the overlay.
        setup.hasPlayList = !setup.playList.empty();
    }
    if (host_.currentIndex) {
        setup.currentIndex = host_.currentIndex();
    }
    setup.engineDecoder = engineDecoder;
    PlaybackOverlay::Player player;
    player.seekTo = [this](double seconds) { seekFromUser(seconds); };
    player.setPaused = [this](bool paused) { setPaused(paused); };
    player.finish = [this](bool next) { finish(next); };
    player.closeForNeighbour = [this] { closeForNeighbour(); };
    player.playNeighbour = host_.playNeighbour;
    // finish(false) closes the media and asks the host to dismiss before the host starts the
    // chosen entry.
    player.playEntry = [this](size_t index) {
        finish(false);
        if (host_.playEntry) {
            host_.playEntry(index);
        }
    };
    player.queueDownload = [this](const Video& video,
                                  std::function<void(bool, const std::string&)> done) {
        queueDownload(video, std::move(done));
    };
    player.setRate = [this](double rate) { setRate(rate); };
    // Minutes win over episodes, and neither being positive cancels the timer; the sleepTick right
    // after updates the label and fade at once.
    player.setSleepTimer = [this](int minutes, int episodes) {
        if (!host_.sleepTimer) {
            return;
        }
        if (minutes > 0) {
            host_.sleepTimer->setMinutes(minutes);
        } else if (episodes > 0) {
            host_.sleepTimer->setEpisodes(episodes);
        } else {
            host_.sleepTimer->cancel();
        }
        sleepTick();
    };
    overlay_ = new PlaybackOverlay(std::move(setup), std::move(player), this);
    connect(overlay_, &PlaybackOverlay::frameTypeChanged, this,
            [this](int frameType) { setFrameType(frameType); });
    connect(overlay_, &PlaybackOverlay::volumeChanged, this,
            [this] { applyVolume(outputVolume()); });
    connect(overlay_, &PlaybackOverlay::holdFastChanged, this,
            [this](bool held) { holdFast(held); });
    // Only now is overlay_ set, so the key labels can reach its actions.
    showKeysOnOverlay();
    // Spans both rows, the whole screen, over the "从头播放" layout in row 0.
    layers_->addWidget(overlay_, 0, 0, 2, 1);
    // Before this, paused() read paused_; from here it reads the overlay, so the state carries
    // over.
    overlay_->setPaused(paused_);
    overlay_->show();
    overlay_->raise();
    // sleepTick dereferences host_.sleepTimer, so the tick starts only when there is one.
    if (host_.sleepTimer) {
        sleepTick_.start();
        sleepTick();
    }
    // Whether the video is in the download list already is the database's to say.
    offGuiThread<bool>(
        overlay_,
        [url = video_.m3u8File] { return Downloading::getDownloadingByUrl(url).has_value(); },
        [overlay = QPointer<PlaybackOverlay>(overlay_)](bool queued) {
            // Only a positive answer disables the download action; otherwise it is left as it is.
            if (overlay && queued) {
                overlay->action(PlaybackOverlay::Command::kDownload)->setEnabled(false);
            }
        });
}

void PlayerScreen::queueDownload(
    const Video& video, std::function<void(bool queued, const std::string& refusal)> done) {
    using Answer = std::pair<bool, std::string>;
    // The refusal text is written into answer.second by queue, and done runs on the GUI thread
    // only while this screen exists.
    offGuiThread<Answer>(
        this,
        [video] {
            Answer answer;
            answer.first = DownloadHelper::getInstance().queue(video.m3u8File, video.title,
                                                               video.thumbnailUrl, video.videoId,
                                                               video.videoInfoUrl, &answer.second);
            return answer;
        },
        [done = std::move(done)](const Answer& answer) { done(answer.first, answer.second); });
}

void PlayerScreen::resume() {
    // recordedLength gives 0 when the record's length does not read, and resumeSeconds then
    // decides from the saved place alone.
    resumedFrom_ = resumeSeconds(video_.playPosition, recordedLength(video_.duration));
    loadVideo(video_.m3u8File, resumedFrom_);
    // A speed chosen for an earlier video is applied to this one too.
    if (rate() != 1) {
        applyRate(rate());
    }
    // Only a resume past 0 offers "从头播放", raised above the overlay and hidden again after
    // kStartOverMs.
    if (resumedFrom_ > 0) {
        startOverTimer_.start();
        raiseOverlay();
        startOver_->show();
        startOver_->raise();
    }
}

void PlayerScreen::lengthKnown(double duration) {
    // The real length can turn a resume into a start from 0; seekTo, unlike seekFromUser, keeps no
    // place at once.
    if (resumedFrom_ > 0 && resumeSeconds(video_.playPosition, duration) == 0) {
        resumedFrom_ = 0;
        startOver_->hide();
        seekTo(0);
    }
    stateChanged();
}

void PlayerScreen::stateChanged() {
    if (host_.stateChanged) {
        host_.stateChanged();
    }
}

void PlayerScreen::seekFromUser(double seconds) {
    seekTo(seconds);
    keepPlace(seconds);
}

void PlayerScreen::keepPlace(double position) {
    // The clock restarts even when nothing is kept, so the periodic keep waits a full interval
    // again.
    sinceKept_.restart();
    if (host_.places && !closing_) {
        host_.places->keep(video_, position, duration());
    }
}

void PlayerScreen::sleepTick() {
    // Requires a sleep timer; makeOverlay and the overlay's setSleepTimer both check for one
    // first.
    SleepTimer& timer = *host_.sleepTimer;
    // takeDue reports a due stop, after which the screen pauses and tells the user.
    if (timer.takeDue()) {
        setPaused(true);
        showToast(this, "定时关闭：已暂停播放");
    }
    // Paused, the sound stops anyway; the next play is at full volume.
    setVolumeFade(static_cast<float>(paused() ? 1.0 : timer.volumeShare()));
    applyVolume(outputVolume());
    if (overlay_) {
        overlay_->showSleepLeft(QString::fromStdString(timer.label()));
    }
}

void PlayerScreen::showPosition(double position, double duration) {
    // While playing, the place is kept at most once per kKeepEverySeconds; every kept place
    // restarts the interval.
    if (!paused() && sinceKept_.elapsed() >= PlaceKeeper::kKeepEverySeconds * 1000) {
        keepPlace(position);
    }
    if (!overlay_) {
        return;
    }
    // lastDuration_ starts at -1, so the first report always sets the bar's maximum.
    if (duration != lastDuration_) {
        lastDuration_ = duration;
        overlay_->setMaxProgress(duration);
    }
    overlay_->setProgress(position);
}

void PlayerScreen::showBufferProgress(int percent) {
    if (overlay_ && !closing_) {
        overlay_->showBufferProgress(percent);
    }
}

void PlayerScreen::seekEnded() {
    if (overlay_) {
        overlay_->seekEnded();
    }
}

void PlayerScreen::setPaused(bool paused) {
    // The place is kept only on a change from playing to paused, not on a repeated pause.
    if (paused && !this->paused()) {
        keepPlace(mediaPosition());
    }
    paused_ = paused;
    if (overlay_) {
        overlay_->setPaused(paused);
    }
    stateChanged();
}

bool PlayerScreen::paused() const {
    // Once the overlay exists it owns the paused state, and paused_ only mirrors it.
    return overlay_ ? overlay_->paused() : paused_;
}

void PlayerScreen::raiseOverlay() {
    if (overlay_) {
        overlay_->raise();
    }
    startOver_->raise();
}

void PlayerScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutMedia();
}

void PlayerScreen::keyPressEvent(QKeyEvent* event) {
    const std::optional<PlayerAction> action = keys().actionFor(*event);
    if (!action) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (*action == PlayerAction::kHoldFast) {
        // Auto-repeats are ignored, so one press gives one holdFast(true) and the release ends it.
        if (!event->isAutoRepeat()) {
            holdFast(true);
        }
        return;
    }
    act(*action);
}

void PlayerScreen::keyReleaseEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat() && keys().actionFor(*event) == PlayerAction::kHoldFast) {
        holdFast(false);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void PlayerScreen::act(PlayerAction action) {
    // What the overlay's controls do, the keys do through the same actions.
    static const std::map<PlayerAction, PlaybackOverlay::Command> onOverlay = {
        {PlayerAction::kClose, PlaybackOverlay::Command::kBack},
        {PlayerAction::kPlayPause, PlaybackOverlay::Command::kPlayPause},
        {PlayerAction::kSeekForward, PlaybackOverlay::Command::kStepForward},
        {PlayerAction::kSeekBack, PlaybackOverlay::Command::kStepBack},
        {PlayerAction::kNext, PlaybackOverlay::Command::kNext},
        {PlayerAction::kPrevious, PlaybackOverlay::Command::kPrevious},
    };
    // Keys that match an overlay button trigger that button's action, so keys and clicks take one
    // path; the key labels are refreshed first in case the map changed.
    if (const auto command = onOverlay.find(action); command != onOverlay.end()) {
        if (overlay_ != nullptr) {
            showKeysOnOverlay();
            overlay_->action(command->second)->trigger();
        } else if (action == PlayerAction::kClose) {
            finish(false);
        }
        return;
    }
    switch (action) {
        case PlayerAction::kVolumeUp:
        case PlayerAction::kVolumeDown:
            if (overlay_) {
                overlay_->setVolume(overlay_->volume() + (action == PlayerAction::kVolumeUp
                                                              ? kKeyVolumeStep
                                                              : -kKeyVolumeStep));
            }
            return;
        case PlayerAction::kSpeedUp:
        case PlayerAction::kSpeedDown:
            // steppedRate moves one step up or down from the current speed, and the toast shows
            // the new speed.
            setRate(steppedRate(rate(), action == PlayerAction::kSpeedUp ? 1 : -1));
            showToast(this, QString("%1 倍速").arg(rate()));
            return;
        case PlayerAction::kSpeedReset:
            setRate(1);
            showToast(this, "正常速度");
            return;
        case PlayerAction::kShowKeys:
            KeyListPanel::showOver(this, keys().rows());
            return;
        default:
            return;
    }
}

void PlayerScreen::showKeysOnOverlay() {
    // The user's map may come after the player opened.
    std::shared_ptr<const PlayerKeys> current = currentKeys();
    // Compares pointers, so only a new map object shows the labels again.
    if (overlay_ != nullptr && current != keysShown_) {
        overlay_->showKeys(*current);
        keysShown_ = std::move(current);
    }
}

const PlayerKeys& PlayerScreen::keys() const {
    return *currentKeys();
}

std::shared_ptr<const PlayerKeys> PlayerScreen::currentKeys() const {
    // One default map, made on first use and shared by every screen.
    static const auto defaults = std::make_shared<const PlayerKeys>();
    return host_.keys ? host_.keys->shared() : defaults;
}

void PlayerScreen::setRate(double rate) {
    // Stored in the host, so the next video opens at this speed.
    if (host_.rate) {
        *host_.rate = rate;
    }
    // While the speed is held at 2×, only the stored speed changes; holdFast(false) applies it
    // later.
    if (!heldFast_) {
        applyRate(rate);
    }
    stateChanged();
}

double PlayerScreen::rate() const {
    return host_.rate ? *host_.rate : 1.0;
}

void PlayerScreen::holdFast(bool held) {
    if (held == heldFast_) {
        return;
    }
    heldFast_ = held;
    // On release the chosen speed returns, including one set during the hold.
    applyRate(held ? 2.0 : rate());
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
    // std::exchange returns the old value, so a second call returns at once.
    if (std::exchange(closing_, true)) {
        return;
    }
    // Stopped first, so no tick runs against closing media; placeStoring comes before closeMedia,
    // which leads to placeStored.
    progressTimer_.stop();
    if (host_.placeStoring) {
        host_.placeStoring();
    }
    closeMedia();
    if (overlay_) {
        overlay_->hide();
    }
    stateChanged();
}

void PlayerScreen::closeForNeighbour() {
    // Shares finished_ with finish; unlike it, this asks neither playNext nor dismiss and leaves
    // the screen up.
    if (std::exchange(finished_, true)) {
        return;
    }
    if (isTemporaryPlaylist(video_.m3u8File)) {
        std::error_code ignored;
        std::filesystem::remove(video_.m3u8File, ignored);
    }
    movieClose();
}

void PlayerScreen::finish(bool continueWithNext) {
    if (std::exchange(finished_, true)) {
        return;
    }
    // The sleep timer may stop at this video's end instead.
    const bool stopHere = continueWithNext && host_.sleepTimer && host_.sleepTimer->episodeEnded();
    // With a one-entry list the answer is false, and the screen is dismissed.
    const bool next =
        continueWithNext && !stopHere && host_.playListSize && host_.playListSize() > 1;
    // The playlist made for this playback goes now, not once the media has closed: by then
    // the same video may have been started again and its new playlist written at this path.
    // The engine read it when it opened.
    if (isTemporaryPlaylist(video_.m3u8File)) {
        std::error_code ignored;
        std::filesystem::remove(video_.m3u8File, ignored);
    }
    movieClose();
    // When the next video follows, the screen is not dismissed and stays up for it.
    if (next && host_.playNext) {
        host_.playNext();
        return;
    }
    if (host_.dismiss) {
        host_.dismiss();
    }
}

}  // namespace vexa
