#include "ui/player/playback_overlay.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/key_map.h"
#include "app/strings.h"
#include "platform/media/application_volume.h"
#include "platform/qt/alert.h"
#include "platform/qt/outside_input.h"
#include "platform/qt/toast.h"
#include "platform/services/battery.h"

namespace vexa {

// The progress bar: knows whether a finger (the mouse) is on it, and tells a tap from a drag.
class ProgressSlider final : public QSlider {
public:
    // Tenths of a second per step.
    static constexpr int kScale = 10;

    explicit ProgressSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
        setTracking(false);
        setAccessibleName("进度");
    }

    bool touching() const { return touching_; }
    std::function<void(double x)> tapped;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        touching_ = true;
        pressX_ = event->position().x();
        dragged_ = false;
        QSlider::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        dragged_ = dragged_ || std::abs(event->position().x() - pressX_) > 3;
        QSlider::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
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

constexpr int kHidePanelMs = 8000;
constexpr int kPanelHeight = 44;
constexpr int kRowHeight = 50;
constexpr int kPlayListWidth = 230;

QString text(std::string_view key) {
    return QString::fromStdString(localizedString(key));
}

QIcon artwork(const char* name) {
    return QIcon(QStringLiteral(":/images/") + name);
}

QString timeText(double seconds) {
    return QString::fromStdString(overlayTimeString(static_cast<int>(seconds)));
}

void paintDark(QWidget* widget, int alpha = 160) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 0, alpha));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::ButtonText, Qt::white);
    widget->setPalette(palette);
}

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

PlaybackOverlay::PlaybackOverlay(Setup setup, Player player, QWidget* parent)
    : QWidget(parent),
      setup_(std::move(setup)),
      player_(std::move(player)),
      live_(setup_.video.rid != 0 || setup_.video.livecastId != 0) {
    setObjectName("OverlayViewController");
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(false);
    clockSinceStart_.start();
    currentVolume_ = static_cast<int>(std::lround(applicationVolume() * 100));

    unlockedView_ = new QWidget(this);
    unlockedView_->setAttribute(Qt::WA_TransparentForMouseEvents, false);

    // Status bar.
    statusView_ = new QWidget(unlockedView_);
    paintDark(statusView_);
    auto* status = new QHBoxLayout(statusView_);
    status->setContentsMargins(6, 2, 8, 2);
    QToolButton* back = makeButton(statusView_, 100, "完成", "back_button");
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    videoName_ = new QLabel(statusView_);
    setPlainText(videoName_, QString::fromStdString(setup_.video.title));
    clock_ = new QLabel(statusView_);
    sleepLeft_ = new QLabel(statusView_);
    sleepLeft_->setAccessibleDescription("sleep timer left");
    sleepLeft_->hide();
    batteryImage_ = new QLabel(statusView_);
    batteryLabel_ = new QLabel(statusView_);
    status->addWidget(back);
    status->addWidget(videoName_, 1);
    status->addWidget(sleepLeft_);
    status->addWidget(clock_);
    status->addWidget(batteryImage_);
    status->addWidget(batteryLabel_);

    // Progress bar with its times.
    progressView_ = new QWidget(unlockedView_);
    paintDark(progressView_);
    auto* progress = new QHBoxLayout(progressView_);
    progress->setContentsMargins(8, 0, 8, 0);
    elapsed_ = new QLabel("00:00", progressView_);
    elapsed_->setAccessibleDescription("elapsed");
    progressBar_ = new ProgressSlider(progressView_);
    total_ = new QLabel(progressView_);
    total_->setAccessibleDescription("total");
    progress->addWidget(elapsed_);
    progress->addWidget(progressBar_, 1);
    progress->addWidget(total_);
    bubble_ = new QLabel(this);
    paintDark(bubble_, 200);
    bubble_->setAlignment(Qt::AlignCenter);
    bubble_->hide();
    connect(progressBar_, &QSlider::sliderPressed, this, [this] {
        hidePanelTimer_.stop();
        bubble_->show();
    });
    connect(progressBar_, &QSlider::sliderMoved, this, [this](int value) {
        bubble_->setText(timeText(value / double(ProgressSlider::kScale)));
        bubble_->adjustSize();
        const QPoint at = progressBar_->mapTo(this, QPoint(0, 0));
        const int span = std::max(progressBar_->maximum(), 1);
        const int x = at.x() + progressBar_->width() * value / span - bubble_->width() / 2;
        bubble_->move(std::clamp(x, 0, width() - bubble_->width()), at.y() - bubble_->height() - 4);
        bubble_->raise();
    });
    connect(progressBar_, &QSlider::sliderReleased, this, [this] {
        const double end = progressBar_->sliderPosition() / double(ProgressSlider::kScale);
        bubble_->hide();
        if (dragClosesVideo(end, barMaximum()) && player_.finish) {
            player_.finish(false);
            return;
        }
        seekFromBar(end);
        startHidePanelTimer();
    });
    progressBar_->tapped = [this](double x) {
        seekFromBar(progressTapTarget(x, progressBar_->width(), barMaximum()));
        bubble_->hide();
        startHidePanelTimer();
    };
    if (live_) {
        elapsed_->hide();
        total_->hide();
        progressBar_->hide();
    }

    // The control panel's two pages.
    controlPanel_ = new QWidget(unlockedView_);
    paintDark(controlPanel_);
    auto* panel = new QHBoxLayout(controlPanel_);
    panel->setContentsMargins(4, 0, 4, 0);
    pages_ = new QStackedWidget(controlPanel_);
    panel->addWidget(pages_);
    struct ButtonSpec {
        int tag;
        const char* name;
        const char* image;
    };
    // Page 1 shows fit at first; its picture-size button's first press gives the video its
    // own size.
    const std::vector<std::vector<ButtonSpec>> pages = {
        {{112, "上一个", "play_pre"},
         {106, "后退", "step_back"},
         {108, "暂停", "pause_button"},
         {107, "前进", "step_forward"},
         {113, "下一个", "play_next"},
         {103, "画面", "size_fit"},
         {110, "更多", "more_button"}},
        {{111, "返回", "back_button"},
         {101, "锁定", "lock1"},
         {114, "信息", "info_button"},
         {116, "帮助", "help_button"},
         {117, "下载", "download_button"}},
    };
    for (const auto& specs : pages) {
        auto* page = new QWidget(pages_);
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(0, 0, 0, 0);
        for (const ButtonSpec& spec : specs) {
            row->addWidget(makeButton(page, spec.tag, spec.name, spec.image));
        }
        pages_->addWidget(page);
    }
    sleepButton_ = makeSleepButton(pages_->widget(1));
    speedButton_ = makeSpeedButton(pages_->widget(1));
    auto* secondPage = static_cast<QHBoxLayout*>(pages_->widget(1)->layout());
    secondPage->insertWidget(4, speedButton_);
    secondPage->insertWidget(5, sleepButton_);
    holdFastTimer_.setSingleShot(true);
    holdFastTimer_.setInterval(kHoldFastMs);
    connect(&holdFastTimer_, &QTimer::timeout, this, [this] {
        if (pressed_ && !touchMoved_ && !screenLocked_ && player_.holdFast) {
            holdingFast_ = true;
            player_.holdFast(true);
            showToast(this, "2 倍速播放中");
        }
    });

    // The locked face.
    lockedView_ = new QWidget(this);
    auto* locked = new QHBoxLayout(lockedView_);
    locked->setContentsMargins(8, 4, 8, 4);
    QToolButton* unlock = makeButton(lockedView_, 102, text("unlock"), "lock0");
    unlock->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    unlock->setStyleSheet(
        "QToolButton { background: rgba(0, 0, 0, 160); color: white; "
        "border-radius: 4px; padding: 4px 8px; }");
    lockedClock_ = new QLabel(lockedView_);
    lockedBattery_ = new QLabel(lockedView_);
    for (QLabel* label : {lockedClock_, lockedBattery_}) {
        QPalette white = label->palette();
        white.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(white);
    }
    locked->addWidget(unlock);
    locked->addStretch(1);
    locked->addWidget(lockedClock_);
    locked->addWidget(lockedBattery_);
    lockedLine_ = new QWidget(this);
    lockedLine_->setAutoFillBackground(true);
    QPalette line = lockedLine_->palette();
    line.setColor(QPalette::Window, QColor(0xe3, 0x5d, 0x2a));
    lockedLine_->setPalette(line);
    lockedTime_ = new QLabel(this);
    paintDark(lockedTime_, 200);
    lockedView_->hide();
    lockedLine_->hide();
    lockedTime_->hide();

    bigPaused_ = new QToolButton(this);
    bigPaused_->setAccessibleName("播放");
    bigPaused_->setIcon(artwork("pause_f"));
    bigPaused_->setIconSize(QSize(64, 64));
    bigPaused_->setAutoRaise(true);
    bigPaused_->hide();
    connect(bigPaused_, &QToolButton::clicked, this, [this] {
        if (!screenLocked_ && player_.setPaused) {
            player_.setPaused(false);
        }
    });

    buffering_ = new QLabel(this);
    buffering_->setAccessibleDescription("buffering");
    paintDark(buffering_, 120);
    buffering_->setAlignment(Qt::AlignCenter);
    buffering_->hide();

    // Volume panel.
    volumePanel_ = new QWidget(this);
    paintDark(volumePanel_);
    auto* volume = new QHBoxLayout(volumePanel_);
    volumeImage_ = new QLabel(volumePanel_);
    volumeSlider_ = new QSlider(Qt::Horizontal, volumePanel_);
    volumeSlider_->setRange(0, 100);
    volumeSlider_->setAccessibleName("音量");
    volumeLabel_ = new QLabel(volumePanel_);
    volume->addWidget(volumeImage_);
    volume->addWidget(volumeSlider_, 1);
    volume->addWidget(volumeLabel_);
    volumePanel_->hide();
    connect(volumeSlider_, &QSlider::valueChanged, this, [this](int value) {
        if (value != currentVolume_) {
            setVolume(value);
        }
    });

    subtitle_ = new QLabel(this);
    subtitle_->setAlignment(Qt::AlignCenter);
    subtitle_->setWordWrap(true);
    auto* shadow = new QGraphicsDropShadowEffect(subtitle_);
    shadow->setColor(QColor(0x40, 0x40, 0x40));
    shadow->setOffset(1, 1);
    shadow->setBlurRadius(1);
    subtitle_->setGraphicsEffect(shadow);
    QPalette white = subtitle_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    subtitle_->setPalette(white);
    subtitle_->hide();
    subtitleTimer_.setSingleShot(true);
    connect(&subtitleTimer_, &QTimer::timeout, subtitle_, &QWidget::hide);

    mediaInfo_ = new QLabel(this);
    paintDark(mediaInfo_, 200);
    setPlainText(mediaInfo_,
                 QStringLiteral("%1\n%2").arg(
                     shownText(QString::fromStdString(setup_.video.title)),
                     text(setup_.engineDecoder ? "decodertype_software" : "decodertype_hardware")));
    mediaInfo_->hide();

    // The help page: a tap anywhere closes it.
    helpView_ = new QWidget(this);
    paintDark(helpView_, 220);
    auto* help = new QVBoxLayout(helpView_);
    help->setContentsMargins(24, 16, 24, 16);
    for (const char* key :
         {"helpcontent_playing_title", "helpcontent_playing_done", "helpcontent_playing_lock",
          "helpcontent_playing_more", "helpcontent_playing_progress", "helpcontent_playing_resize",
          "helpcontent_playing_volume"}) {
        auto* label = new QLabel(text(key), helpView_);
        label->setWordWrap(true);
        help->addWidget(label);
    }
    helpView_->hide();

    // The play-list panel beyond the right edge, with its button.
    playListPanel_ = new QWidget(this);
    paintDark(playListPanel_, 200);
    auto* scroll = new QScrollArea(playListPanel_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet("background: transparent;");
    auto* rows = new QWidget(scroll);
    playListRows_ = new QVBoxLayout(rows);
    playListRows_->setContentsMargins(0, 0, 0, 0);
    playListRows_->setSpacing(0);
    scroll->setWidget(rows);
    auto* listLayout = new QVBoxLayout(playListPanel_);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(scroll);
    playListPanel_->hide();
    playListButton_ = new QToolButton(this);
    playListButton_->setProperty("tag", 118);
    playListButton_->setAccessibleName("播放列表");
    playListButton_->setIcon(artwork("list_button"));
    playListButton_->setAutoRaise(true);
    connect(playListButton_, &QToolButton::clicked, this, [this] { togglePlayList(); });

    // What the list and the record allow.
    const size_t entries = setup_.playList.size();
    if (!setup_.hasPlayList || entries == 0) {
        button(112)->setEnabled(false);
        button(113)->setEnabled(false);
        playListButton_->setEnabled(false);
    } else if (entries == 1) {
        button(112)->setEnabled(false);
        button(113)->setEnabled(false);
    }
    if (setup_.hasPlayList) {
        fillPlayList();
    }
    button(117)->setEnabled(canDownload(setup_.video, setup_.downloadQueued));

    hidePanelTimer_.setSingleShot(true);
    hidePanelTimer_.setInterval(kHidePanelMs);
    connect(&hidePanelTimer_, &QTimer::timeout, this, [this] { hidePanel(); });
    timeTimer_.setInterval(1000);
    connect(&timeTimer_, &QTimer::timeout, this, [this] {
        showTime();
        showBattery();
    });
    timeTimer_.start();
    lockStatusTimer_.setSingleShot(true);
    lockStatusTimer_.setInterval(1000);
    connect(&lockStatusTimer_, &QTimer::timeout, this, [this] {
        bigPaused_->setIcon(artwork("pause_f"));
        bigPaused_->setVisible(paused_);
    });
    showTime();
    showBattery();
    startHidePanelTimer();
    if (currentVolume_ == 0) {
        Alert::show(this, 0, QString(), "当前音量很低哦!", {"确定"});
    }
}

QToolButton* PlaybackOverlay::makeButton(QWidget* parent, int tag, const QString& name,
                                         const char* image) {
    auto* button = new QToolButton(parent);
    button->setProperty("tag", tag);
    button->setText(name);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setIcon(artwork(image));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    QPalette white = button->palette();
    white.setColor(QPalette::ButtonText, Qt::white);
    button->setPalette(white);
    connect(button, &QToolButton::clicked, this, [this, button] { panelButtonClicked(button); });
    buttons_.push_back(button);
    return button;
}

QToolButton* PlaybackOverlay::menuButton(QWidget* parent, const QString& text,
                                         const QString& name) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(name);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    QPalette white = button->palette();
    white.setColor(QPalette::ButtonText, Qt::white);
    button->setPalette(white);
    button->setMenu(new QMenu(button));
    return button;
}

QToolButton* PlaybackOverlay::makeSpeedButton(QWidget* parent) {
    QToolButton* button = menuButton(parent, "倍速", "播放速度");
    for (const double rate : kPlaybackRates) {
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
    sleepLeft_->setText(text.isEmpty() ? QString() : "定时 " + text);
    sleepLeft_->setVisible(!text.isEmpty());
}

QToolButton* PlaybackOverlay::button(int tag) const {
    for (QToolButton* candidate : buttons_) {
        if (candidate->property("tag").toInt() == tag) {
            return candidate;
        }
    }
    return tag == 118 || tag == 119 ? playListButton_ : nullptr;
}

void PlaybackOverlay::panelButtonClicked(QToolButton* button) {
    startHidePanelTimer();
    const int tag = button->property("tag").toInt();
    switch (tag) {
        case 100:
            if (player_.finish) {
                player_.finish(false);
            }
            break;
        case 101:
            setScreenLocked(true);
            break;
        case 102:
            setScreenLocked(false);
            break;
        case 103:
        case 104:
        case 105: {
            const PictureSizeStep step = pictureSizeStep(tag);
            button->setProperty("tag", step.nextTag);
            button->setIcon(artwork(step.image));
            if (player_.setFrameType) {
                player_.setFrameType(step.frameType);
            }
            break;
        }
        case 106:
        case 107: {
            if (paused_) {
                break;
            }
            const Step step = stepTarget(progressBar_->value() / double(ProgressSlider::kScale),
                                         barMaximum(), tag == 107);
            if (step.action == Step::Action::kClose) {
                if (player_.finish) {
                    player_.finish(false);
                }
            } else if (step.action == Step::Action::kSeek) {
                seekFromBar(step.target);
            }
            break;
        }
        case 108:
            if (player_.setPaused) {
                player_.setPaused(true);
            }
            break;
        case 109:
            if (!screenLocked_ && player_.setPaused) {
                player_.setPaused(false);
            }
            break;
        case 110:
            pages_->setCurrentIndex(1);
            break;
        case 111:
            pages_->setCurrentIndex(0);
            break;
        case 112:
        case 113: {
            const Neighbour which = tag == 112 ? Neighbour::kPrevious : Neighbour::kNext;
            if (setup_.playList.size() == 1) {
                showToast(this, which == Neighbour::kPrevious ? kNoPreviousVideoToast
                                                              : kNoNextVideoToast);
                break;
            }
            if (player_.closeForNeighbour) {
                player_.closeForNeighbour();
            }
            if (player_.playNeighbour) {
                player_.playNeighbour(which);
            }
            break;
        }
        case 114:
            button->setProperty("tag", 115);
            button->setDown(true);
            mediaInfo_->adjustSize();
            mediaInfo_->move(width() / 2 - mediaInfo_->width() / 2, kPanelHeight + 8);
            mediaInfo_->show();
            mediaInfo_->raise();
            break;
        case 115:
            button->setProperty("tag", 114);
            button->setDown(false);
            mediaInfo_->hide();
            break;
        case 116:
            if (player_.setPaused) {
                player_.setPaused(true);
            }
            helpView_->setGeometry(rect());
            helpView_->show();
            helpView_->raise();
            pages_->setCurrentIndex(0);
            break;
        case 117:
            if (!player_.queueDownload) {
                break;
            }
            player_.queueDownload(setup_.video, [self = QPointer<PlaybackOverlay>(this)](
                                                    bool ok, const std::string& refusal) {
                if (!self) {
                    return;
                }
                if (ok) {
                    self->button(117)->setEnabled(false);
                }
                showToast(self, ok                ? QString("添加下载成功")
                                : refusal.empty() ? QString("添加下载失败")
                                                  : QString::fromStdString(refusal));
            });
            break;
        default:
            break;
    }
}

void PlaybackOverlay::seekFromBar(double seconds) {
    pendingSeek_.seekStarted(seconds, clockSinceStart_.elapsed() / 1000.0);
    progressBar_->setValue(static_cast<int>(seconds * ProgressSlider::kScale));
    elapsed_->setText(timeText(seconds));
    if (player_.seekTo) {
        player_.seekTo(seconds);
    }
}

double PlaybackOverlay::barValue() const {
    return progressBar_->value() / double(ProgressSlider::kScale);
}

int PlaybackOverlay::barMaximum() const {
    return progressBar_->maximum() / ProgressSlider::kScale;
}

void PlaybackOverlay::setMaxProgress(double seconds) {
    progressBar_->setMaximum(static_cast<int>(seconds * ProgressSlider::kScale));
    total_->setText(timeText(seconds));
}

void PlaybackOverlay::setProgress(double seconds) {
    if (progressBar_->touching() || progressBar_->isSliderDown()) {
        return;
    }
    if (!pendingSeek_.reportShown(seconds, clockSinceStart_.elapsed() / 1000.0)) {
        return;
    }
    progressBar_->setValue(static_cast<int>(seconds * ProgressSlider::kScale));
    total_->setText(timeText(progressBar_->maximum() / double(ProgressSlider::kScale)));
    elapsed_->setText(timeText(seconds));
    lockedTime_->setText(timeText(seconds));
    layoutLockedProgress();
}

void PlaybackOverlay::layoutLockedProgress() {
    if (!screenLocked_) {
        return;
    }
    const int max = std::max(progressBar_->maximum(), 1);
    const int w = width() * progressBar_->value() / max;
    lockedLine_->setGeometry(0, height() - 3, w, 3);
    lockedTime_->setText(timeText(barValue()));
    lockedTime_->adjustSize();
    lockedTime_->move(std::clamp(w - lockedTime_->width() / 2, 0, width() - lockedTime_->width()),
                      height() - 3 - lockedTime_->height());
}

void PlaybackOverlay::showBufferProgress(int percent) {
    if (percent >= 100) {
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
    paused_ = paused;
    bigPaused_->setVisible(paused);
    bigPaused_->setIcon(artwork("pause_f"));
    QToolButton* pause = button(paused ? 108 : 109);
    if (pause != nullptr) {
        pause->setProperty("tag", paused ? 109 : 108);
        pause->setIcon(artwork(paused ? "play_button" : "pause_button"));
        pause->setAccessibleName(paused ? "播放" : "暂停");
        pause->setText(paused ? "播放" : "暂停");
    }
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
    lockStatusTimer_.stop();
    if (locked) {
        lockedView_->show();
        lockedLine_->show();
        lockedTime_->show();
        unlockedView_->hide();
        layoutLockedProgress();
        bigPaused_->setIcon(artwork("lock1"));
    } else {
        lockedView_->hide();
        lockedLine_->hide();
        lockedTime_->hide();
        unlockedView_->show();
        statusView_->show();
        progressView_->show();
        controlPanel_->show();
        bigPaused_->setIcon(artwork("lock0"));
    }
    bigPaused_->show();
    bigPaused_->raise();
    lockStatusTimer_.start();
}

void PlaybackOverlay::startHidePanelTimer() {
    hidePanelTimer_.start();
}

void PlaybackOverlay::hidePanel() {
    hidePanelTimer_.stop();
    for (QWidget* view : {static_cast<QWidget*>(playListButton_), controlPanel_, progressView_,
                          statusView_, lockedView_, volumePanel_, static_cast<QWidget*>(bubble_)}) {
        view->hide();
    }
    if (!playListOpen_) {
        playListPanel_->hide();
    }
    bigPaused_->setVisible(paused_);
    buffering_->setVisible(buffering_on_);
}

void PlaybackOverlay::showPanels() {
    if (screenLocked_) {
        lockedView_->show();
    } else {
        progressView_->show();
        statusView_->show();
        playListButton_->show();
        controlPanel_->setVisible(!playListOpen_);
    }
    startHidePanelTimer();
}

bool PlaybackOverlay::panelsShown() const {
    return statusView_->isVisible() || lockedView_->isVisible();
}

void PlaybackOverlay::showTime() {
    const QString now = QLocale().toString(QTime::currentTime(), QLocale::ShortFormat);
    clock_->setText(now);
    lockedClock_->setText(now);
}

void PlaybackOverlay::showBattery() {
    const std::optional<BatteryState> battery = readBattery();
    for (QLabel* image : {batteryImage_}) {
        image->setVisible(battery.has_value());
    }
    if (!battery) {
        batteryLabel_->clear();
        lockedBattery_->clear();
        return;
    }
    const QString level = QString::number(static_cast<int>(battery->level * 100));
    batteryLabel_->setText(level);
    lockedBattery_->setText(level);
    batteryImage_->setPixmap(QIcon(":/images/" + QString::fromStdString(batteryImageName(
                                                     battery->level, battery->charging)))
                                 .pixmap(24, 24));
}

void PlaybackOverlay::setVolume(int percent) {
    currentVolume_ = std::clamp(percent, 0, 100);
    setApplicationVolume(currentVolume_ / 100.0f);
    if (player_.volumeChanged) {
        player_.volumeChanged(currentVolume_);
    }
    showVolumePanel();
}

void PlaybackOverlay::showVolumePanel() {
    volumeSlider_->setValue(currentVolume_);
    volumeLabel_->setText(QStringLiteral("%1%").arg(currentVolume_));
    volumeImage_->setPixmap(artwork(currentVolume_ == 0 ? "sound_x" : "sound_s").pixmap(24, 24));
    volumePanel_->show();
    volumePanel_->raise();
    bigPaused_->hide();
    buffering_->hide();
    startHidePanelTimer();
}

void PlaybackOverlay::showSubtitle(const QString& line, int durationMs) {
    subtitleTimer_.stop();
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty()) {
        subtitle_->hide();
        return;
    }
    setPlainText(subtitle_, trimmed);
    const int textHeight = subtitle_->heightForWidth(width());
    // Above the controls while they show, so neither hides the other.
    const int bottom = progressView_->isVisible() ? progressView_->y() : height() - 10;
    subtitle_->setGeometry(0, bottom - textHeight - 10, width(), textHeight + 10);
    subtitle_->show();
    subtitle_->raise();
    subtitleTimer_.start(durationMs > 0 ? durationMs : 2000);
}

QString PlaybackOverlay::subtitleShown() const {
    return subtitle_->isVisible() ? subtitle_->text() : QString();
}

void PlaybackOverlay::fillPlayList() {
    for (size_t i = 0; i < setup_.playList.size(); ++i) {
        auto* row = new QToolButton(playListPanel_);
        row->setText(shownText(entryTitle(setup_.playList[i])));
        row->setAccessibleName(row->text());
        row->setToolButtonStyle(Qt::ToolButtonTextOnly);
        row->setFixedHeight(kRowHeight);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->setAutoFillBackground(true);
        const bool current = setup_.currentIndex && *setup_.currentIndex == static_cast<int>(i);
        QPalette palette = row->palette();
        palette.setColor(QPalette::Button, current ? QColor(0x80, 0x80, 0x80) : QColor(0, 0, 0, 0));
        palette.setColor(QPalette::Window, current ? QColor(0x80, 0x80, 0x80) : QColor(0, 0, 0, 0));
        palette.setColor(QPalette::ButtonText, Qt::white);
        row->setPalette(palette);
        row->setAccessibleDescription(current ? "playing" : "");
        connect(row, &QToolButton::clicked, this, [this, i] {
            if (player_.playEntry) {
                player_.playEntry(i);
            }
        });
        playListRows_->addWidget(row);
    }
    playListRows_->addStretch(1);
}

void PlaybackOverlay::togglePlayList() {
    startHidePanelTimer();
    playListOpen_ = !playListOpen_;
    playListButton_->setProperty("tag", playListOpen_ ? 119 : 118);
    controlPanel_->setVisible(!playListOpen_);
    playListPanel_->setVisible(playListOpen_);
    layoutViews();
}

void PlaybackOverlay::layoutViews() {
    const int W = width();
    const int H = height();
    unlockedView_->setGeometry(rect());
    statusView_->setGeometry(0, 0, W, statusView_->sizeHint().height());
    controlPanel_->setGeometry(0, H - kPanelHeight, W, kPanelHeight);
    progressView_->setGeometry(0, H - kPanelHeight - 30, W, 30);
    lockedView_->setGeometry(0, 0, W, lockedView_->sizeHint().height());
    bigPaused_->setGeometry(W / 2 - 40, H / 2 - 40, 80, 80);
    buffering_->setGeometry(W / 2 - 40, H / 2 - 15, 80, 30);
    volumePanel_->setGeometry(W / 2 - 120, H / 2 - 20, 240, 40);
    const int listHeight = H - statusView_->height() - kPanelHeight - 30;
    playListPanel_->setGeometry(W - kPlayListWidth, statusView_->height(), kPlayListWidth,
                                std::max(listHeight, kRowHeight));
    playListButton_->setGeometry(W - 40 - (playListOpen_ ? kPlayListWidth : 0),
                                 statusView_->height() + 8, 36, 36);
    if (helpView_->isVisible()) {
        helpView_->setGeometry(rect());
    }
    layoutLockedProgress();
    playListPanel_->raise();
    playListButton_->raise();
}

void PlaybackOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
}

void PlaybackOverlay::mousePressEvent(QMouseEvent* event) {
    if (helpView_->isVisible()) {
        return;
    }
    pressed_ = true;
    moveStart_ = event->position().toPoint();
    touchMoved_ = false;
    hidePanelTimer_.stop();
    holdFastTimer_.start();
}

void PlaybackOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || helpView_->isVisible() || screenLocked_) {
        return;
    }
    const QPoint at = event->position().toPoint();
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
    moveStart_ = at;
}

void PlaybackOverlay::mouseReleaseEvent(QMouseEvent* event) {
    pressed_ = false;
    holdFastTimer_.stop();
    if (std::exchange(holdingFast_, false)) {
        // A hold is no tap: the panels stay as they were.
        if (player_.holdFast) {
            player_.holdFast(false);
        }
        return;
    }
    if (helpView_->isVisible()) {
        helpView_->hide();
        return;
    }
    static_cast<void>(event);
    if (!touchMoved_) {
        if (screenLocked_ && !lockedView_->isVisible()) {
            lockedView_->show();
        } else if (screenLocked_ || statusView_->isVisible()) {
            hidePanel();
        } else {
            showPanels();
        }
    }
    if ((screenLocked_ && lockedView_->isVisible()) ||
        (!screenLocked_ && statusView_->isVisible())) {
        startHidePanelTimer();
    }
}

}  // namespace vexa
