#include "ui/detail/video_info_view_controller.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <algorithm>

#include "app/episode_grid.h"
#include "app/microblog_account.h"
#include "app/play_list_notifications.h"
#include "app/share_text.h"
#include "app/strings.h"
#include "data/channel_filter.h"
#include "platform/qt/image_loader.h"
#include "platform/qt/outside_input.h"
#include "platform/qt/toast.h"
#include "ui/detail/download_view_controller.h"
#include "ui/detail/relative_video_view.h"
#include "ui/detail/stack_layout.h"
#include "ui/lists/comment_cell_view.h"
#include "ui/lists/label_style.h"
#include "ui/lists/list_header_view.h"
#include "ui/lists/list_rows.h"
#include "ui/share/plumo_controller.h"
#include "ui/shell/phone_window.h"
#include "ui/shell/screen_services.h"
#include "ui/shell/waiting_indicator.h"
#include "ui/widgets/choice_button.h"
#include "ui/widgets/offline_mark.h"

namespace vexa {
namespace {

constexpr int kWidth = 320;
constexpr int kTabRowHeight = 44;
constexpr int kInputBarHeight = 44;
constexpr int kContentRowTag = 1;
constexpr int kImageWidth = 128;
constexpr int kImageHeight = 96;
constexpr int kEpisodeWidth = 60;
constexpr int kEpisodeHeight = 35;
constexpr int kEpisodeRowStep = 40;
constexpr int kEpisodeListMaxHeight = 110;
constexpr int kRangeTabHeight = 31;
constexpr int kFactsValueWidth = 240;
constexpr int kFoldedDescriptionHeight = 45;  // three lines
constexpr int kRelatedHeight = 130;
constexpr int kSegmentListMaxHeight = 150;
constexpr int kMaxSegmentsUncapped = 5;
constexpr const char* kEpisodeRole = "episode";
constexpr const char* kRangeTabRole = "range tab";
constexpr const char* kSegmentRole = "segment";

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

QString requestErrorText() {
    return text(localizedString("request_error"));
}

int wrappedHeight(const QLabel* label, const QString& value, int width) {
    return label->fontMetrics()
        .boundingRect(QRect(0, 0, width, 2000), Qt::TextWordWrap, value)
        .height();
}

template <typename Widget>
std::vector<Widget*> childrenWithRole(const QWidget* parent, const char* role) {
    std::vector<Widget*> found;
    for (QObject* child : parent->children()) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget != nullptr && widget->property("role").toString() == role) {
            found.push_back(widget);
        }
    }
    return found;
}

QLabel* whiteLabel(QWidget* parent, int pixelSize) {
    auto* label = new QLabel(parent);
    styleLabel(label, pixelSize, Qt::white);
    return label;
}

}  // namespace

VideoInfoViewController::VideoInfoViewController(ScreenServices& services, const Video& video,
                                                 QWidget* parent)
    : QWidget(parent), services_(services), model_(services.portal) {
    setObjectName("VideoInfoViewController");
    setWindowTitle("详细信息");
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0x1e, 0x1f, 0x22));
    setPalette(colours);

    listView_ = new VideoListView(this);
    listView_->setAccessibleName("视频详情");
    listView_->setTarget(this);
    listView_->setPalette(colours);
    buildContent();
    offlineMark_ = new OfflineMark(listView_);

    tabRow_ = new QWidget(this);
    tabRow_->setAttribute(Qt::WA_StyledBackground);
    tabRow_->setObjectName("tabRow");
    tabRow_->setStyleSheet(
        "QWidget#tabRow { background: #2b2d31; border-top: 1px solid #3c3f45; }"
        "QPushButton { color: white; background: transparent; border: none; font-size: 14px; }"
        "QPushButton[chosen=\"true\"] { background: #2f7be0; border-radius: 4px; }"
        "QPushButton:disabled { color: #707070; }");
    const char* const tabTitles[] = {"下载", "评论", "分享"};
    for (int tag = 0; tag < 3; ++tag) {
        auto* tab = new ChoiceButton(tabTitles[tag], tabRow_);
        tab->setObjectName(QString("tab%1").arg(tag));
        tab->setAccessibleName(tabTitles[tag]);
        connect(tab, &QPushButton::clicked, this, [this, tag] { infoTabButtonClicked(tag); });
    }
    commentInputView_ = new QWidget(this);
    commentInputView_->setObjectName("inputBar");
    commentInputView_->setAttribute(Qt::WA_StyledBackground);
    commentInputView_->setStyleSheet(
        "QWidget#inputBar { background: #e9eaed; border-top: 1px solid #c8c8c8; }"
        "QLineEdit { font-size: 14px; padding: 4px; }"
        "QPushButton { font-size: 14px; }");
    commentInputTextField_ = new QLineEdit(commentInputView_);
    commentInputTextField_->setAccessibleName("评论内容");
    commentInputTextField_->installEventFilter(this);
    commentButton_ = new QPushButton("评论", commentInputView_);
    connect(commentButton_, &QPushButton::clicked, this,
            [this] { commentAndReplyButtonClicked(); });
    commentInputView_->hide();

    createWaitingView(this, rect().center());
    layoutViews();
    watchModel();
    if (video.videoInfoUrl.empty() && video.title.empty() && video.videoId == 0) {
        // Nothing to show: the screen goes as soon as it has been pushed.
        QTimer::singleShot(0, this, [this] {
            if (services_.window != nullptr && services_.window->topScreen() == this) {
                services_.window->popScreen();
            }
        });
        return;
    }
    showVideo(video);
}

VideoInfoViewController::~VideoInfoViewController() = default;

void VideoInfoViewController::buildContent() {
    contentView_ = new QWidget;
    contentView_->resize(kWidth, 200);

    auto* header = new QWidget(contentView_);
    header->resize(kWidth, kImageHeight + 10);
    imageView_ = new QPushButton(header);
    imageView_->setAccessibleName("播放");
    imageView_->setGeometry(10, 10, kImageWidth, kImageHeight);
    imageView_->setIconSize(QSize(kImageWidth, kImageHeight));
    imageView_->setFlat(true);
    imageView_->setStyleSheet("QPushButton { border: none; background: #000; }");
    connect(imageView_, &QPushButton::clicked, this, [this] { playClicked(std::nullopt); });
    titleLabel_ = whiteLabel(header, 15);
    titleLabel_->setAccessibleDescription("video title");
    titleLabel_->setWordWrap(true);
    titleLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont bold = titleLabel_->font();
    bold.setBold(true);
    titleLabel_->setFont(bold);
    titleLabel_->setGeometry(148, 10, kWidth - 158, kImageHeight);

    infoArea_ = new QWidget(contentView_);
    infoArea_->resize(kWidth, 10);
    infoView_ = new QWidget(infoArea_);
    infoView_->resize(kWidth, 0);
    labelSource_ = new QLabel(infoArea_);
    labelSource_->setAccessibleDescription("source");
    styleLabel(labelSource_, 11, QColor(0xa0, 0xa0, 0xa0));
    labelSource_->setGeometry(20, 0, 280, 15);
    labelDesc_ = whiteLabel(infoArea_, 12);
    labelDesc_->setAccessibleDescription("description");
    labelDesc_->setWordWrap(true);
    labelDesc_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labelDesc_->setGeometry(20, 0, 280, 15);
    moreButton_ = new QPushButton("收起", infoArea_);
    moreButton_->setAccessibleName("收起简介");
    moreButton_->setStyleSheet(
        "QPushButton { color: #8fc1ff; background: transparent; border: none; font-size: 12px;"
        " text-align: right; }");
    moreButton_->setGeometry(240, 0, 60, 20);
    connect(moreButton_, &QPushButton::clicked, this, [this] { moreClicked(); });
    infoArea_->hide();

    playView_ = new QWidget(contentView_);
    playView_->resize(kWidth, 10);
    playContainView_ = new QWidget(playView_);
    playContainView_->resize(kWidth, kRangeTabHeight);
    playListView_ = new QWidget(playView_);
    playListView_->setGeometry(7, 0, kWidth - 14, 60);
    playView_->hide();

    artsVideosScrollView_ = new QScrollArea(contentView_);
    artsVideosScrollView_->setAccessibleName("分期");
    artsVideosScrollView_->setFrameShape(QFrame::NoFrame);
    artsVideosScrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    artsVideosScrollView_->setStyleSheet(
        "QScrollArea, QScrollArea > QWidget > QWidget"
        " { background: transparent; }");
    artsVideosScrollView_->setGeometry(9, 0, 302, 0);
    artsVideos_ = new QWidget;
    artsVideos_->resize(302, 0);
    artsVideosScrollView_->setWidget(artsVideos_);
    artsVideosScrollView_->hide();

    relatedView_ = new QWidget(contentView_);
    relatedView_->resize(kWidth, kRelatedHeight);
    auto* relatedTitle = whiteLabel(relatedView_, 13);
    relatedTitle->setText("相关节目");
    relatedTitle->setGeometry(10, 10, 200, 20);
    relatedView_->hide();

    commentNumLable_ = whiteLabel(contentView_, 13);
    commentNumLable_->setAccessibleDescription("comment count");
    commentNumLable_->setGeometry(10, 0, kWidth - 20, 28);
    commentNumLable_->hide();

    listView_->addRow(contentView_, kContentRowTag);
}

void VideoInfoViewController::layoutViews() {
    const int inputHeight = commentInputView_->isHidden() ? 0 : kInputBarHeight;
    listView_->setGeometry(0, 0, width(), height() - kTabRowHeight - inputHeight);
    tabRow_->setGeometry(0, height() - kTabRowHeight, width(), kTabRowHeight);
    const int tabWidth = (width() - 20) / 3;
    for (int tag = 0; tag < 3; ++tag) {
        tabButton(tag)->setGeometry(10 + tag * tabWidth, 5, tabWidth - 6, kTabRowHeight - 10);
    }
    commentInputView_->setGeometry(0, height() - kTabRowHeight - kInputBarHeight, width(),
                                   kInputBarHeight);
    commentInputTextField_->setGeometry(8, 7, width() - 84, kInputBarHeight - 14);
    commentButton_->setGeometry(width() - 70, 7, 62, kInputBarHeight - 14);
    moveWaitingView(this, listView_->geometry().center());
    relayoutContent();
}

void VideoInfoViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
}

void VideoInfoViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The log-in this screen asked for ends with "logout" (the account's event that the
    // log-in is done); only the screen in sight takes up what the user started.
    logInObservation_ = services_.center.addObserver(
        "logout", [this](const Notification&) { showShareAlertView(); });
}

void VideoInfoViewController::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    logInObservation_ = {};
}

bool VideoInfoViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == commentInputTextField_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commentAndReplyButtonClicked();
            return true;
        }
        if (key == Qt::Key_Escape) {
            closeDoneExit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void VideoInfoViewController::setTitle(const QString& title) {
    setWindowTitle(title);
    setPlainText(titleLabel_, title);
    if (services_.window != nullptr) {
        services_.window->screenTitleChanged(this);
    }
}

ChoiceButton* VideoInfoViewController::tabButton(int tag) const {
    return dynamic_cast<ChoiceButton*>(tabRow_->findChild<QPushButton*>(QString("tab%1").arg(tag)));
}

std::vector<ChoiceButton*> VideoInfoViewController::rangeTabs() const {
    return childrenWithRole<ChoiceButton>(playContainView_, kRangeTabRole);
}

std::vector<QPushButton*> VideoInfoViewController::episodeButtons() const {
    return childrenWithRole<QPushButton>(playListView_, kEpisodeRole);
}

std::vector<QPushButton*> VideoInfoViewController::segmentButtons() const {
    return childrenWithRole<QPushButton>(artsVideos_, kSegmentRole);
}

std::vector<RelativeVideoView*> VideoInfoViewController::relatedViews() const {
    std::vector<RelativeVideoView*> views;
    for (QObject* child : relatedView_->children()) {
        if (auto* view = dynamic_cast<RelativeVideoView*>(child)) {
            views.push_back(view);
        }
    }
    return views;
}

void VideoInfoViewController::clearContent() {
    for (QObject* child : infoView_->children()) {
        delete child;
    }
    infoView_->resize(kWidth, 0);
    for (QPushButton* button : episodeButtons()) {
        delete button;
    }
    for (ChoiceButton* tab : rangeTabs()) {
        delete tab;
    }
    for (RelativeVideoView* view : relatedViews()) {
        delete view;
    }
    for (QPushButton* segment : segmentButtons()) {
        delete segment;
    }
    playView_->hide();
    artsVideosScrollView_->hide();
    relatedView_->hide();
    commentNumLable_->hide();
    infoArea_->hide();
    removeCommentRows();
    listView_->initHeaderAndFooterView(false, false);
}

void VideoInfoViewController::watchModel() {
    model_.loadStarted = [this] { loadStarted(); };
    model_.detailShown = [this](const VideoDetail& detail) { showVideoInfo(detail); };
    model_.detailFailed = [this](const std::string&) { detailFailed(); };
    model_.relatedListed = [this](const std::vector<Video>& videos) { showRelativeVideos(videos); };
    model_.relatedReady = [this](size_t index, const Video& related) {
        const std::vector<RelativeVideoView*> views = relatedViews();
        if (index < views.size()) {
            views[index]->showPicture(related.thumbnailUrl);
        }
    };
    model_.commentCountShown = [this](int count) { showCommentNum(count); };
    model_.commentsCleared = [this] {
        removeCommentRows();
        relayoutContent();
    };
    model_.commentsAdded = [this](const std::vector<Comment>& page, bool newest) {
        showCommentView(page, newest);
    };
    model_.commentPageEnded = [this] { listView_->relayoutHeaderAndFooterView(); };
    model_.commentsEnded = [this] {
        listView_->initHeaderAndFooterView(false, false);
        relayoutContent();
    };
    model_.postEnded = [this](VideoDetailModel::BarMode mode, bool sent) { postEnded(mode, sent); };
    model_.requestFailed = [this](const std::string&) { showToast(this, requestErrorText()); };
    model_.keptFrom = [this](std::chrono::system_clock::time_point when) {
        offlineMark_->keptFrom(when);
    };
}

void VideoInfoViewController::showVideo(const Video& video) {
    model_.show(video);
}

void VideoInfoViewController::loadStarted() {
    clearContent();
    offlineMark_->clear();
    tabButton(kCommentTab)->setEnabled(model_.commentsAllowed());
    imageView_->setIcon(QIcon(":/images/video_placeholder"));
    setTitle(text(model_.video().title));
    relayoutContent();
    listView_->scrollToTop();
    // Without a detail address nothing comes; the indicator keeps turning and the back
    // button still leads away.
    showWaitingView(this, true);
}

void VideoInfoViewController::postEnded(VideoDetailModel::BarMode mode, bool sent) {
    const bool reply = mode == VideoDetailModel::BarMode::kReply;
    showToast(this, sent ? (reply ? "回复成功" : "发送成功") : (reply ? "回复失败" : "发送失败"));
}

void VideoInfoViewController::detailFailed() {
    infoArea_->show();
    showWaitingView(this, false);
    showToast(this, requestErrorText());
    QTimer::singleShot(1000, this, [this] {
        if (services_.window != nullptr && services_.window->topScreen() == this) {
            services_.window->popScreen();
        }
    });
}

void VideoInfoViewController::showVideoInfo(const VideoDetail& detail) {
    infoArea_->show();
    const Video& video = model_.video();
    if (!video.title.empty() || !detail.title.empty()) {
        setTitle(text(video.title.empty() ? detail.title : video.title));
    }
    if (!detail.thumbnailUrl.empty()) {
        services_.images.load(text(detail.thumbnailUrl), imageView_->iconSize(), imageView_,
                              [this](const QImage& image) {
                                  imageView_->setIcon(QIcon(QPixmap::fromImage(image).scaled(
                                      imageView_->iconSize(), Qt::KeepAspectRatioByExpanding,
                                      Qt::SmoothTransformation)));
                              });
    }
    showFacts(detail);
    relayoutSubViews(infoArea_, 5, 5);
    if (video.isProgram() && video.channelType != channel_type::kMovie &&
        video.channelType != channel_type::kArts) {
        showEpisodes(detail);
    }
    if (video.channelType == channel_type::kArts) {
        showSegments(detail);
    }
    relayoutContent();
    showWaitingView(this, false);
}

void VideoInfoViewController::showFacts(const VideoDetail& detail) {
    struct Fact {
        const char* label;
        std::string value;
        bool wraps;
    };
    std::vector<Fact> facts;
    if (!detail.director.empty()) {
        facts.push_back({"导演：", detail.director, true});
    }
    if (!detail.artist.empty()) {
        facts.push_back({"主演：", detail.artist, true});
    }
    if (!detail.type.empty()) {
        facts.push_back({"类型：", detail.type, true});
    }
    if (detail.year > 0) {
        facts.push_back({"年份：", std::to_string(detail.year), false});
    }
    if (!detail.duration.empty()) {
        facts.push_back({"时长：", detail.duration, false});
    }
    if (detail.playTimes > 0) {
        facts.push_back({"播放：", std::to_string(detail.playTimes), false});
    }
    if (detail.commentCount >= 1) {
        facts.push_back({"评论：", std::to_string(detail.commentCount), false});
    }
    int y = 5;
    for (const Fact& fact : facts) {
        QLabel* label = whiteLabel(infoView_, 12);
        label->setText(fact.label);
        QLabel* value = whiteLabel(infoView_, 12);
        value->setAccessibleDescription(QString("fact ") + fact.label);
        setPlainText(value, text(fact.value));
        value->setWordWrap(fact.wraps);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        const int height = fact.wraps ? wrappedHeight(value, value->text(), kFactsValueWidth) : 15;
        label->setGeometry(20, y, 40, 15);
        value->setGeometry(60, y, kFactsValueWidth, std::max(height, 15));
        label->show();
        value->show();
        y += std::max(height, 15);
    }
    infoView_->resize(kWidth, y);

    const std::optional<std::string> published = detail.getPubTimeString();
    if (published.value_or("").empty() && detail.author.empty()) {
        labelSource_->hide();
    } else {
        setPlainText(labelSource_, text(published.value_or("")) + "   " + text(detail.author));
        labelSource_->show();
    }

    setPlainText(labelDesc_, text(detail.getDescription()));
    const int full =
        std::min(wrappedHeight(labelDesc_, labelDesc_->text(), labelDesc_->width()), 2000);
    labelDesc_->resize(labelDesc_->width(), std::max(full, 15));
    descOtherHeight_ = std::min(kFoldedDescriptionHeight, labelDesc_->height());
    moreButton_->setText("收起");
    moreButton_->setAccessibleName("收起简介");
    // Only a description longer than its folded form has something to fold.
    moreButton_->setVisible(full > kFoldedDescriptionHeight);
}

void VideoInfoViewController::moreClicked() {
    const int shown = labelDesc_->height();
    labelDesc_->resize(labelDesc_->width(), descOtherHeight_);
    descOtherHeight_ = shown;
    const bool folded = labelDesc_->height() < descOtherHeight_;
    moreButton_->setText(folded ? "展开" : "收起");
    moreButton_->setAccessibleName(folded ? "展开简介" : "收起简介");
    relayoutSubViews(infoArea_, 5, 5);
    relayoutContent();
}

void VideoInfoViewController::showEpisodes(const VideoDetail& detail) {
    const int count = static_cast<int>(detail.childVideos.size());
    playView_->show();
    if (count == 0) {
        playListView_->resize(playListView_->width(), 60);
        relayoutSubViews(playView_, 5, 5);
        return;
    }
    const std::vector<std::string> titles = episodeRangeTitles(count);
    for (size_t tab = 0; tab < titles.size(); ++tab) {
        auto* button = new ChoiceButton(text(titles[tab]), playContainView_);
        button->setProperty("role", kRangeTabRole);
        button->setAccessibleName(text(titles[tab]));
        button->setChosen(tab == 0);
        button->setStyleSheet(
            "QPushButton { color: white; background: transparent; border: none;"
            " font-size: 12px; }"
            "QPushButton[chosen=\"true\"] { background: #3a78c9; border-radius: 3px; }");
        button->setGeometry(10 + 60 * static_cast<int>(tab), 0, 60, kRangeTabHeight);
        button->show();
        const int tag = static_cast<int>(tab);
        connect(button, &QPushButton::clicked, this, [this, tag] { morePlayClicked(tag); });
    }
    for (int i = 0; i < count; ++i) {
        auto* button = new QPushButton(text(episodeTitle(i + 1)), playListView_);
        button->setProperty("role", kEpisodeRole);
        button->setAccessibleName("播放" + text(episodeTitle(i + 1)));
        button->setStyleSheet(
            "QPushButton { color: white; font-size: 14px; margin: 2px; border-radius: 4px;"
            " border: 1px solid #5a5e66; background: #3a3d43; }"
            "QPushButton:pressed { background: #2f7be0; }");
        button->setGeometry(3 + kEpisodeWidth * (i % 5), 10 + kEpisodeRowStep * (i / 5),
                            kEpisodeWidth, kEpisodeHeight);
        button->setVisible(i < kEpisodesPerTab);
        connect(button, &QPushButton::clicked, this, [this, i] { playClicked(i); });
    }
    playListFullHeight_ = 50 * ((count + 4) / 5) + 10;
    playListView_->resize(playListView_->width(),
                          std::min(playListFullHeight_, kEpisodeListMaxHeight));
    relayoutSubViews(playView_, 5, 5);
}

void VideoInfoViewController::morePlayClicked(int tab) {
    const std::vector<ChoiceButton*> tabs = rangeTabs();
    for (size_t i = 0; i < tabs.size(); ++i) {
        tabs[i]->setChosen(static_cast<int>(i) == tab);
    }
    const std::vector<QPushButton*> buttons = episodeButtons();
    const EpisodeRange range = model_.chooseRangeTab(tab);
    for (QPushButton* button : buttons) {
        button->hide();
    }
    int y = 10;
    for (int i = 0; i < range.count; ++i) {
        QPushButton* button = buttons[static_cast<size_t>(range.first) + static_cast<size_t>(i)];
        button->move(button->x(), y);
        button->show();
        if (i % 5 == 4 || i == range.count - 1) {
            y += kEpisodeHeight + 5;
        }
    }
    const int height =
        tab == kMaxEpisodeTabs - 1 ? y + 20 : std::min(y + 10, kEpisodeListMaxHeight);
    playListView_->resize(playListView_->width(), height);
    relayoutSubViews(playView_, 5, 5);
    relayoutContent();
}

void VideoInfoViewController::showSegments(const VideoDetail& detail) {
    const auto& children = detail.childVideos;
    for (size_t i = 0; i < children.size(); ++i) {
        const QString title =
            shownText(text(children[i].title.empty() ? model_.video().title : children[i].title));
        auto* button = new QPushButton(title, artsVideos_);
        button->setProperty("role", kSegmentRole);
        button->setAccessibleName("播放" + title);
        button->setStyleSheet(
            "QPushButton { color: white; background: transparent; border: none;"
            " font-size: 12px; text-align: left; }"
            "QPushButton:pressed { color: #8fc1ff; }");
        button->setGeometry(0, 0, 302, 20);
        button->show();
        const int index = static_cast<int>(i);
        connect(button, &QPushButton::clicked, this, [this, index] { playClicked(index); });
    }
    const int height = relayoutSubViews(artsVideos_, 10, 0);
    artsVideosScrollView_->resize(
        302, children.size() > kMaxSegmentsUncapped ? kSegmentListMaxHeight : height);
    artsVideosScrollView_->show();
}

void VideoInfoViewController::showRelativeVideos(const std::vector<Video>& videos) {
    if (videos.empty()) {
        relatedView_->hide();
        relayoutContent();
        return;
    }
    relatedView_->show();
    for (size_t i = 0; i < videos.size(); ++i) {
        auto* view = new RelativeVideoView(services_, relatedView_);
        view->move(10 + 100 * static_cast<int>(i), 40);
        // The chosen programme replaces this one here, from the top.
        view->chosen = [this](const Video& chosen) { showVideo(chosen); };
        view->showVideo(videos[i]);
    }
    relayoutContent();
}

void VideoInfoViewController::setNextCommentPage() {
    if (!model_.showMoreComments()) {
        listView_->relayoutHeaderAndFooterView();
    }
}

void VideoInfoViewController::showCommentNum(int count) {
    commentNumLable_->show();
    if (count != 0) {
        commentNumLable_->setText(QString("评论：%1条").arg(count));
        listView_->initHeaderAndFooterView(false, true);
    } else {
        commentNumLable_->setText("没有评论");
        removeCommentRows();
        listView_->initHeaderAndFooterView(false, false);
    }
    relayoutContent();
}

void VideoInfoViewController::showCommentView(const std::vector<Comment>& comments, bool newest) {
    appendCommentRows(*listView_, comments, services_, std::time(nullptr),
                      [this](const Comment& comment) { showReplyDialog(comment); });
    relayoutContent();
    listView_->relayoutHeaderAndFooterView();
    if (newest) {
        // The user's own comment is the first row: it comes into sight under the count.
        const int top = commentNumLable_->y();
        listView_->setContentOffset(
            std::max(0, std::min(top, listView_->contentHeight() - listView_->height())));
    }
}

void VideoInfoViewController::removeCommentRows() {
    for (QWidget* row : listView_->rows()) {
        if (row != contentView_) {
            listView_->removeRow(row);
        }
    }
}

void VideoInfoViewController::relayoutContent() {
    relayoutSubViews(contentView_, 0, 10);
    const int end = listView_->relayoutRows(
        [this](const QWidget* row) {
            return row == contentView_ ? contentView_->height() : CommentCellView::kRowHeight;
        },
        0, false);
    // With comments the list can always be pulled up for the next page.
    const bool paged = listView_->footerView() != nullptr;
    listView_->setContentHeight(paged ? std::max(end, listView_->height() + 1) : end);
}

void VideoInfoViewController::playClicked(std::optional<int> index) {
    const VideoDetailModel::Play chosen = model_.play(index);
    if (chosen.playList) {
        services_.center.postNotificationName(
            kPlayListNotification, nullptr,
            playListPayload({chosen.playList->begin(), chosen.playList->end()}, chosen.at));
    }
    if (services_.play) {
        services_.play(chosen.video);
    }
}

void VideoInfoViewController::infoTabButtonClicked(int tag) {
    for (int other = 0; other < 3; ++other) {
        tabButton(other)->setChosen(other == tag);
    }
    switch (tag) {
        case kDownloadTab:
            jumpDownloadList();
            break;
        case kCommentTab:
            commentButtonClicked();
            break;
        case kShareTab:
            shareButtonClicked();
            break;
        default:
            break;
    }
}

void VideoInfoViewController::jumpDownloadList() {
    if (services_.window == nullptr) {
        return;
    }
    auto* downloads = new DownloadViewController(services_, model_.video(), model_.detail());
    services_.window->pushScreen(downloads, downloads->windowTitle());
}

void VideoInfoViewController::commentButtonClicked() {
    if (services_.account != nullptr) {
        take(model_.commentChosen(services_.account->vexaplumo().isLoggedIn()));
    }
}

void VideoInfoViewController::shareButtonClicked() {
    if (services_.account != nullptr && services_.window != nullptr) {
        take(model_.shareChosen(services_.account->vexaplumo().isAuthValid()));
    }
}

void VideoInfoViewController::showReplyDialog(const Comment& comment) {
    if (services_.account != nullptr) {
        take(model_.replyChosen(comment, services_.account->vexaplumo().isLoggedIn()));
    }
}

void VideoInfoViewController::showShareAlertView() {
    take(model_.logInDone());
}

void VideoInfoViewController::take(VideoDetailModel::Step step) {
    switch (step) {
        case VideoDetailModel::Step::kLogIn:
            services_.account->logIn();
            break;
        case VideoDetailModel::Step::kOpenBar:
            openInputBar();
            break;
        case VideoDetailModel::Step::kCompose:
            showComposer();
            break;
        case VideoDetailModel::Step::kEmpty:
            showToast(this, model_.barMode() == VideoDetailModel::BarMode::kReply
                                ? "回复内容不能为空"
                                : "评论内容不能为空");
            break;
        case VideoDetailModel::Step::kNothing:
        case VideoDetailModel::Step::kSent:
            break;
    }
}

void VideoInfoViewController::showComposer() {
    if (services_.window == nullptr) {
        return;
    }
    const std::optional<VideoDetail>& detail = model_.detail();
    const std::string prepared =
        detail ? shareText(detail->title, detail->shareUrl) : std::string();
    auto* composer = new PlumoController(services_, text(prepared));
    services_.window->pushScreen(composer, composer->windowTitle());
}

void VideoInfoViewController::showInputCommentView(int mode,
                                                   const std::optional<Comment>& comment) {
    model_.openBar(mode == kReplyMode ? VideoDetailModel::BarMode::kReply
                                      : VideoDetailModel::BarMode::kComment,
                   comment);
    openInputBar();
}

void VideoInfoViewController::openInputBar() {
    const bool reply = model_.barMode() == VideoDetailModel::BarMode::kReply;
    commentButton_->setText(reply ? "回复" : "评论");
    commentButton_->setAccessibleName(reply ? "发送回复" : "发送评论");
    commentInputTextField_->setText(text(model_.barText()));
    commentInputView_->show();
    commentInputView_->raise();
    layoutViews();
    commentInputTextField_->setFocus();
    commentInputTextField_->end(false);
}

void VideoInfoViewController::closeDoneExit() {
    commentInputTextField_->clearFocus();
    commentInputView_->hide();
    layoutViews();
}

void VideoInfoViewController::commentAndReplyButtonClicked() {
    closeDoneExit();
    if (services_.account != nullptr) {
        take(model_.post(commentInputTextField_->text().toStdString(),
                         services_.account->vexaplumo().accessToken()));
    }
}

}  // namespace vexa
