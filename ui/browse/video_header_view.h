// The home tab's focus header: a gallery of large pictures with page dots, the current
// item's title, and an information button.
#pragma once

#include <QWidget>
#include <vector>

#include "data/video.h"

class QLabel;
class QToolButton;

namespace vexa {

class CustomViewGallery;
class PageDots;
struct ScreenServices;

class VideoHeaderView final : public QWidget {
public:
    static constexpr int kHeight = 126;

    VideoHeaderView(ScreenServices& services, QWidget* parent = nullptr);
    ~VideoHeaderView() override;

    void showVideos(std::vector<Video> videos);
    const std::vector<Video>& getVideos() const { return videos_; }
    CustomViewGallery& gallery() const { return *viewGallery_; }
    QString currentTitle() const;
    int currentPage() const;

    void infoClicked();
    void handleImageTap();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void viewChanged();
    void pageChanged(int page);

    ScreenServices& services_;
    std::vector<Video> videos_;
    CustomViewGallery* viewGallery_;
    PageDots* pageControl_;
    QLabel* labelName_;
    QWidget* caption_;
    QToolButton* infoButton_;
};

}  // namespace vexa
