// The player screen that hands a stream address to the platform's player (Qt Multimedia on
// its FFmpeg backend): live streams and uploaded clips. When the platform player reports an
// error the same video is given to the engine's screen instead.
#pragma once

#include <QImage>
#include <QUrl>

#include "ui/player/player_screen.h"

class QAudioOutput;
class QMediaPlayer;
class QVideoWidget;

namespace vexa {

class SystemPlayerScreen final : public PlayerScreen {
public:
    explicit SystemPlayerScreen(Video video, QWidget* parent = nullptr);
    ~SystemPlayerScreen() override;

    // A network address when `text` begins with "http://" (any case) and has at least 8
    // characters, else a file of that path.
    static QUrl movieUrl(const std::string& text);

    // The start position is not used: the platform player starts at the beginning.
    void loadVideo(const std::string& path, double startSeconds) override;
    void setPaused(bool paused) override;
    void seekTo(double seconds) override;
    double duration() const override;
    double mediaPosition() const override;
    // Pictures the platform player has shown, and the last of them.
    int framesShown() const { return framesShown_; }
    QImage lastFrame() const;

private:
    void updateProgress() override;
    void closeMedia() override;
    void layoutMedia() override;
    void applyVolume(float volume) override;
    void applyRate(double rate) override;
    void failed();

    QMediaPlayer* player_ = nullptr;  // none after closing
    QAudioOutput* audio_ = nullptr;   // only when the machine has an audio device
    QVideoWidget* view_ = nullptr;
    int framesShown_ = 0;
};

}  // namespace vexa
