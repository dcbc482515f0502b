// The detail of one video: its picture (a click plays it), the facts, the source line and a
// folding description, then by kind of video the episode grid with its range tabs (series,
// cartoons, documentaries), the segment list (variety shows), up to three related programmes,
// or the comments, paged as the page is pulled up. A tab row leads to the downloads screen,
// the comment input and the share composer; commenting and sharing need the microblog log-in,
// and the screen takes up what the user started once the log-in is done.
// Layouts place everything, at any width: on a wide window the facts stand beside the picture
// and the comments keep a readable width in the middle.
#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "app/video_detail_model.h"
#include "data/comment.h"
#include "data/video.h"
#include "data/video_detail.h"
#include "social/account_events.h"

class QButtonGroup;
class QFormLayout;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vexa {

class ChoiceButton;
class CommentCellView;
class FoldingLabel;
class ListHeaderView;
class OfflineMark;
class PagedScrollArea;
class RelativeVideoView;
struct ScreenServices;

class VideoInfoViewController final : public QWidget {
public:
    static constexpr int kDownloadTab = 0;
    static constexpr int kCommentTab = 1;
    static constexpr int kShareTab = 2;

    static constexpr int kCommentMode = 0;
    static constexpr int kReplyMode = 1;
    // From this width the facts stand beside the picture.
    static constexpr int kWideWidth = 700;

    // The screen asks for the detail of `video` at once; the services outlive it.
    VideoInfoViewController(ScreenServices& services, const Video& video,
                            QWidget* parent = nullptr);
    ~VideoInfoViewController() override;

    const Video& video() const { return model_.video(); }
    const std::optional<VideoDetail>& videoInfo() const { return model_.detail(); }
    // Shows another video in this screen, from the top (a related programme was chosen).
    void showVideo(const Video& video);

    // The episode or segment with this index, or (none) the first; posts the episodes as the
    // play list.
    void playClicked(std::optional<int> index);
    // A range tab: its ten episodes, or for the fifth all the rest.
    void morePlayClicked(int tab);
    void moreClicked();
    void infoTabButtonClicked(int tag);
    void showInputCommentView(int mode, const std::optional<Comment>& comment);
    void commentAndReplyButtonClicked();
    // A comment row's reply button.
    void showReplyDialog(const Comment& comment);
    void setNextCommentPage();

    // What the screen shows, for its tests and its accessibility.
    PagedScrollArea& scrollArea() const { return *scrollArea_; }
    std::vector<CommentCellView*> commentRows() const;
    ListHeaderView& commentFooter() const { return *footer_; }
    QWidget& infoView() const { return *infoView_; }
    QLabel& sourceLabel() const { return *labelSource_; }
    QLabel& descriptionLabel() const;
    QPushButton& foldButton() const { return *moreButton_; }
    QPushButton& pictureButton() const { return *imageView_; }
    QWidget& playView() const { return *playView_; }
    std::vector<ChoiceButton*> rangeTabs() const;
    std::vector<QPushButton*> episodeButtons() const;
    QWidget& episodeList() const { return *playListView_; }
    std::vector<QPushButton*> segmentButtons() const;
    std::vector<RelativeVideoView*> relatedViews() const;
    QWidget& relatedView() const { return *relatedView_; }
    QWidget& commentsView() const { return *commentsView_; }
    QLabel& commentNumLabel() const { return *commentNumLable_; }
    ChoiceButton* tabButton(int tag) const;
    QWidget& commentInputView() const { return *commentInputView_; }
    QLineEdit& commentInputTextField() const { return *commentInputTextField_; }
    QPushButton& commentButton() const { return *commentButton_; }
    int pageNum() const { return model_.commentPage(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildContent();
    QWidget* buildHeader();
    QWidget* buildEpisodes();
    QWidget* buildComments();
    void buildBars();
    // Puts the facts beside the picture on a wide window, under it on a narrow one.
    void arrangeHeader();
    // Tells the view what the model says.
    void watchModel();
    void loadStarted();
    void clearContent();
    void showVideoInfo(const VideoDetail& detail);
    void detailFailed();
    void showFacts(const VideoDetail& detail);
    void showEpisodes(const VideoDetail& detail);
    void showSegments(const VideoDetail& detail);
    void showRelativeVideos(const std::vector<Video>& videos);
    void showCommentNum(int count);
    void showCommentView(const std::vector<Comment>& comments, bool newest);
    void removeCommentRows();
    // Tab and Shift+Tab go through the controls in reading order.
    void orderFocus();
    // What the model says an action of the user leads to.
    void take(VideoDetailModel::Step step);
    void commentButtonClicked();
    void shareButtonClicked();
    void jumpDownloadList();
    // The log-in that the user's action asked for is done: take the action up.
    void showShareAlertView();
    void showComposer();
    void openInputBar();
    void postEnded(VideoDetailModel::BarMode mode, bool sent);
    void closeDoneExit();
    void showFoldButton();
    void setTitle(const QString& title);

    ScreenServices& services_;

    PagedScrollArea* scrollArea_;
    QWidget* page_;
    QVBoxLayout* topLayout_;
    QVBoxLayout* headerColumn_;
    QGridLayout* headerLayout_;  // the picture and the title, and the facts when wide
    bool wide_ = false;
    QPushButton* imageView_;
    QLabel* titleLabel_;
    QWidget* infoArea_;  // facts, source, description and its toggle
    QWidget* infoView_;
    QFormLayout* factsLayout_;
    QLabel* labelSource_;
    FoldingLabel* labelDesc_;
    QPushButton* moreButton_;
    QWidget* playView_;
    QWidget* playContainView_;  // the range tabs
    QHBoxLayout* rangeTabsLayout_;
    QButtonGroup* rangeTabGroup_;
    QWidget* playListView_;  // the episode buttons
    QGridLayout* episodeLayout_;
    QButtonGroup* episodeGroup_;
    QWidget* artsVideos_;
    QVBoxLayout* segmentsLayout_;
    QWidget* relatedView_;
    QHBoxLayout* relatedLayout_;
    QWidget* commentsView_;  // the count, the rows and the footer
    QLabel* commentNumLable_;
    QVBoxLayout* commentRowsLayout_;
    ListHeaderView* footer_;
    QWidget* tabRow_;
    QButtonGroup* tabGroup_;
    QWidget* commentInputView_;
    QLineEdit* commentInputTextField_;
    QPushButton* commentButton_;
    OfflineMark* offlineMark_;
    AccountListeners::Subscription logInWatch_;
    VideoDetailModel model_;  // last: its calls are given up first when the screen goes
};

}  // namespace vexa
