// What both player screens share: the record being played, the minimal overlay (back, title,
// position, buffering), the 0.2 s progress timer, the keys, closing with the position kept,
// and what follows the end (the next entry of the play list, or the screen goes). The engine
// and the platform player fill in the media.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/current_play_list.h"
#include "app/place_keeper.h"
#include "app/sleep_timer.h"
#include "data/video.h"
#include "ui/player/playback_overlay.h"
#include "ui/player/player_keys.h"

class QGridLayout;
class QPushButton;

namespace vexa {

class PlayerScreen : public QWidget {
public:
    static constexpr int kFailureAlertTag = 201;

    // What the screen asks of the application around it.
    struct Host {
        // Entries in the current play list.
        std::function<size_t()> playListSize;
        // The next entry of the play list, once this screen has closed its media.
        std::function<void()> playNext;
        // Takes the screen away (it is deleted later).
        std::function<void()> dismiss;
        // Plays the record again with the engine (after the platform player failed).
        std::function<void(const Video&)> playVideoNative;
        // The application's current play list and the entry playing now, when known.
        std::function<std::vector<PlayListEntry>()> playList;
        std::function<std::optional<int>()> currentIndex;
        // The previous or next entry, or one chosen in the play-list panel.
        std::function<void(Neighbour which)> playNeighbour;
        std::function<void(size_t index)> playEntry;
        // Writes where the video was left, off the GUI thread.
        std::shared_ptr<PlaceKeeper> places;
        // The sleep timer, which outlives each screen: it may stop after several videos.
        std::shared_ptr<SleepTimer> sleepTimer;
        // Which keys do what; the defaults when not set.
        std::shared_ptr<const CurrentKeys> keys;
        // The speed last chosen, which the next video plays at too.
        std::shared_ptr<double> rate;
        // The media is closing and its place is on its way to the database; `placeStored`
        // follows once it is there. Both on the GUI thread, once per screen.
        std::function<void()> placeStoring;
        std::function<void()> placeStored;
        // Paused or playing, the length known, the speed changed, the media closing: what the
        // desktop's media controls show. GUI thread.
        std::function<void()> stateChanged;
    };

    void setHost(Host host) { host_ = std::move(host); }

    // Opens `path` at `startSeconds`; the overlay goes on top.
    virtual void loadVideo(const std::string& path, double startSeconds) = 0;
    // Opens the video where it was left (a little before), offering to start it over.
    void resume();
    virtual void setFrameType(int frameType) { frameType_ = frameType; }
    int frameType() const { return frameType_; }
    virtual void setPaused(bool paused);
    bool paused() const;
    // In the background with 后台播放: the sound plays on and no picture is decoded (true);
    // back in front, the pictures come again (false). False when this player cannot leave its
    // pictures out (the platform's).
    virtual bool setPictureHidden(bool /*hidden*/) { return false; }
    virtual void seekTo(double seconds) = 0;
    // A seek the user asked for: the place is kept at once.
    void seekFromUser(double seconds);
    // Ends the playback: with `continueWithNext` and a play list of more than one entry the
    // screen stays up for the next video, else it goes. Runs once.
    void finish(bool continueWithNext = false);

    // The speed chosen (remembered for the next video), or while a key or press holds 2×.
    void setRate(double rate);
    double rate() const;

    const Video& video() const { return video_; }
    virtual double duration() const = 0;
    // Seconds, as of the last progress tick; -2.0 while not known.
    virtual double mediaPosition() const = 0;
    bool mediaClosed() const { return closing_; }
    // A failure alert shown by this screen (at most one ever is).
    bool failureShown() const { return failureShown_; }
    // "从头播放", shown for a while when the video resumed where it was left.
    QPushButton* startOverButton() const { return startOver_; }
    // Runs when the first picture is on screen.
    std::function<void()> firstFrameShown;
    // The controls; made by loadVideo.
    PlaybackOverlay* overlay() const { return overlay_; }

protected:
    PlayerScreen(Video video, QWidget* parent);

    // The progress timer's tick, unless paused or closing.
    virtual void updateProgress() = 0;
    // Closes the media and keeps the position of `video()` (storePlayPlace with the host's
    // `placeStored`); called once.
    virtual void closeMedia() = 0;
    // Lays the picture out in the screen's current size.
    virtual void layoutMedia() {}
    // The application volume changed (0 … 1).
    virtual void applyVolume(float /*volume*/) {}
    // Plays at that speed (1 normal); the media keeps its pitch.
    virtual void applyRate(double /*rate*/) {}

    void startProgressTimer() { progressTimer_.start(); }
    // Puts the controls over the media; the variants call it as they start loading.
    void makeOverlay(bool engineDecoder);
    void showPosition(double position, double duration);
    // The media's length became known: a place found to be in its last seconds opens from the
    // start instead.
    void lengthKnown(double duration);
    // Hands the place the video is at to the keeper.
    void keepPlace(double position);
    // A seek has ended: position reports move the progress bar again.
    void seekEnded();
    // 100 hides it.
    void showBufferProgress(int percent);
    void movieClose();
    void showFailure(const QString& message);
    // Puts the controls back over the media widget, which the variants make later.
    void raiseOverlay();
    // Tells the host's `stateChanged`.
    void stateChanged();
    const Host& host() const { return host_; }

    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    bool closing_ = false;
    bool failureShown_ = false;

private:
    // Closes the media for a neighbour the overlay asked for, leaving the screen up.
    void closeForNeighbour();
    void queueDownload(const Video& video,
                       std::function<void(bool queued, const std::string& refusal)> done);

    const Video video_;
    Host host_;
    // Follows the sleep timer: the time left, the fade, the stop.
    void sleepTick();
    void act(PlayerAction action);
    const PlayerKeys& keys() const;
    std::shared_ptr<const PlayerKeys> currentKeys() const;
    // Shows the keys on the overlay's actions, once for each key map.
    void showKeysOnOverlay();
    // 2× while a key or a press holds it, then the speed chosen again.
    void holdFast(bool held);

    bool heldFast_ = false;
    std::shared_ptr<const PlayerKeys> keysShown_;  // the map the overlay's actions show

    QTimer sleepTick_;
    QPushButton* startOver_ = nullptr;
    QTimer startOverTimer_;
    double resumedFrom_ = 0;   // seconds; 0 when the video opened at its start
    QElapsedTimer sinceKept_;  // since the place was last handed to the keeper
    PlaybackOverlay* overlay_ = nullptr;
    QGridLayout* layers_ = nullptr;  // the overlay and "从头播放"
    QTimer progressTimer_;
    double lastDuration_ = -1;
    int frameType_ = 0;
    bool paused_ = false;  // until the overlay exists
    bool finished_ = false;
};

// The playlist a portal video was given for this playback: not a download (kept under
// "__ignore"), not a ".mp4" file of the user's, not a stream address.
bool isTemporaryPlaylist(const std::string& path);

}  // namespace vexa
