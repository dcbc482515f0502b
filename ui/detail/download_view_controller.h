// "下载": one button per downloadable part of a video, every episode of a series-like
// programme or a single "第01集" for anything else. A part already in the download list is
// highlighted and disabled; a press resolves that part on its own and queues it. "全部下载"
// queues every part not queued yet, one after the other in their order, with one toast.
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

class QGridLayout;
class QPushButton;

namespace vexa {

class PagedScrollArea;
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
    size_t partsUnderWay() const { return parts_.size() + allToQueue_.size(); }
    QPushButton* allButton() const { return allButton_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry {
        Video part;  // what the button stands for
        int number = 0;
    };

    void showDownloadListView(const std::vector<Downloading>& downloads);
    // Resolves and queues one part; its outcome is told, unless 全部下载 asked for it.
    void playClicked(QPushButton* button, const Entry& entry);
    void addDownloading(int serial, DownloadPart::Outcome outcome);
    void allClicked();
    void queueNextOfAll();

    ScreenServices& services_;
    const Video video_;
    const std::optional<VideoDetail> videoInfo_;
    PagedScrollArea* playListView_;
    QWidget* grid_;
    QGridLayout* gridLayout_;
    std::map<int, std::unique_ptr<DownloadPart>> parts_;  // by the press's serial
    int lastPart_ = 0;
    QPushButton* allButton_;
    std::map<QPushButton*, Entry> entries_;  // what each part's button stands for
    // 全部下载: the parts still to queue, in order, and how many were queued so far.
    std::vector<std::pair<QPushButton*, Entry>> allToQueue_;
    int allSerial_ = 0;  // the part of 全部下载 under way; 0 for none
    int queuedByAll_ = 0;
    QString allRefusal_;  // the first refusal among them, with the sizes
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vexa
