/*
 * Builds the overlay drawn over the playing video and turns taps, drags, key presses and player
 * reports into calls on the Player callbacks and into what the overlay shows. The constructor
 * makes one QAction per Command and wires each to its handler. It then lays the status bar,
 * play-list side, bottom bar, volume panel, big pause button, buffering label, locked face,
 * subtitle, media info and help onto one grid, whose middle row takes the room a hidden bar gives
 * up. Timers hide the panels after a quiet spell, refresh the clock and battery each second, delay
 * applying the volume, detect a long press and hide subtitles. Flags such as paused_,
 * screenLocked_, playListOpen_ and buffering_on_ are read by hidePanel, showPanels and the mouse
 * handlers to decide what reappears.
 */
#include "ui/player/playback_overlay.h"

#include <QAction>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/key_map.h"
#include "app/strings.h"
#include "platform/media/application_volume.h"
#include "platform/qt/alert.h"
#include "platform/qt/outside_input.h"
#include "platform/qt/toast.h"
#include "platform/services/battery.h"
#include "ui/player/player_keys.h"

namespace vexa {

// The progress bar: knows whether a finger (the mouse) is on it, and tells a tap from a drag.
class ProgressSlider final : public QSlider {
public:
    // Tenths of a second per step.
    static constexpr int kScale = 10;

    // With tracking off, valueChanged waits for the release, while sliderMoved still reports each
    // position for the drag bubble.
    explicit ProgressSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
        setTracking(false);
        setAccessibleName("进度");
    }

    // Stays true for 100 ms after the release, and setProgress drops player reports while it is
    // true.
    bool touching() const { return touching_; }
    // Runs on release with the pointer's x when the gesture never moved more than 3 pixels
    // sideways; if unset, only QSlider's own handling happens.
    std::function<void(double x)> tapped;

protected:
    // The press point is recorded before the base handler runs, so move and release compare
    // against this gesture's start.
    void mousePressEvent(QMouseEvent* event) override {
        touching_ = true;
        pressX_ = event->position().x();
        dragged_ = false;
        QSlider::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // Once more than 3 pixels away, the gesture stays a drag even if it comes back: press at
        // 100, move to 105, back to 101, and dragged_ is still true.
        dragged_ = dragged_ || std::abs(event->position().x() - pressX_) > 3;
        QSlider::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The base handler runs first, so any sliderReleased it emits reaches the overlay before
        // tapped does.
        QSlider::mouseReleaseEvent(event);
        if (!dragged_ && tapped) {
            tapped(event->position().x());
        }
        // A report arriving just after the release must not pull the thumb back.
        QTimer::singleShot(100, this, [this] { touching_ = false; });
    }

private:
    bool touching_ = false;
    bool dragged_ = false;
    double pressX_ = 0;
};

namespace {

// Idle time before hidePanel runs; each startHidePanelTimer call restarts the count.
constexpr int kHidePanelMs = 8000;
constexpr int kRowHeight = 50;
// Upper bound on the play-list panel's width; togglePlayList also caps it at two thirds of the
// overlay.
constexpr int kPlayListWidth = 230;

QString text(std::string_view key) {
    return QString::fromStdString(localizedString(key));
}

// Looks the name up under the :/images/ resource prefix as given, with nothing appended.
QIcon artwork(const char* name) {
    return QIcon(QStringLiteral(":/images/") + name);
}

// White on the dark bars, with a ring where Tab has come; `background` behind it.
QString buttonStyle(const QString& background = "transparent") {
    // %1 takes the background. The focus border marks the Tab position, and the hidden menu
    // indicator makes menu buttons look like the others.
    return QStringLiteral(
               "QToolButton { color: white; background: %1; border: 2px solid transparent;"
               " border-radius: 4px; padding: 2px 4px; }"
               " QToolButton:hover { background: rgba(255, 255, 255, 40); }"
               " QToolButton:pressed { background: rgba(255, 255, 255, 80); }"
               " QToolButton:focus { border-color: #e35d2a; }"
               " QToolButton:disabled { color: #808080; }"
               " QToolButton::menu-indicator { image: none; }")
        .arg(background);
}

// Room for an icon where none shows.
QIcon blankIcon() {
    // 16 by 16, the size fillPlayList gives its row icons.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

QString timeText(double seconds) {
    // The cast drops the fraction, so 59.9 seconds shows as 59.
    return QString::fromStdString(overlayTimeString(static_cast<int>(seconds)));
}

// alpha runs 0 to 255. Auto-fill has to be on, or the palette's Window colour is never painted
// behind the children.
void paintDark(QWidget* widget, int alpha = 160) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 0, alpha));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::ButtonText, Qt::white);
    widget->setPalette(palette);
}

// Downloading entries show their name and live ones their title; any other entry is read as a
// Video.
QString entryTitle(const PlayListEntry& entry) {
    if (const auto* download = std::get_if<Downloading>(&entry)) {
        return QString::fromStdString(download->name);
    }
    if (const auto* live = std::get_if<LiveVideo>(&entry)) {
        return QString::fromStdString(live->title);
    }
    return QString::fromStdString(std::get<Video>(entry).title);
}

}  // namespace

// The thin line along the bottom of the locked face, as long as the part played, with the
// time standing at its end.
class LockedProgress final : public QWidget {
public:
    // Mouse events pass through to the overlay beneath. The ignored horizontal policy lets the
    // grid cell set the width, so the time text never widens the column.
    explicit LockedProgress(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    // This takes QWidget::show's name, so elsewhere the widget is made visible with setVisible.
    void show(double seconds, double maximum) {
        seconds_ = seconds;
        maximum_ = maximum;
        update();
    }
    // Fraction played, clamped to 0..1: 30 of 120 seconds gives 0.25. A zero maximum gives 0 and
    // no division.
    double share() const { return maximum_ > 0 ? std::clamp(seconds_ / maximum_, 0.0, 1.0) : 0; }
    // One line of text above the 3-pixel line, plus 4 pixels.
    QSize sizeHint() const override { return {0, fontMetrics().height() + kLine + 4}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // At a width of 400 and a share of 0.25, the line ends at x 100.
        const int end = static_cast<int>(width() * share());
        painter.fillRect(0, height() - kLine, end, kLine, QColor(0xe3, 0x5d, 0x2a));
        const QString time = timeText(seconds_);
        const int textWidth = fontMetrics().horizontalAdvance(time) + 2;
        // Centres the time on the line's end but keeps it inside the widget. With width 400 and
        // text 40, an end at 100 gives left 80, and an end at 390 gives 360 rather than 370. A
        // label wider than the widget starts at 0.
        const int left = std::clamp(end - textWidth / 2, 0, std::max(width() - textWidth, 0));
        // The box stops above the line, so the time never covers it.
        const QRect box(left, 0, textWidth, height() - kLine);
        painter.fillRect(box, QColor(0, 0, 0, 200));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, time);
    }

private:
    static constexpr int kLine = 3;
    double seconds_ = 0;
    double maximum_ = 0;
};

// live_ is true when the video has a nonzero rid or livecastId. makeBottomBar then hides the bar
// and its times.
PlaybackOverlay::PlaybackOverlay(Setup setup, Player player, QWidget* parent)
    : QWidget(parent),
      setup_(std::move(setup)),
      player_(std::move(player)),
      live_(setup_.video.rid != 0 || setup_.video.livecastId != 0) {
    setObjectName("OverlayViewController");
    // Nothing is filled behind the overlay, so the video shows wherever no child paints.
    setAttribute(Qt::WA_NoSystemBackground);
    // Time base in seconds for pendingSeek_, used by both seekFromBar and setProgress.
    clockSinceStart_.start();
    // The application volume is a fraction; 0.456 becomes 46 on the 0..100 scale the slider and
    // label use.
    currentVolume_ = static_cast<int>(std::lround(applicationVolume() * 100));

    // All actions exist before connectActions and the make* builders run, since both look them up
    // by command.
    makeAction(Command::kBack, "完成", "back_button");
    makeAction(Command::kPlayPause, "暂停", "pause_button");
    makeAction(Command::kPrevious, "上一个", "play_pre");
    makeAction(Command::kNext, "下一个", "play_next");
    makeAction(Command::kStepBack, "后退", "step_back");
    makeAction(Command::kStepForward, "前进", "step_forward");
    // Fit at first; the first press gives the video its own size.
    makeAction(Command::kPictureSize, "画面", "size_fit");
    makeAction(Command::kSecondPage, "更多", "more_button");
    makeAction(Command::kFirstPage, "返回", "back_button");
    makeAction(Command::kLock, "锁定", "lock1");
    makeAction(Command::kUnlock, text("unlock"), "lock0");
    makeAction(Command::kMediaInfo, "信息", "info_button");
    makeAction(Command::kHelp, "帮助", "help_button");
    makeAction(Command::kDownload, "下载", "download_button");
    makeAction(Command::kPlayList, "播放列表", "list_button");
    connectActions();

    // The layers share one grid: the bars above and below, the middle for what shows over
    // the picture; a hidden bar gives its room to the middle. Made in reading order, which
    // Tab follows.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Row 1 gets the spare height. Columns split 1:2:1, so the middle column that holds the volume
    // panel, pause button and buffering label spans half the width.
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 1);

    makeStatusBar();
    grid->addWidget(statusView_, 0, 0, 1, 3);
    makePlayListPanel();
    // Right-aligned, so the panel's width grows leftward from the edge.
    grid->addWidget(playListSide_, 1, 0, 1, 3, Qt::AlignRight);
    makeBottomBar();
    grid->addWidget(bottomBar_, 2, 0, 1, 3);
    makeVolumePanel();
    // The volume panel, big pause button and buffering label share this cell. showVolumePanel,
    // showBufferProgress and setPaused each hide the others that clash.
    grid->addWidget(volumePanel_, 1, 1, Qt::AlignVCenter);

    bigPaused_ = new QToolButton(this);
    bigPaused_->setAccessibleName("播放");
    bigPaused_->setIcon(artwork("pause_f"));
    bigPaused_->setIconSize(QSize(64, 64));
    bigPaused_->setStyleSheet(buttonStyle());
    bigPaused_->hide();
    // The filter lets Enter click the button.
    bigPaused_->installEventFilter(this);
    // While locked, a click does not resume; the button is then showing the lock icon that
    // setScreenLocked gave it.
    connect(bigPaused_, &QToolButton::clicked, this, [this] {
        if (!screenLocked_ && player_.setPaused) {
            player_.setPaused(false);
        }
    });
    grid->addWidget(bigPaused_, 1, 1, Qt::AlignCenter);

    buffering_ = new QLabel(this);
    buffering_->setAccessibleDescription("buffering");
    buffering_->setAttribute(Qt::WA_TransparentForMouseEvents);
    buffering_->setContentsMargins(16, 6, 16, 6);
    paintDark(buffering_, 120);
    buffering_->setAlignment(Qt::AlignCenter);
    buffering_->hide();
    grid->addWidget(buffering_, 1, 1, Qt::AlignCenter);

    makeLockedFace();
    // The locked face takes the status bar's row, and its progress line sits at the bottom of the
    // bottom bar's row. setScreenLocked shows one set or the other.
    grid->addWidget(lockedView_, 0, 0, 1, 3);
    grid->addWidget(lockedProgress_, 2, 0, 1, 3, Qt::AlignBottom);

    subtitle_ = new QLabel(this);
    subtitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitle_->setAlignment(Qt::AlignCenter);
    subtitle_->setWordWrap(true);
    // Ten points clear of the edge below.
    subtitle_->setContentsMargins(8, 5, 8, 15);
    // A dark one-pixel shadow outlines the white text against light frames.
    auto* shadow = new QGraphicsDropShadowEffect(subtitle_);
    shadow->setColor(QColor(0x40, 0x40, 0x40));
    shadow->setOffset(1, 1);
    shadow->setBlurRadius(1);
    subtitle_->setGraphicsEffect(shadow);
    QPalette white = subtitle_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    subtitle_->setPalette(white);
    subtitle_->hide();
    // One-shot; showSubtitle starts it with each line's duration.
    subtitleTimer_.setSingleShot(true);
    connect(&subtitleTimer_, &QTimer::timeout, subtitle_, &QWidget::hide);
    grid->addWidget(subtitle_, 1, 0, 1, 3, Qt::AlignBottom);

    mediaInfo_ = new QLabel(this);
    mediaInfo_->setAttribute(Qt::WA_TransparentForMouseEvents);
    mediaInfo_->setContentsMargins(12, 8, 12, 8);
    paintDark(mediaInfo_, 200);
    // The title, then the decoder kind: engineDecoder picks the software key, otherwise the
    // hardware key.
    setPlainText(mediaInfo_,
                 QStringLiteral("%1\n%2").arg(
                     shownText(QString::fromStdString(setup_.video.title)),
                     text(setup_.engineDecoder ? "decodertype_software" : "decodertype_hardware")));
    mediaInfo_->hide();
    grid->addWidget(mediaInfo_, 1, 0, 1, 3, Qt::AlignTop | Qt::AlignHCenter);

    makeHelp();
    // Spans all three rows and columns, covering everything; showHelp raises it and
    // mouseReleaseEvent closes it.
    grid->addWidget(helpView_, 0, 0, 3, 3);

    holdFastTimer_.setSingleShot(true);
    holdFastTimer_.setInterval(kHoldFastMs);
    // Fires kHoldFastMs after a press only if the pointer is still down, has not swiped and the
    // screen is unlocked. mouseReleaseEvent later reports the end of the hold and skips its tap
    // handling.
    connect(&holdFastTimer_, &QTimer::timeout, this, [this] {
        if (pressed_ && !touchMoved_ && !screenLocked_) {
            holdingFast_ = true;
            emit holdFastChanged(true);
            showToast(this, "2 倍速播放中");
        }
    });

    // What the list and the record allow.
    const size_t entries = setup_.playList.size();
    // Previous and next need a play list with at least two entries. The list button needs at least
    // one.
    if (!setup_.hasPlayList || entries <= 1) {
        action(Command::kPrevious)->setEnabled(false);
        action(Command::kNext)->setEnabled(false);
    }
    action(Command::kPlayList)->setEnabled(setup_.hasPlayList && entries > 0);
    if (setup_.hasPlayList) {
        // Rows are built only here, once; without a play list the panel stays empty.
        fillPlayList();
    }
    action(Command::kDownload)->setEnabled(canDownload(setup_.video, setup_.downloadQueued));

    hidePanelTimer_.setSingleShot(true);
    hidePanelTimer_.setInterval(kHidePanelMs);
    connect(&hidePanelTimer_, &QTimer::timeout, this, [this] { hidePanel(); });
    timeTimer_.setInterval(1000);
    // Clock and battery refresh together every second.
    connect(&timeTimer_, &QTimer::timeout, this, [this] {
        showTime();
        showBattery();
    });
    timeTimer_.start();
    lockStatusTimer_.setSingleShot(true);
    lockStatusTimer_.setInterval(1000);
    // One second after a lock change, the big button's pause icon comes back, and the button stays
    // visible only if paused. setPaused and setScreenLocked stop this timer first.
    connect(&lockStatusTimer_, &QTimer::timeout, this, [this] {
        bigPaused_->setIcon(artwork("pause_f"));
        bigPaused_->setVisible(paused_);
    });
    volumeTimer_.setSingleShot(true);
    // Each setVolume call restarts this one-shot, so a continuous swipe or drag applies the volume
    // once, kApplyVolumeMs after the last change.
    volumeTimer_.setInterval(kApplyVolumeMs);
    connect(&volumeTimer_, &QTimer::timeout, this, [this] { applyVolume(); });
    // Filled now so the clock and battery are not blank for the first second.
    showTime();
    showBattery();
    startHidePanelTimer();
    if (currentVolume_ == 0) {
        Alert::show(this, 0, QString(), "当前音量很低哦!", {"确定"});
    }
}

// Every action also restarts the hide timer when triggered, so using any button keeps the panels
// up. Registering the same command twice replaces the map entry.
QAction* PlaybackOverlay::makeAction(Command command, const QString& name, const char* image) {
    auto* made = new QAction(artwork(image), name, this);
    made->setToolTip(name);
    // The buttons and the player's keys trigger it; its own keys are shown on the button and
    // work while the button has the focus.
    made->setShortcutContext(Qt::WidgetShortcut);
    connect(made, &QAction::triggered, this, [this] { startHidePanelTimer(); });
    actions_[command] = made;
    return made;
}

void PlaybackOverlay::connectActions() {
    // These connections come after makeAction's, so each trigger restarts the hide timer before
    // the handler runs.
    const auto on = [this](Command command, auto slot) {
        connect(action(command), &QAction::triggered, this, slot);
    };
    on(Command::kBack, [this] {
        if (player_.finish) {
            player_.finish(false);
        }
    });
    on(Command::kPlayPause, [this] { playPause(); });
    on(Command::kPrevious, [this] { neighbour(Neighbour::kPrevious); });
    on(Command::kNext, [this] { neighbour(Neighbour::kNext); });
    on(Command::kStepBack, [this] { step(false); });
    on(Command::kStepForward, [this] { step(true); });
    on(Command::kPictureSize, [this] { nextPictureSize(); });
    // Page 1 is the second page built in makeBottomBar, and page 0 the first.
    on(Command::kSecondPage, [this] { pages_->setCurrentIndex(1); });
    on(Command::kFirstPage, [this] { pages_->setCurrentIndex(0); });
    on(Command::kLock, [this] { setScreenLocked(true); });
    on(Command::kUnlock, [this] { setScreenLocked(false); });
    // Flips to whatever the label is not showing now.
    on(Command::kMediaInfo, [this] { toggleMediaInfo(!mediaInfo_->isVisible()); });
    on(Command::kHelp, [this] { showHelp(); });
    on(Command::kDownload, [this] { queueDownload(); });
    on(Command::kPlayList, [this] { togglePlayList(!playListOpen_); });
}

void PlaybackOverlay::showKeys(const PlayerKeys& keys) {
    // Only these six commands take keys from PlayerKeys; the rest keep whatever they had.
    const std::pair<Command, PlayerAction> keyed[] = {
        {Command::kBack, PlayerAction::kClose},
        {Command::kPlayPause, PlayerAction::kPlayPause},
        {Command::kPrevious, PlayerAction::kPrevious},
        {Command::kNext, PlayerAction::kNext},
        {Command::kStepBack, PlayerAction::kSeekBack},
        {Command::kStepForward, PlayerAction::kSeekForward},
    };
    for (const auto& [command, playerAction] : keyed) {
        const QList<QKeySequence> sequences = keys.sequencesOf(playerAction);
        // With the WidgetShortcut context set in makeAction, these keys work only while that
        // command's button has the focus. An empty list clears them.
        action(command)->setShortcuts(sequences);
        // The tooltip names the first sequence in native text, as in "name (Space)". With no keys
        // it is the bare action text.
        action(command)->setToolTip(
            sequences.isEmpty() ? action(command)->text()
                                : QStringLiteral("%1 (%2)").arg(
                                      action(command)->text(),
                                      sequences.front().toString(QKeySequence::NativeText)));
    }
}

QToolButton* PlaybackOverlay::buttonFor(QWidget* parent, QAction* shown) {
    auto* button = new QToolButton(parent);
    // The button takes its icon, text, tooltip and enabled state from the action, and triggers it
    // when clicked.
    button->setDefaultAction(shown);
    button->setIconSize(QSize(24, 24));
    button->setStyleSheet(buttonStyle());
    button->installEventFilter(this);
    return button;
}

// Installed only on the overlay's tool buttons. Return and Enter click the button and are
// consumed; every other event goes on as usual.
bool PlaybackOverlay::eventFilter(QObject* watched, QEvent* event) {
    // Enter presses a focused button as Space does.
    auto* button = qobject_cast<QToolButton*>(watched);
    if (button != nullptr && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PlaybackOverlay::makeStatusBar() {
    statusView_ = new QWidget(this);
    paintDark(statusView_);
    auto* status = new QHBoxLayout(statusView_);
    status->setContentsMargins(6, 2, 8, 2);
    QToolButton* back = buttonFor(statusView_, action(Command::kBack));
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    videoName_ = new QLabel(statusView_);
    // An ignored width lets a long title shrink instead of widening the bar; it takes the stretch
    // between the back button and the right-hand labels.
    videoName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setPlainText(videoName_, QString::fromStdString(setup_.video.title));
    clock_ = new QLabel(statusView_);
    clock_->setAccessibleDescription("clock");
    sleepLeft_ = new QLabel(statusView_);
    sleepLeft_->setAccessibleDescription("sleep timer left");
    sleepLeft_->hide();
    batteryImage_ = new QLabel(statusView_);
    batteryImage_->setAccessibleDescription("battery image");
    batteryLabel_ = new QLabel(statusView_);
    batteryLabel_->setAccessibleDescription("battery");
    status->addWidget(back);
    status->addWidget(videoName_, 1);
    status->addWidget(sleepLeft_);
    status->addWidget(clock_);
    status->addWidget(batteryImage_);
    status->addWidget(batteryLabel_);
}

void PlaybackOverlay::makeBottomBar() {
    bottomBar_ = new QWidget(this);
    auto* bottom = new QVBoxLayout(bottomBar_);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);

    // The progress bar with its times, and above the bar the drag bubble, which the
    // stretches beside it keep over the thumb.
    progressView_ = new QWidget(bottomBar_);
    paintDark(progressView_);
    auto* progress = new QGridLayout(progressView_);
    progress->setContentsMargins(8, 0, 8, 0);
    progress->setVerticalSpacing(0);
    elapsed_ = new QLabel("00:00", progressView_);
    elapsed_->setAccessibleDescription("elapsed");
    progressBar_ = new ProgressSlider(progressView_);
    total_ = new QLabel(progressView_);
    total_->setAccessibleDescription("total");
    bubble_ = new QLabel(progressView_);
    bubble_->setAccessibleDescription("drag time");
    paintDark(bubble_, 200);
    bubble_->setAlignment(Qt::AlignCenter);
    bubble_->hide();
    // showDragBubble sets the two stretches in the ratio of the thumb's position, so the bubble
    // sits at the same fraction along the bar's column.
    bubbleRow_ = new QHBoxLayout;
    bubbleRow_->addStretch(0);
    bubbleRow_->addWidget(bubble_);
    bubbleRow_->addStretch(1);
    progress->addLayout(bubbleRow_, 0, 1);
    progress->addWidget(elapsed_, 1, 0);
    progress->addWidget(progressBar_, 1, 1);
    progress->addWidget(total_, 1, 2);
    progress->setColumnStretch(1, 1);
    // Stops the hide timer so the panels cannot vanish during a drag.
    connect(progressBar_, &QSlider::sliderPressed, this, [this] {
        hidePanelTimer_.stop();
        showDragBubble(progressBar_->sliderPosition());
    });
    connect(progressBar_, &QSlider::sliderMoved, this,
            [this](int value) { showDragBubble(value); });
    connect(progressBar_, &QSlider::sliderReleased, this, [this] {
        // Slider units are tenths: a position of 1234 is 123.4 seconds.
        const double end = progressBar_->sliderPosition() / double(ProgressSlider::kScale);
        bubble_->hide();
        // When dragClosesVideo says this end closes the video and finish is set, the video is
        // finished instead of sought.
        if (dragClosesVideo(end, barMaximum()) && player_.finish) {
            player_.finish(false);
            return;
        }
        seekFromBar(end);
        startHidePanelTimer();
    });
    progressBar_->tapped = [this](double x) {
        // Turns the tap's x within the bar's width into seconds through progressTapTarget, then
        // seeks there.
        seekFromBar(progressTapTarget(x, progressBar_->width(), barMaximum()));
        bubble_->hide();
        startHidePanelTimer();
    };
    // Live videos get no bar or times, but the dark progress strip itself still shows.
    if (live_) {
        elapsed_->hide();
        total_->hide();
        progressBar_->hide();
    }
    bottom->addWidget(progressView_);

    // The control panel's two pages.
    controlPanel_ = new QWidget(bottomBar_);
    paintDark(controlPanel_);
    auto* panel = new QHBoxLayout(controlPanel_);
    panel->setContentsMargins(4, 0, 4, 0);
    pages_ = new QStackedWidget(controlPanel_);
    panel->addWidget(pages_);
    const std::vector<std::vector<Command>> pages = {
        {Command::kPrevious, Command::kStepBack, Command::kPlayPause, Command::kStepForward,
         Command::kNext, Command::kPictureSize, Command::kSecondPage},
        {Command::kFirstPage, Command::kLock, Command::kMediaInfo, Command::kHelp,
         Command::kDownload},
    };
    for (const auto& commands : pages) {
        auto* page = new QWidget(pages_);
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        for (const Command command : commands) {
            row->addWidget(buttonFor(page, action(command)));
        }
        pages_->addWidget(page);
    }
    // Both are parented to the second page, then inserted into its row at 4 and 5. The row reads
    // back, lock, info, help, speed, sleep, download.
    sleepButton_ = makeSleepButton(pages_->widget(1));
    speedButton_ = makeSpeedButton(pages_->widget(1));
    // The cast relies on each page's layout being the QHBoxLayout made in the loop above.
    auto* secondPage = static_cast<QHBoxLayout*>(pages_->widget(1)->layout());
    secondPage->insertWidget(4, speedButton_);
    secondPage->insertWidget(5, sleepButton_);
    bottom->addWidget(controlPanel_);
}

void PlaybackOverlay::makeLockedFace() {
    lockedView_ = new QWidget(this);
    auto* locked = new QHBoxLayout(lockedView_);
    locked->setContentsMargins(8, 4, 8, 4);
    QToolButton* unlock = buttonFor(lockedView_, action(Command::kUnlock));
    unlock->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The locked face has no dark fill of its own, so only the unlock button gets a dark
    // background.
    unlock->setStyleSheet(buttonStyle("rgba(0, 0, 0, 160)"));
    lockedClock_ = new QLabel(lockedView_);
    lockedClock_->setAccessibleDescription("locked clock");
    lockedBatteryImage_ = new QLabel(lockedView_);
    lockedBatteryImage_->setAccessibleDescription("locked battery image");
    lockedBattery_ = new QLabel(lockedView_);
    lockedBattery_->setAccessibleDescription("locked battery");
    // The image label shows a pixmap, so only the text labels are turned white.
    for (QLabel* label : {lockedClock_, lockedBattery_}) {
        QPalette white = label->palette();
        white.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(white);
    }
    locked->addWidget(unlock);
    locked->addStretch(1);
    locked->addWidget(lockedClock_);
    locked->addWidget(lockedBatteryImage_);
    locked->addWidget(lockedBattery_);
    // Parented to the overlay, not to lockedView_, so the grid can place it in the bottom row on
    // its own.
    lockedProgress_ = new LockedProgress(this);
    lockedView_->hide();
    lockedProgress_->hide();
}

void PlaybackOverlay::makeVolumePanel() {
    volumePanel_ = new QWidget(this);
    paintDark(volumePanel_);
    auto* volume = new QHBoxLayout(volumePanel_);
    volumeImage_ = new QLabel(volumePanel_);
    volumeSlider_ = new QSlider(Qt::Horizontal, volumePanel_);
    volumeSlider_->setRange(0, 100);
    volumeSlider_->setAccessibleName("音量");
    volumeLabel_ = new QLabel(volumePanel_);
    volumeLabel_->setAccessibleDescription("volume");
    volume->addWidget(volumeImage_);
    volume->addWidget(volumeSlider_, 1);
    volume->addWidget(volumeLabel_);
    volumePanel_->hide();
    // showVolumePanel sets the slider to currentVolume_, which emits valueChanged too. The
    // comparison keeps that from calling setVolume again.
    connect(volumeSlider_, &QSlider::valueChanged, this, [this](int value) {
        if (value != currentVolume_) {
            setVolume(value);
        }
    });
}

void PlaybackOverlay::makeHelp() {
    // The help page: a tap anywhere closes it.
    helpView_ = new QWidget(this);
    paintDark(helpView_, 220);
    auto* help = new QVBoxLayout(helpView_);
    help->setContentsMargins(24, 16, 24, 16);
    // Each key becomes a wrapped label, in this order, top to bottom.
    for (const char* key :
         {"helpcontent_playing_title", "helpcontent_playing_done", "helpcontent_playing_lock",
          "helpcontent_playing_more", "helpcontent_playing_progress", "helpcontent_playing_resize",
          "helpcontent_playing_volume"}) {
        auto* label = new QLabel(text(key), helpView_);
        label->setWordWrap(true);
        help->addWidget(label);
    }
    helpView_->hide();
}

void PlaybackOverlay::makePlayListPanel() {
    // The button stays at the panel's left edge; the panel slides out from the right.
    playListSide_ = new QWidget(this);
    auto* side = new QHBoxLayout(playListSide_);
    side->setContentsMargins(0, 8, 0, 0);
    side->setSpacing(4);
    QToolButton* button = buttonFor(playListSide_, action(Command::kPlayList));
    side->addWidget(button, 0, Qt::AlignTop);
    playListPanel_ = new QWidget(playListSide_);
    paintDark(playListPanel_, 200);
    auto* scroll = new QScrollArea(playListPanel_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet("background: transparent;");
    auto* rows = new QWidget(scroll);
    playListRows_ = new QVBoxLayout(rows);
    playListRows_->setContentsMargins(0, 0, 0, 0);
    playListRows_->setSpacing(0);
    scroll->setWidget(rows);
    auto* listLayout = new QVBoxLayout(playListPanel_);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(scroll);
    // It starts closed at zero width. togglePlayList shows it before each slide.
    playListPanel_->setFixedWidth(0);
    playListPanel_->hide();
    side->addWidget(playListPanel_);
    // The panel's width grows from nothing, so it comes in from the right edge.
    playListSlide_ = new QVariantAnimation(this);
    playListSlide_->setDuration(kPlayListSlideMs);
    playListSlide_->setEasingCurve(QEasingCurve::InOutQuad);
    // Each step of the animation sets the fixed width, so the layout reflows as the panel opens or
    // closes.
    connect(playListSlide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& width) { playListPanel_->setFixedWidth(width.toInt()); });
    // At the end a closed panel is hidden, so it takes no room. An open one stays.
    connect(playListSlide_, &QVariantAnimation::finished, this,
            [this] { playListPanel_->setVisible(playListOpen_); });
}

QToolButton* PlaybackOverlay::menuButton(QWidget* parent, const QString& text,
                                         const QString& name) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(name);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // InstantPopup opens the menu on press. The filter also makes Enter open it, through click.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(buttonStyle());
    button->setMenu(new QMenu(button));
    button->installEventFilter(this);
    return button;
}

QToolButton* PlaybackOverlay::makeSpeedButton(QWidget* parent) {
    QToolButton* button = menuButton(parent, "倍速", "播放速度");
    for (const double rate : kPlaybackRates) {
        // A rate of 1 gets its own label; the others print through QString::arg, so 1.5 gives
        // "1.5x" and 2 gives "2x".
        const QString name = rate == 1 ? QString("正常") : QString("%1x").arg(rate);
        button->menu()->addAction(name, this, [this, rate] {
            startHidePanelTimer();
            if (player_.setRate) {
                player_.setRate(rate);
            }
            showToast(this, rate == 1 ? QString("正常速度") : QString("%1 倍速").arg(rate));
        });
    }
    return button;
}

QToolButton* PlaybackOverlay::makeSleepButton(QWidget* parent) {
    QToolButton* button = menuButton(parent, "定时", "定时关闭");
    QMenu* menu = button->menu();
    // Each choice passes its minutes and episodes to setSleepTimer. The first choice passes both
    // as 0.
    const struct {
        const char* name;
        int minutes;
        int episodes;
    } choices[] = {
        {"不开启", 0, 0},   {"15分钟", 15, 0},   {"30分钟", 30, 0},   {"60分钟", 60, 0},
        {"播完本集", 0, 1}, {"播完 2 集", 0, 2}, {"播完 3 集", 0, 3},
    };
    for (const auto& choice : choices) {
        menu->addAction(choice.name, this,
                        [this, minutes = choice.minutes, episodes = choice.episodes] {
                            startHidePanelTimer();
                            if (player_.setSleepTimer) {
                                player_.setSleepTimer(minutes, episodes);
                            }
                        });
    }
    return button;
}

void PlaybackOverlay::showSleepLeft(const QString& text) {
    // An empty text clears and hides the label; anything else shows with a prefix.
    sleepLeft_->setText(text.isEmpty() ? QString() : "定时 " + text);
    sleepLeft_->setVisible(!text.isEmpty());
}

// Pausing works even while locked; resuming does not. paused_ changes only when the player reports
// back through setPaused.
void PlaybackOverlay::playPause() {
    if (!player_.setPaused) {
        return;
    }
    if (!paused_) {
        player_.setPaused(true);
    } else if (!screenLocked_) {
        player_.setPaused(false);
    }
}

void PlaybackOverlay::step(bool forward) {
    // Steps are ignored while paused or locked.
    if (paused_ || screenLocked_) {
        return;
    }
    // stepTarget chooses from the bar's position in seconds and its whole-second maximum. Any
    // action other than close or seek does nothing here.
    const Step target = stepTarget(barValue(), barMaximum(), forward);
    if (target.action == Step::Action::kClose) {
        if (player_.finish) {
            player_.finish(false);
        }
    } else if (target.action == Step::Action::kSeek) {
        seekFromBar(target.target);
    }
}

void PlaybackOverlay::nextPictureSize() {
    // pictureSizeStep gives the next tag, icon and frame type from the current tag. Repeated
    // presses cycle through whatever sequence it defines.
    const PictureSizeStep next = pictureSizeStep(pictureSizeTag_);
    pictureSizeTag_ = next.nextTag;
    action(Command::kPictureSize)->setIcon(artwork(next.image));
    emit frameTypeChanged(next.frameType);
}

void PlaybackOverlay::neighbour(Neighbour which) {
    if (screenLocked_) {
        return;
    }
    // A one-entry list shows a toast and stops. Otherwise the current video is closed before the
    // neighbour is asked for.
    if (setup_.playList.size() == 1) {
        showToast(this, which == Neighbour::kPrevious ? kNoPreviousVideoToast : kNoNextVideoToast,
                  ToastPlace::kBottom);
        return;
    }
    if (player_.closeForNeighbour) {
        player_.closeForNeighbour();
    }
    if (player_.playNeighbour) {
        player_.playNeighbour(which);
    }
}

void PlaybackOverlay::toggleMediaInfo(bool shown) {
    mediaInfo_->setVisible(shown);
    if (shown) {
        // Raised so it stays above the other middle-row widgets.
        mediaInfo_->raise();
    }
    action(Command::kMediaInfo)->setText(shown ? "关闭信息" : "信息");
}

void PlaybackOverlay::showHelp() {
    // Pauses the player and returns the control panel to its first page. The help page hides on
    // the next release.
    if (player_.setPaused) {
        player_.setPaused(true);
    }
    helpView_->show();
    helpView_->raise();
    pages_->setCurrentIndex(0);
}

void PlaybackOverlay::queueDownload() {
    if (!player_.queueDownload) {
        return;
    }
    // The download is reported later; the QPointer makes the callback do nothing if the overlay is
    // already gone.
    player_.queueDownload(setup_.video, [self = QPointer<PlaybackOverlay>(this)](
                                            bool ok, const std::string& refusal) {
        if (!self) {
            return;
        }
        if (ok) {
            // Only success disables the button. A failure shows the refusal text if there is one,
            // otherwise a general message.
            self->action(Command::kDownload)->setEnabled(false);
        }
        showToast(self, ok                ? QString("添加下载成功")
                        : refusal.empty() ? QString("添加下载失败")
                                          : QString::fromStdString(refusal));
    });
}

void PlaybackOverlay::seekFromBar(double seconds) {
    // Records the seek with its time before the player is asked, so setProgress can check later
    // reports against it with reportShown.
    pendingSeek_.seekStarted(seconds, clockSinceStart_.elapsed() / 1000.0);
    // The bar and elapsed time move at once: 63.47 seconds sets the value to 634.
    progressBar_->setValue(static_cast<int>(seconds * ProgressSlider::kScale));
    elapsed_->setText(timeText(seconds));
    if (player_.seekTo) {
        player_.seekTo(seconds);
    }
}

void PlaybackOverlay::showDragBubble(int value) {
    bubble_->setText(timeText(value / double(ProgressSlider::kScale)));
    // Stretches in slider units: a value of 300 on a maximum of 1200 gives 300 and 900, putting
    // the bubble a quarter of the way along. A maximum of 0 counts as 1, which sets the stretches
    // to 0 and 1.
    const int span = std::max(progressBar_->maximum(), 1);
    bubbleRow_->setStretch(0, std::clamp(value, 0, span));
    bubbleRow_->setStretch(2, span - std::clamp(value, 0, span));
    bubble_->show();
}

// Seconds with tenths: a value of 634 gives 63.4.
double PlaybackOverlay::barValue() const {
    return progressBar_->value() / double(ProgressSlider::kScale);
}

int PlaybackOverlay::barMaximum() const {
    // Integer division drops the tenths: a maximum of 1237 gives 123.
    return progressBar_->maximum() / ProgressSlider::kScale;
}

void PlaybackOverlay::setMaxProgress(double seconds) {
    // 90.25 seconds becomes a maximum of 902.
    progressBar_->setMaximum(static_cast<int>(seconds * ProgressSlider::kScale));
    total_->setText(timeText(seconds));
}

void PlaybackOverlay::setProgress(double seconds) {
    // While the pointer is on the bar, or for 100 ms after it leaves, reports are dropped so the
    // thumb stays where the user put it.
    if (progressBar_->touching() || progressBar_->isSliderDown()) {
        return;
    }
    // Reports that pendingSeek_ rejects, such as those tied to a recent seek, leave the bar alone.
    if (!pendingSeek_.reportShown(seconds, clockSinceStart_.elapsed() / 1000.0)) {
        return;
    }
    progressBar_->setValue(static_cast<int>(seconds * ProgressSlider::kScale));
    total_->setText(timeText(progressBar_->maximum() / double(ProgressSlider::kScale)));
    elapsed_->setText(timeText(seconds));
    // The locked line is updated even while hidden, so it is current when the screen is locked.
    lockedProgress_->show(barValue(), progressBar_->maximum() / double(ProgressSlider::kScale));
}

void PlaybackOverlay::showBufferProgress(int percent) {
    // 100 or more ends buffering. Below that, the percent shows, and the volume panel in the same
    // cell is hidden.
    if (percent >= 100) {
        // buffering_on_ lets hidePanel restore the label after hiding everything.
        buffering_on_ = false;
        buffering_->hide();
        return;
    }
    buffering_on_ = true;
    buffering_->setText(QStringLiteral("%1%").arg(percent));
    buffering_->show();
    buffering_->raise();
    volumePanel_->hide();
}

void PlaybackOverlay::setPaused(bool paused) {
    // The player's reported state; playPause, step and hidePanel all decide by it.
    paused_ = paused;
    bigPaused_->setVisible(paused);
    bigPaused_->setIcon(artwork("pause_f"));
    QAction* pause = action(Command::kPlayPause);
    pause->setIcon(artwork(paused ? "play_button" : "pause_button"));
    pause->setText(paused ? "播放" : "暂停");
    // A pause brings the panels' hide countdown back, and stops the lock timer, which would
    // otherwise redo the big button a second later.
    if (paused) {
        startHidePanelTimer();
        lockStatusTimer_.stop();
        volumePanel_->hide();
        buffering_->hide();
    }
    bigPaused_->raise();
}

void PlaybackOverlay::setScreenLocked(bool locked) {
    screenLocked_ = locked;
    // Stopped, then started again at the end, so the big button keeps the lock icon for a full
    // second after the last change.
    lockStatusTimer_.stop();
    lockedView_->setVisible(locked);
    lockedProgress_->setVisible(locked);
    // While locked, only the locked face and its progress line stand in for the status bar, bottom
    // bar and play-list side.
    for (QWidget* unlocked : {statusView_, bottomBar_, playListSide_}) {
        unlocked->setVisible(!locked);
    }
    if (locked) {
        lockedProgress_->show(barValue(), progressBar_->maximum() / double(ProgressSlider::kScale));
        bigPaused_->setIcon(artwork("lock1"));
    } else {
        // Unlocking brings back the control panel and progress strip inside the bottom bar,
        // whatever hid them before.
        controlPanel_->show();
        progressView_->show();
        bigPaused_->setIcon(artwork("lock0"));
    }
    bigPaused_->show();
    bigPaused_->raise();
    lockStatusTimer_.start();
    emit screenLockedChanged(locked);
}

void PlaybackOverlay::startHidePanelTimer() {
    hidePanelTimer_.start();
}

// Hides every bar and panel plus the drag bubble. The pause button and buffering label come back
// according to their flags, since they belong to the state and not to the panels.
void PlaybackOverlay::hidePanel() {
    hidePanelTimer_.stop();
    for (QWidget* view : {playListSide_, statusView_, bottomBar_, lockedView_, volumePanel_,
                          static_cast<QWidget*>(bubble_)}) {
        view->hide();
    }
    bigPaused_->setVisible(paused_);
    buffering_->setVisible(buffering_on_);
}

// While locked, only the locked face shows. Otherwise the control panel stays hidden while the
// play list is open, because the list takes its place.
void PlaybackOverlay::showPanels() {
    if (screenLocked_) {
        lockedView_->show();
    } else {
        statusView_->show();
        bottomBar_->show();
        progressView_->show();
        playListSide_->show();
        controlPanel_->setVisible(!playListOpen_);
    }
    startHidePanelTimer();
}

// True when either face is up; only the faces count here.
bool PlaybackOverlay::panelsShown() const {
    return statusView_->isVisible() || lockedView_->isVisible();
}

void PlaybackOverlay::showTime() {
    // The locale's long time without its time zone: hours, minutes and seconds.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // Removes every 't', the time-zone field, and trimming drops the space that held it: "HH:mm:ss
    // t" becomes "HH:mm:ss".
    format.remove(QLatin1Char('t'));
    const QString now = QLocale().toString(QTime::currentTime(), format.trimmed());
    clock_->setText(now);
    lockedClock_->setText(now);
}

void PlaybackOverlay::showBattery() {
    // With no battery reading, both images hide and both labels clear.
    const std::optional<BatteryState> battery = readBattery(setup_.powerSupplies);
    batteryImage_->setVisible(battery.has_value());
    lockedBatteryImage_->setVisible(battery.has_value());
    if (!battery) {
        batteryLabel_->clear();
        lockedBattery_->clear();
        return;
    }
    // The level is a fraction; 0.876 shows as 87, since the cast truncates.
    const QString level = QString::number(static_cast<int>(battery->level * 100));
    batteryLabel_->setText(level);
    lockedBattery_->setText(level);
    const QPixmap image =
        artwork(batteryImageName(battery->level, battery->charging).c_str()).pixmap(24, 24);
    batteryImage_->setPixmap(image);
    lockedBatteryImage_->setPixmap(image);
}

void PlaybackOverlay::setVolume(int percent) {
    // Clamps to 0..100. The player hears the value only when volumeTimer_ fires.
    currentVolume_ = std::clamp(percent, 0, 100);
    volumeTimer_.start();
    showVolumePanel();
}

void PlaybackOverlay::applyVolume() {
    // Stopping the timer makes a direct call cancel any pending one. 45 becomes 0.45.
    volumeTimer_.stop();
    setApplicationVolume(currentVolume_ / 100.0f);
    emit volumeChanged(currentVolume_);
}

void PlaybackOverlay::showVolumePanel() {
    volumeSlider_->setValue(currentVolume_);
    volumeLabel_->setText(QStringLiteral("%1%").arg(currentVolume_));
    volumeImage_->setPixmap(artwork(currentVolume_ == 0 ? "sound_x" : "sound_s").pixmap(24, 24));
    volumePanel_->show();
    volumePanel_->raise();
    // The pause button and buffering label share the volume panel's cell.
    bigPaused_->hide();
    buffering_->hide();
    startHidePanelTimer();
}

void PlaybackOverlay::showSubtitle(const QString& line, int durationMs) {
    subtitleTimer_.stop();
    const QString trimmed = line.trimmed();
    // A blank or whitespace-only line hides the current subtitle at once.
    if (trimmed.isEmpty()) {
        subtitle_->hide();
        return;
    }
    setPlainText(subtitle_, trimmed);
    subtitle_->show();
    subtitle_->raise();
    // A duration of zero or less shows the line for 2000 ms.
    subtitleTimer_.start(durationMs > 0 ? durationMs : 2000);
}

QString PlaybackOverlay::subtitleShown() const {
    return subtitle_->isVisible() ? subtitle_->text() : QString();
}

void PlaybackOverlay::fillPlayList() {
    for (size_t i = 0; i < setup_.playList.size(); ++i) {
        auto* row = new QToolButton(playListPanel_);
        row->setText(shownText(entryTitle(setup_.playList[i])));
        row->setMinimumHeight(kRowHeight);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A row counts as current only if currentIndex is set and equals its position.
        const bool current = setup_.currentIndex && *setup_.currentIndex == static_cast<int>(i);
        row->setStyleSheet(buttonStyle(current ? "#808080" : "transparent") +
                           " QToolButton { text-align: left; }");
        row->setAccessibleDescription(current ? "playing" : "");
        // The playing entry's mark; the others keep its room so the titles line up.
        row->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        row->setIconSize(QSize(16, 16));
        row->setIcon(current ? artwork("play_button") : blankIcon());
        row->installEventFilter(this);
        // Each row plays its own index through playEntry.
        connect(row, &QToolButton::clicked, this, [this, i] {
            if (player_.playEntry) {
                player_.playEntry(i);
            }
        });
        playListRows_->addWidget(row);
    }
    // The trailing stretch keeps a short list at the top of the scroll area.
    playListRows_->addStretch(1);
}

void PlaybackOverlay::togglePlayList(bool open) {
    playListOpen_ = open;
    controlPanel_->setVisible(!open);
    action(Command::kPlayList)->setText(open ? "关闭播放列表" : "播放列表");
    // 230 points where the screen has room, never over two thirds of it.
    const int wide = std::min(kPlayListWidth, width() * 2 / 3);
    playListSlide_->stop();
    // Starting from the present width lets a reversal in mid-slide continue from where the panel
    // is.
    playListSlide_->setStartValue(open ? 0 : playListPanel_->width());
    playListSlide_->setEndValue(open ? wide : 0);
    // Shown before the slide so a closing panel stays visible until the animation ends and hides
    // it.
    playListPanel_->show();
    playListSlide_->start();
}

void PlaybackOverlay::mousePressEvent(QMouseEvent* event) {
    // While help shows, presses start nothing; the release closes the help page.
    if (helpView_->isVisible()) {
        return;
    }
    pressed_ = true;
    moveStart_ = event->position().toPoint();
    touchMoved_ = false;
    hidePanelTimer_.stop();
    // Starts the long-press timer and stops the hide timer for as long as the pointer is down.
    holdFastTimer_.start();
}

void PlaybackOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || helpView_->isVisible() || screenLocked_) {
        return;
    }
    const QPoint at = event->position().toPoint();
    // swipedVolume gives no value when the vertical move is too small to count. Such moves neither
    // mark a swipe nor move the start point.
    const std::optional<int> level = swipedVolume(currentVolume_, moveStart_.y(), at.y(), height());
    if (!level) {
        return;
    }
    touchMoved_ = true;
    // The right fifth of the screen is the volume's.
    if (!playListOpen_ && moveStart_.x() >= 0.8 * width() && at.x() >= 0.8 * width() &&
        *level != currentVolume_) {
        setVolume(*level);
    }
    // The start advances each step, so every step's level builds on the one before.
    moveStart_ = at;
}

void PlaybackOverlay::mouseReleaseEvent(QMouseEvent* event) {
    pressed_ = false;
    holdFastTimer_.stop();
    // Clears the hold and reports its end; the panels keep whatever state they had.
    if (std::exchange(holdingFast_, false)) {
        // A hold is no tap: the panels stay as they were.
        emit holdFastChanged(false);
        return;
    }
    if (helpView_->isVisible()) {
        helpView_->hide();
        return;
    }
    static_cast<void>(event);
    if (!touchMoved_) {
        // A locked tap first brings back the locked face, and a second tap hides it. Unlocked, a
        // tap toggles the panels according to whether the status bar shows.
        if (screenLocked_ && !lockedView_->isVisible()) {
            lockedView_->show();
        } else if (screenLocked_ || statusView_->isVisible()) {
            hidePanel();
        } else {
            showPanels();
        }
    }
    // Whichever face is up after the tap gets a fresh hide countdown, since the press stopped the
    // old one.
    if ((screenLocked_ && lockedView_->isVisible()) ||
        (!screenLocked_ && statusView_->isVisible())) {
        startHidePanelTimer();
    }
}

}  // namespace vexa
