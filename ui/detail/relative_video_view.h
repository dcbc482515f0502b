// One related programme under a programme's detail: its picture and name, shown once its own
// detail has named the picture (the detail's model asks for it); a click opens it in the same
// detail screen.
#pragma once

#include <QToolButton>
#include <functional>
#include <string>

#include "data/video.h"

namespace vexa {

struct ScreenServices;

class RelativeVideoView final : public QToolButton {
public:
    static constexpr int kWidth = 80;
    static constexpr int kHeight = 85;

    RelativeVideoView(ScreenServices& services, QWidget* parent);
    ~RelativeVideoView() override;

    // Stays hidden until showPicture.
    void showVideo(const Video& video);
    // The item's detail has named its picture: the item shows, with it.
    void showPicture(const std::string& thumbnailUrl);
    const Video& getVideo() const { return video_; }

    // The detail screen opens the item in place.
    std::function<void(const Video&)> chosen;

private:
    ScreenServices& services_;
    Video video_;
};

}  // namespace vexa
