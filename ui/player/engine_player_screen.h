// The player screen that plays through the client's own engine: every local path (a portal
// video's generated playlist, a download) and, when the platform player fails, streams too.
// It adds the engine's picture, its layouts and the engine's events to what every player
// screen has.
#pragma once

#include <QLabel>
#include <cstdint>

#include "engine/cache/catch_manager.h"
#include "engine/player/player_settings.h"
#include "ui/player/engine_picture.h"
#include "ui/player/player_screen.h"

namespace vexa {

class EnginePlayerScreen final : public PlayerScreen {
public:
    static constexpr int kFit = 0;
    static constexpr int kFill = 1;
    static constexpr int kOwnSize = 2;

    EnginePlayerScreen(Video video, PlayerSettings settings, VPlaylistCatchManager* manager,
                       QWidget* parent = nullptr);

    // Media type 1 (a playlist) for a path ending in ".m3u8", else 0.
    void loadVideo(const std::string& path, double startSeconds) override;
    void setFrameType(int frameType) override;
    void setPaused(bool paused) override;
    bool setPictureHidden(bool hidden) override;
    void seekTo(double seconds) override;
    void applyRate(double rate) override;
    double duration() const override { return facts_.duration; }
    double mediaPosition() const override { return position_; }

    // The picture's place inside the screen.
    QRect pictureRect() const { return picture_->geometry(); }
    EnginePicture& picture() { return *picture_; }

private:
    void opened(const EnginePicture::MediaFacts& facts);
    void engineEvent(int code, std::int64_t arg);
    void updateProgress() override;
    void closeMedia() override;
    void layoutMedia() override;

    EnginePicture* picture_;
    QLabel* music_;  // shown for media with sound only
    EnginePicture::MediaFacts facts_;
    double position_ = 0;
    bool everPlayed_ = false;  // the position has moved past 0
    bool pictureHidden_ = false;
};

}  // namespace vexa
