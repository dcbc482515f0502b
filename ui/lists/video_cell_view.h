// One video in a list: picture, title, facts, and the buttons its screen offers (detail,
// watch later, favourite, delete in edit mode). It also serves as a download's row. A tap
// plays; what else it shows and does depends on the screen that hosts it.
#pragma once

#include <QPointer>
#include <optional>
#include <vector>

#include "data/async_request_delegate.h"
#include "data/portal_client.h"
#include "data/video.h"
#include "downloads/downloading.h"
#include "ui/lists/list_row.h"

class QLabel;
class QProgressBar;
class QToolButton;

namespace vexa {

class CellHost;
struct ScreenServices;

class VideoCellView final : public ListRow {
public:
    static constexpr int kRowHeight = 73;
    // In my space and its full lists a video is a tile.
    static constexpr int kTileWidth = 100;
    static constexpr int kTileHeight = 130;
    // Row tags: a channel list's rows, and my space's lists.
    static constexpr int kChannelRowTag = 500;

    VideoCellView(ScreenServices& services, CellHost& host, QWidget* parent = nullptr);

    void showVideo(const Video& video);
    void showDownloading(const Downloading& record);
    // A running download's progress, as the download manager reports it.
    void showDownloadProgress(int progress, std::uint64_t fileSize);
    // The whole list an upload row belongs to, posted as the play list when it is tapped.
    void setUploadVideoList(std::vector<Video> list) { videoList_ = std::move(list); }

    const std::optional<Video>& getVideo() const { return video_; }
    const std::optional<Downloading>& getDownloading() const { return downloading_; }
    bool editable() const { return editable_; }
    void setEditable(bool editable);

    // Row actions, also pressed through the buttons.
    void playVideo();
    void infoClicked();
    void laterSeeClicked();
    void collectClicked();
    void deleteClicked();

    void tapped() override;
    void longPressed() override;
    void setPressed(bool pressed) override;

    QToolButton* laterSeeButton() const { return videoLaterSeeBtn_; }
    QToolButton* collectButton() const { return videoCollectBtn_; }
    QToolButton* infoButton() const { return infoButton_; }
    QToolButton* deleteButton() const { return videoDeleteBtn_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The picture (or the detail that names it) and the saved-list marks, asked for once the
    // row is first drawn: a long list asks only for the rows the user sees.
    void askWhatIsShown();
    void loadImage(const std::string& url);
    void showVideoImage(const QImage& image);
    void setMarked(QToolButton* button, bool marked);
    void handleDownloadCellTap();
    void setWatchLaterBadge(int count, bool clearAtZero);
    int listTag() const;
    bool inMySpace() const;
    void placeViews();

    ScreenServices& services_;
    CellHost& host_;
    std::optional<Video> video_;
    std::optional<Downloading> downloading_;
    std::vector<Video> videoList_;
    bool editable_ = false;
    bool pressed_ = false;
    bool askWhenDrawn_ = false;  // the record changed and its requests wait for a paint

    QLabel* videoImgView_;
    QLabel* videoNameLabel_;
    QLabel* videoExtLabel_;
    QLabel* videoTimeLengthLabel_;
    QToolButton* infoButton_;
    QToolButton* videoLaterSeeBtn_;
    QToolButton* videoCollectBtn_;
    QToolButton* videoDeleteBtn_;
    QProgressBar* progressView_;
    QLabel* progressLabel_;
    QLabel* downloadSizeLabel_;
    PortalCaller calls_;  // last: given up first when the row goes
};

}  // namespace vexa
