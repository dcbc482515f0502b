// The controls over a playing video: the status bar (back, title, clock, battery), the
// progress bar with its times and drag bubble, the control panel's two pages (pause, lock,
// picture size, steps, media information, help, download, previous and next), the locked
// face, the big pause button, the buffering label, the volume panel, subtitles, the help page
// and the play-list panel. It never talks to the engine: the player screen pushes position,
// duration, buffering and pause state in, and the overlay calls the screen back.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/current_play_list.h"
#include "app/overlay_rules.h"
#include "data/video.h"

class QLabel;
class QSlider;
class QToolButton;
class QStackedWidget;
class QVBoxLayout;

namespace vexa {

class ProgressSlider;

class PlaybackOverlay final : public QWidget {
public:
    // The player screen as the overlay drives it.
    struct Player {
        std::function<void(double seconds)> seekTo;
        std::function<void(bool paused)> setPaused;
        std::function<void(int frameType)> setFrameType;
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
        // The volume changed (0 … 100); the engine's output follows the application volume
        // by itself, the platform player is told.
        std::function<void(int percent)> volumeChanged;
        // The sleep timer: stop after `minutes`, or after `episodes` have played out; both
        // 0 turn it off.
        std::function<void(int minutes, int episodes)> setSleepTimer;
        // The speed chosen (1 normal), and 2x held while a press on the picture lasts.
        std::function<void(double rate)> setRate;
        std::function<double()> rate;
        std::function<void(bool held)> holdFast;
    };

    struct Setup {
        Video video;
        std::vector<PlayListEntry> playList;  // the application's current play list
        std::optional<int> currentIndex;      // the entry playing now, when known
        bool hasPlayList = false;             // a list exists, even an empty one
        bool downloadQueued = false;          // the video is in the download list already
        bool engineDecoder = true;            // the engine's software decoding, else the platform
    };

    PlaybackOverlay(Setup setup, Player player, QWidget* parent);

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
    QLabel* sleepLeft() const { return sleepLeft_; }
    // The subtitle on screen now; empty when none is.
    QString subtitleShown() const;
    // The volume in percent, as shown and as applied to the sound.
    int volume() const { return currentVolume_; }
    void setVolume(int percent);
    // Hides the panels as the 8 s timer does.
    void hidePanel();
    void showPanels();
    bool panelsShown() const;
    bool playListOpen() const { return playListOpen_; }

    // The button of a tag (tests press it as a user would).
    QToolButton* button(int tag) const;
    double barValue() const;
    int barMaximum() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* makeButton(QWidget* parent, int tag, const QString& name, const char* image);
    // "定时": a menu of the sleep timer's choices.
    QToolButton* makeSleepButton(QWidget* parent);
    // "倍速": a menu of the speeds offered.
    QToolButton* makeSpeedButton(QWidget* parent);
    // A text button with a menu, as the second page's 定时 and 倍速 are.
    QToolButton* menuButton(QWidget* parent, const QString& text, const QString& name);
    void panelButtonClicked(QToolButton* button);
    void setScreenLocked(bool locked);
    void startHidePanelTimer();
    void showTime();
    void showBattery();
    void showVolumePanel();
    void togglePlayList();
    void fillPlayList();
    void layoutViews();
    // The thin progress line and its time on the locked face.
    void layoutLockedProgress();
    void seekFromBar(double seconds);

    const Setup setup_;
    const Player player_;
    bool live_;
    bool paused_ = false;
    bool screenLocked_ = false;
    bool playListOpen_ = false;
    int currentVolume_ = 100;
    PendingSeek pendingSeek_;
    QPoint moveStart_;
    bool touchMoved_ = false;
    bool pressed_ = false;

    QWidget* unlockedView_;
    QWidget* statusView_;
    QLabel* videoName_;
    QLabel* clock_;
    QLabel* sleepLeft_;
    QToolButton* sleepButton_;
    QToolButton* speedButton_;
    QTimer holdFastTimer_;  // a press that lasts becomes a hold
    bool holdingFast_ = false;
    QLabel* batteryImage_;
    QLabel* batteryLabel_;
    QWidget* progressView_;
    ProgressSlider* progressBar_;
    QLabel* elapsed_;
    QLabel* total_;
    QLabel* bubble_;
    QWidget* controlPanel_;
    QStackedWidget* pages_;
    QWidget* lockedView_;
    QLabel* lockedClock_;
    QLabel* lockedBattery_;
    QWidget* lockedLine_;
    QLabel* lockedTime_;
    QToolButton* bigPaused_;
    QLabel* buffering_;
    bool buffering_on_ = false;
    QWidget* volumePanel_;
    QSlider* volumeSlider_;
    QLabel* volumeImage_;
    QLabel* volumeLabel_;
    QLabel* subtitle_;
    QLabel* mediaInfo_;
    QWidget* helpView_;
    QWidget* playListPanel_;
    QVBoxLayout* playListRows_;
    QToolButton* playListButton_;
    std::vector<QToolButton*> buttons_;

    QTimer hidePanelTimer_;
    QTimer timeTimer_;
    QTimer lockStatusTimer_;
    QTimer subtitleTimer_;
    QElapsedTimer clockSinceStart_;  // the pending seek's time
};

}  // namespace vexa
