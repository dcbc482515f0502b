// "下载": one button per downloadable part of a video, every episode of a series-like
// programme or a single "第01集" for anything else. A part already in the download list is
// highlighted and disabled; a press resolves that part on its own and queues it.
#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "data/video.h"
#include "data/video_detail.h"
#include "downloads/downloading.h"
#include "ui/detail/download_part.h"

class QPushButton;

namespace vexa {

class VideoListView;
struct ScreenServices;

class DownloadViewController final : public QWidget {
public:
    static constexpr int kMargin = 10;

    DownloadViewController(ScreenServices& services, const Video& video,
                           const std::optional<VideoDetail>& videoInfo, QWidget* parent = nullptr);
    ~DownloadViewController() override;

    // In their order on the screen; empty until the download list has been read.
    std::vector<QPushButton*> buttons() const;
    // Parts pressed and not yet queued or given up.
    size_t partsUnderWay() const { return parts_.size(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry {
        Video part;  // what the button stands for
        int number = 0;
    };

    void showDownloadListView(const std::vector<Downloading>& downloads);
    void relayoutSubViews();
    void playClicked(QPushButton* button, const Entry& entry);
    void addDownloading(int serial, DownloadPart::Outcome outcome);

    ScreenServices& services_;
    const Video video_;
    const std::optional<VideoDetail> videoInfo_;
    VideoListView* playListView_;
    QWidget* grid_;
    std::map<int, std::unique_ptr<DownloadPart>> parts_;  // by the press's serial
    int lastPart_ = 0;
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vexa
