// The controls over a playing video: the status bar (back, title, clock, battery), the
// progress bar with its times and drag bubble, the control panel's two pages (pause, lock,
// picture size, steps, media information, help, download, previous and next), the locked
// face, the big pause button, the buffering label, the volume panel, subtitles, the help page
// and the play-list panel. It never talks to the engine: the player screen pushes position,
// duration, buffering and pause state in, and the overlay calls the screen back.
//
// Every command is a QAction, which its button shows and the player's keys trigger; the
// layers are laid out by one grid, so every size from a 320-point phone to a desktop window
// is arranged by the layout rather than by coordinates.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/current_play_list.h"
#include "app/overlay_rules.h"
#include "data/video.h"

class QAction;
class QHBoxLayout;
class QLabel;
class QVariantAnimation;
class QSlider;
class QToolButton;
class QStackedWidget;
class QVBoxLayout;

namespace vexa {

class LockedProgress;
class PlayerKeys;
class ProgressSlider;

class PlaybackOverlay final : public QWidget {
    Q_OBJECT

public:
    // The player screen as the overlay drives it.
    struct Player {
        std::function<void(double seconds)> seekTo;
        std::function<void(bool paused)> setPaused;
        std::function<void(bool continueWithNext)> finish;
        // Closes the media as the end of a video does, leaving the screen up, without asking
        // for the next one.
        std::function<void()> closeForNeighbour;
        // The application's side: the neighbours, an entry of the play list, a download.
        std::function<void(Neighbour which)> playNeighbour;
        std::function<void(size_t index)> playEntry;
        // Queues the video; answers on the GUI thread whether it was queued, and why not when
        // the manager said (the downloads reached the user's budget).
        std::function<void(const Video& video,
                           std::function<void(bool queued, const std::string& refusal)> done)>
            queueDownload;
        // The sleep timer: stop after `minutes`, or after `episodes` have played out; both
        // 0 turn it off.
        std::function<void(int minutes, int episodes)> setSleepTimer;
        // The speed chosen (1 normal).
        std::function<void(double rate)> setRate;
    };

    struct Setup {
        Video video;
        std::vector<PlayListEntry> playList;  // the application's current play list
        std::optional<int> currentIndex;      // the entry playing now, when known
        bool hasPlayList = false;             // a list exists, even an empty one
        bool downloadQueued = false;          // the video is in the download list already
        bool engineDecoder = true;            // the engine's software decoding, else the platform
        std::filesystem::path powerSupplies = "/sys/class/power_supply";  // where the battery is
    };

    // What the overlay's controls do; each is one action.
    enum class Command {
        kBack,
        kPlayPause,
        kPrevious,
        kNext,
        kStepBack,
        kStepForward,
        kPictureSize,
        kSecondPage,
        kFirstPage,
        kLock,
        kUnlock,
        kMediaInfo,
        kHelp,
        kDownload,
        kPlayList,
    };

    PlaybackOverlay(Setup setup, Player player, QWidget* parent);

    QAction* action(Command command) const { return actions_.at(command); }
    // The keys the player goes by, shown on the actions they trigger.
    void showKeys(const PlayerKeys& keys);

    void setMaxProgress(double seconds);
    void setProgress(double seconds);
    void showBufferProgress(int percent);
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    bool screenLocked() const { return screenLocked_; }
    // The engine finished a seek (event 310 with 0): reports move the bar again.
    void seekEnded() { pendingSeek_.seekEnded(); }
    void showSubtitle(const QString& text, int durationMs);
    // What is left of the sleep timer ("12:34", "播完本集"); empty hides it.
    void showSleepLeft(const QString& text);
    QToolButton* sleepButton() const { return sleepButton_; }
    QToolButton* speedButton() const { return speedButton_; }
    // A press on the picture held this long plays at 2x until it is let go.
    static constexpr int kHoldFastMs = 500;
    // The volume is applied this long after the last change, so a drag is not applied at
    // every step.
    static constexpr int kApplyVolumeMs = 100;
    // The play-list panel slides in and out in this time.
    static constexpr int kPlayListSlideMs = 200;
    QLabel* sleepLeft() const { return sleepLeft_; }
    // The subtitle on screen now; empty when none is.
    QString subtitleShown() const;
    // The volume in percent, as shown; it is applied to the sound `kApplyVolumeMs` later.
    int volume() const { return currentVolume_; }
    void setVolume(int percent);
    // Hides the panels as the 8 s timer does.
    void hidePanel();
    void showPanels();
    bool panelsShown() const;
    bool playListOpen() const { return playListOpen_; }

    double barValue() const;
    int barMaximum() const;

signals:
    // The volume applied to the sound (0 … 100), by the slider, a swipe or a key.
    void volumeChanged(int percent);
    // The picture's size: 0 fits it keeping its shape, 1 fills the screen, 2 is its own size.
    void frameTypeChanged(int frameType);
    // A press on the picture is held (2x until it is let go).
    void holdFastChanged(bool held);
    void screenLockedChanged(bool locked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* makeAction(Command command, const QString& name, const char* image);
    QToolButton* buttonFor(QWidget* parent, QAction* action);
    // "定时": a menu of the sleep timer's choices.
    QToolButton* makeSleepButton(QWidget* parent);
    // "倍速": a menu of the speeds offered.
    QToolButton* makeSpeedButton(QWidget* parent);
    // A text button with a menu, as the second page's 定时 and 倍速 are.
    QToolButton* menuButton(QWidget* parent, const QString& text, const QString& name);
    void makeStatusBar();
    void makeBottomBar();
    void makeLockedFace();
    void makeVolumePanel();
    void makeHelp();
    void makePlayListPanel();
    void connectActions();
    void playPause();
    void step(bool forward);
    void nextPictureSize();
    void neighbour(Neighbour which);
    void toggleMediaInfo(bool shown);
    void showHelp();
    void queueDownload();
    void setScreenLocked(bool locked);
    void startHidePanelTimer();
    void showTime();
    void showBattery();
    void showVolumePanel();
    // The volume shown becomes the sound's.
    void applyVolume();
    void togglePlayList(bool open);
    void fillPlayList();
    void seekFromBar(double seconds);
    void showDragBubble(int value);

    const Setup setup_;
    const Player player_;
    bool live_;
    bool paused_ = false;
    bool screenLocked_ = false;
    bool playListOpen_ = false;
    int currentVolume_ = 100;
    int pictureSizeTag_ = 103;  // where the picture-size cycle stands (pictureSizeStep)
    PendingSeek pendingSeek_;
    QPoint moveStart_;
    bool touchMoved_ = false;
    bool pressed_ = false;

    std::map<Command, QAction*> actions_;
    QWidget* statusView_ = nullptr;
    QLabel* videoName_ = nullptr;
    QLabel* clock_ = nullptr;
    QLabel* sleepLeft_ = nullptr;
    QToolButton* sleepButton_ = nullptr;
    QToolButton* speedButton_ = nullptr;
    QTimer holdFastTimer_;  // a press that lasts becomes a hold
    bool holdingFast_ = false;
    QLabel* batteryImage_ = nullptr;
    QLabel* batteryLabel_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    QWidget* progressView_ = nullptr;
    ProgressSlider* progressBar_ = nullptr;
    QLabel* elapsed_ = nullptr;
    QLabel* total_ = nullptr;
    QHBoxLayout* bubbleRow_ = nullptr;  // stretches left and right of the bubble place it
    QLabel* bubble_ = nullptr;
    QWidget* controlPanel_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* lockedView_ = nullptr;
    QLabel* lockedClock_ = nullptr;
    QLabel* lockedBatteryImage_ = nullptr;
    QLabel* lockedBattery_ = nullptr;
    LockedProgress* lockedProgress_ = nullptr;
    QToolButton* bigPaused_ = nullptr;
    QLabel* buffering_ = nullptr;
    bool buffering_on_ = false;
    QWidget* volumePanel_ = nullptr;
    QSlider* volumeSlider_ = nullptr;
    QLabel* volumeImage_ = nullptr;
    QLabel* volumeLabel_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* mediaInfo_ = nullptr;
    QWidget* helpView_ = nullptr;
    QWidget* playListSide_ = nullptr;  // the play-list button and its panel
    QWidget* playListPanel_ = nullptr;
    QVariantAnimation* playListSlide_ = nullptr;
    QVBoxLayout* playListRows_ = nullptr;

    QTimer hidePanelTimer_;
    QTimer timeTimer_;
    QTimer lockStatusTimer_;
    QTimer subtitleTimer_;
    QTimer volumeTimer_;
    QElapsedTimer clockSinceStart_;  // the pending seek's time
};

}  // namespace vexa
