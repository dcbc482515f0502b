// One live programme in the live tab: its title and air time, marked when on air, grey
// once ended. A tap plays one on air and opens the web page of one still to come.
#pragma once

#include <vector>

#include "data/live_video.h"
#include "ui/lists/list_row.h"

class QLabel;

namespace vexa {

struct ScreenServices;

class VideoLiveCellView final : public ListRow {
public:
    static constexpr int kRowHeight = 56;

    VideoLiveCellView(ScreenServices& services, QWidget* parent = nullptr);

    // `list` is the section the row belongs to; it becomes the play list when played.
    void showLiveVideo(const LiveVideo& video, std::vector<LiveVideo> list);
    const LiveVideo& getLiveVideo() const { return liveVideo_; }
    QString timeText() const;

    void tapped() override;
    void setPressed(bool pressed) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ScreenServices& services_;
    LiveVideo liveVideo_;
    std::vector<LiveVideo> videoList_;
    int state_ = 0;
    bool pressed_ = false;
    QLabel* liveVideoNameLabel_;
    QLabel* liveVideoStartTimeLabel_;
    QLabel* livePlayerImgView_;
};

}  // namespace vexa
