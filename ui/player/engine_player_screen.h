// The player screen that plays through the client's own engine: every local path (a portal
// video's generated playlist, a download) and, when the platform player fails, streams too.
// It owns the picture, a minimal overlay (back, title, position, buffering), the progress
// timer, the picture layout, closing with the position recorded, and what follows the end.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "data/video.h"
#include "engine/cache/catch_manager.h"
#include "engine/player/player_settings.h"
#include "platform/qt/alert.h"
#include "ui/player/engine_picture.h"

class QLabel;
class QToolButton;

namespace vexa {

class EnginePlayerScreen final : public QWidget {
public:
    static constexpr int kFit = 0;
    static constexpr int kFill = 1;
    static constexpr int kOwnSize = 2;
    static constexpr int kFailureAlertTag = 201;

    // What the screen asks of the application around it.
    struct Host {
        // Entries in the current play list.
        std::function<size_t()> playListSize;
        // The next entry of the play list, once this screen has closed its media.
        std::function<void()> playNext;
        // Takes the screen away (it is deleted later).
        std::function<void()> dismiss;
    };

    EnginePlayerScreen(Video video, PlayerSettings settings, VPlaylistCatchManager* manager,
                       QWidget* parent = nullptr);
    void setHost(Host host) { host_ = std::move(host); }

    // Opens `path` (media type 1 for a playlist) at `startSeconds`; the overlay goes on top.
    void loadVideo(const std::string& path, double startSeconds);
    void setFrameType(int frameType);
    int frameType() const { return frameType_; }
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    void seekTo(double seconds);
    // Ends the playback: with `continueWithNext` and a play list of more than one entry the
    // screen stays up for the next video, else it goes.
    void finish(bool continueWithNext = false);

    const Video& video() const { return video_; }
    double duration() const { return facts_.duration; }
    // Seconds, as of the last progress tick.
    double mediaPosition() const { return position_; }
    bool mediaClosed() const { return closing_; }
    // The picture's place inside the screen.
    QRect pictureRect() const;
    EnginePicture& picture() { return *picture_; }
    // Runs when the first picture is on screen.
    std::function<void()> firstFrameShown;
    // A failure alert shown by this screen (at most one ever is).
    bool failureShown() const { return failureShown_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void opened(const EnginePicture::MediaFacts& facts);
    void engineEvent(int code, std::int64_t arg);
    void updateProgress();
    void layoutPicture();
    void movieClose();
    void showFailure(const QString& message);
    void placeOverlay();

    Video video_;
    Host host_;
    EnginePicture* picture_;
    QWidget* topBar_;
    QToolButton* back_;
    QLabel* title_;
    QLabel* position_label_;
    QLabel* buffering_;
    QLabel* music_;  // shown for media with sound only
    QTimer progressTimer_;
    EnginePicture::MediaFacts facts_;
    double position_ = 0;
    bool everPlayed_ = false;  // the position has moved past 0
    int frameType_ = kFit;
    bool paused_ = false;
    bool closing_ = false;
    bool finished_ = false;
    bool failureShown_ = false;
};

}  // namespace vexa
