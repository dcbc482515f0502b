// One related programme under a programme's detail: its picture and name, shown once its own
// detail has named the picture; a click opens it in the same detail screen.
#pragma once

#include <QToolButton>
#include <functional>

#include "data/async_request_delegate.h"
#include "data/request_owner.h"
#include "data/video.h"

namespace vexa {

struct ScreenServices;

class RelativeVideoView final : public QToolButton, private AsyncRequestDelegate {
public:
    static constexpr int kWidth = 80;
    static constexpr int kHeight = 85;

    RelativeVideoView(ScreenServices& services, QWidget* parent);
    ~RelativeVideoView() override;

    // Stays hidden until the item's detail has arrived; an item without a detail address
    // stays hidden.
    void showVideo(const Video& video);
    const Video& getVideo() const { return video_; }

    // The detail screen opens the item in place.
    std::function<void(const Video&)> chosen;

private:
    void requestComplete(const RequestResult& result, int context) override;
    void requestError(const std::string& error, int context) override;

    ScreenServices& services_;
    Video video_;
    RequestOwner requests_;  // last: detached first when the view goes
};

}  // namespace vexa
