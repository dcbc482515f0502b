/*
 * Builds and runs the video detail screen. A PagedScrollArea page holds the header (picture,
 * title, facts, foldable description), episode range tabs with episode buttons or else segment
 * buttons, related programmes and comments. Below it sit a comment input bar and a row of three
 * tabs. All data comes from model_ through the callbacks set in watchModel: loadStarted clears the
 * page, and the detail, related items and comment pages fill it as they arrive. Comment, reply,
 * share and log-in actions go to the model, which answers with a Step that take carries out.
 * orderFocus rebuilds the Tab order after each change that adds controls.
 */
#include "ui/detail/video_info_view_controller.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/current_play_list.h"
#include "app/episode_grid.h"
#include "app/microblog_account.h"
#include "app/share_text.h"
#include "app/strings.h"
#include "data/channel_filter.h"
#include "platform/qt/image_loader.h"
#include "platform/qt/outside_input.h"
#include "platform/qt/toast.h"
#include "ui/detail/download_view_controller.h"
#include "ui/detail/folding_label.h"
#include "ui/detail/paged_scroll_area.h"
#include "ui/detail/relative_video_view.h"
#include "ui/lists/comment_cell_view.h"
#include "ui/lists/label_style.h"
#include "ui/lists/list_header_view.h"
#include "ui/share/plumo_controller.h"
#include "ui/shell/phone_window.h"
#include "ui/shell/screen_services.h"
#include "ui/shell/waiting_indicator.h"
#include "ui/widgets/choice_button.h"
#include "ui/widgets/offline_mark.h"

namespace vexa {
namespace {

const QColor kScreenColour(0x1e, 0x1f, 0x22);
constexpr int kTabRowHeight = 44;
constexpr int kInputBarHeight = 44;
// The picture keeps the phone's 128 × 96; a wide window shows it twice as large.
constexpr QSize kImageSize(128, 96);
constexpr QSize kWideImageSize(256, 192);
constexpr int kEpisodeWidth = 60;
constexpr int kEpisodeHeight = 35;
constexpr int kEpisodeColumns = 5;
constexpr int kRangeTabWidth = 60;
constexpr int kRangeTabHeight = 31;
// When folded, FoldingLabel caps the description's height at this many line spacings plus its
// margins.
constexpr int kFoldedDescriptionLines = 3;
constexpr int kSegmentHeight = 20;
// Wider than this, text is hard to follow from one line to the next.
constexpr int kPageMaxWidth = 960;
// The comments column is narrower than the page above it.
constexpr int kCommentsMaxWidth = 600;
// Values of the "role" property. childrenWithRole uses them to find the generated buttons among a
// container's other children.
constexpr const char* kEpisodeRole = "episode";
constexpr const char* kRangeTabRole = "range tab";
constexpr const char* kSegmentRole = "segment";
// Every control shows where the keyboard is.
constexpr const char* kFocusFrame =
    "QPushButton:focus { border: 2px solid #ffd24a; border-radius: 4px; }";

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

QString requestErrorText() {
    return text(localizedString("request_error"));
}

// Looks only at direct children, in child order, that have the requested type and whose "role"
// property equals the given role. Any other child is left out.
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

// group->buttons() returns a list by value, so removing buttons from the group while walking that
// list does not disturb the walk.
void deleteButtons(QButtonGroup* group) {
    for (QAbstractButton* button : group->buttons()) {
        group->removeButton(button);
        delete button;
    }
}

// Equal margins on all four sides. A null parent gives a free layout that is later added to
// another layout, as the comment rows are.
QVBoxLayout* column(QWidget* parent, int margin, int spacing) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

VideoInfoViewController::VideoInfoViewController(ScreenServices& services, const Video& video,
                                                 QWidget* parent)
    : QWidget(parent), services_(services), model_(services.portal) {
    setObjectName("VideoInfoViewController");
    setWindowTitle("详细信息");
    fillBackground(this, kScreenColour);

    // Created before buildContent. buildContent gives it the page, and buildComments gives it the
    // comment footer.
    scrollArea_ = new PagedScrollArea(this);
    scrollArea_->setAccessibleName("视频详情");
    scrollArea_->viewport()->setBackgroundRole(QPalette::Window);
    buildContent();
    // Pulling past the end of the page asks the model for the next page of comments.
    scrollArea_->showMore = [this] { setNextCommentPage(); };
    // On the viewport, which screen readers walk (a scroll area lists only its own parts), and
    // above the page, so it stays in its corner while the page scrolls.
    offlineMark_ = new OfflineMark(scrollArea_->viewport());
    buildBars();

    // Only the scroll area stretches. The input bar and the tab row keep their fixed heights at
    // the bottom, in that order.
    QVBoxLayout* screen = column(this, 0, 0);
    screen->addWidget(scrollArea_, 1);
    screen->addWidget(commentInputView_);
    screen->addWidget(tabRow_);

    createWaitingView(this, rect().center());
    // The callbacks have to be in place before showVideo asks the model for anything.
    watchModel();
    // A video with no address, no title and no id has nothing to load. The zero-delay timer waits
    // until the screen has been pushed, and the screen is popped only if it is still on top.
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
    page_ = new QWidget;
    page_->setObjectName("detailPage");
    // The scroll area fills its page's background, which a style sheet paints.
    page_->setStyleSheet(
        QString("QWidget#detailPage { background: %1; }").arg(kScreenColour.name()) + kFocusFrame);
    // Lets eventFilter recompute the side margins each time the page is resized.
    page_->installEventFilter(this);
    QVBoxLayout* pageLayout = column(page_, 0, 0);
    pageLayout->setContentsMargins(0, 0, 0, 10);

    // Everything above the comments; the margins keep it no wider than a page is read.
    auto* top = new QWidget(page_);
    // Kept as a member, so eventFilter can change its side margins.
    topLayout_ = column(top, 0, 5);
    QVBoxLayout* topLayout = topLayout_;
    topLayout->addWidget(buildHeader());
    topLayout->addWidget(buildEpisodes());

    // Holds the segment buttons for arts programmes. It stays hidden for all other kinds.
    artsVideos_ = new QWidget(top);
    artsVideos_->setAccessibleName("分期");
    segmentsLayout_ = column(artsVideos_, 0, 10);
    segmentsLayout_->setContentsMargins(10, 5, 10, 5);
    artsVideos_->hide();
    topLayout->addWidget(artsVideos_);

    relatedView_ = new QWidget(top);
    QVBoxLayout* relatedColumn = column(relatedView_, 10, 10);
    auto* relatedTitle = whiteLabel(relatedView_, 13);
    relatedTitle->setText("相关节目");
    relatedColumn->addWidget(relatedTitle);
    // Views are inserted before this trailing stretch, so they stay at the left in order.
    relatedLayout_ = new QHBoxLayout;
    relatedLayout_->setSpacing(20);
    relatedLayout_->addStretch(1);
    relatedColumn->addLayout(relatedLayout_);
    relatedView_->hide();
    topLayout->addWidget(relatedView_);

    pageLayout->addWidget(top);
    pageLayout->addWidget(buildComments());
    pageLayout->addStretch(1);
    scrollArea_->setWidget(page_);
}

QWidget* VideoInfoViewController::buildHeader() {
    auto* header = new QWidget;
    headerColumn_ = column(header, 0, 5);
    headerLayout_ = new QGridLayout;
    headerColumn_->addLayout(headerLayout_);
    headerLayout_->setContentsMargins(10, 10, 10, 0);
    headerLayout_->setHorizontalSpacing(10);
    headerLayout_->setVerticalSpacing(5);
    // Column 1, holding the title and the facts, takes the spare width; the picture's column keeps
    // its size.
    headerLayout_->setColumnStretch(1, 1);

    imageView_ = new QPushButton(header);
    imageView_->setAccessibleName("播放");
    imageView_->setFixedSize(kImageSize);
    imageView_->setIconSize(kImageSize);
    imageView_->setFlat(true);
    imageView_->setStyleSheet(
        "QPushButton { border: none; background: #000; }"
        "QPushButton:focus { border: 2px solid #ffd24a; }");
    // No index: the picture plays the video itself, and model_.play decides what that means.
    connect(imageView_, &QPushButton::clicked, this, [this] { playClicked(std::nullopt); });
    titleLabel_ = whiteLabel(header, 15);
    titleLabel_->setAccessibleDescription("video title");
    titleLabel_->setWordWrap(true);
    titleLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont bold = titleLabel_->font();
    bold.setBold(true);
    titleLabel_->setFont(bold);

    infoArea_ = new QWidget(header);
    QVBoxLayout* info = column(infoArea_, 0, 5);
    info->setContentsMargins(10, 5, 10, 5);
    infoView_ = new QWidget(infoArea_);
    factsLayout_ = new QFormLayout(infoView_);
    factsLayout_->setContentsMargins(0, 0, 0, 0);
    factsLayout_->setHorizontalSpacing(0);
    factsLayout_->setVerticalSpacing(2);
    factsLayout_->setRowWrapPolicy(QFormLayout::DontWrapRows);
    factsLayout_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    factsLayout_->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);
    info->addWidget(infoView_);
    labelSource_ = new QLabel(infoArea_);
    labelSource_->setAccessibleDescription("source");
    styleLabel(labelSource_, 11, QColor(0xa0, 0xa0, 0xa0));
    labelSource_->setWordWrap(true);
    info->addWidget(labelSource_);
    labelDesc_ = new FoldingLabel(kFoldedDescriptionLines, infoArea_);
    styleLabel(labelDesc_, 12, Qt::white);
    labelDesc_->setAccessibleDescription("description");
    // Each time the label is resized, the fold button is checked again, since a change of width
    // can add or remove lines to fold.
    labelDesc_->widthChanged = [this] { showFoldButton(); };
    info->addWidget(labelDesc_);
    // Starts unfolded, so the button offers to fold. showFacts resets it the same way for each new
    // detail.
    moreButton_ = new QPushButton("收起", infoArea_);
    moreButton_->setAccessibleName("收起简介");
    moreButton_->setStyleSheet(
        "QPushButton { color: #8fc1ff; background: transparent; border: none; font-size: 12px;"
        " padding: 2px 6px; }");
    connect(moreButton_, &QPushButton::clicked, this, [this] { moreClicked(); });
    info->addWidget(moreButton_, 0, Qt::AlignRight);
    // Hidden until a detail arrives or fails to.
    infoArea_->hide();
    arrangeHeader();
    return header;
}

// Each part is removed first and then added again in the grid or under it, so this can run again
// every time the width crosses kWideWidth.
void VideoInfoViewController::arrangeHeader() {
    for (QWidget* part :
         {static_cast<QWidget*>(imageView_), static_cast<QWidget*>(titleLabel_), infoArea_}) {
        headerLayout_->removeWidget(part);
    }
    // The picture doubles on a wide window. The icon size follows it, so the picture fills the
    // button.
    const QSize picture = wide_ ? kWideImageSize : kImageSize;
    imageView_->setFixedSize(picture);
    imageView_->setIconSize(picture);
    headerLayout_->setRowStretch(1, wide_ ? 1 : 0);
    headerColumn_->removeWidget(infoArea_);
    // A word-wrapped part spanning columns would lose its height for its width in the
    // grid, so on a narrow window the facts go under the grid rather than across it.
    if (wide_) {
        // Wide: the picture spans both rows on the left, with the title and then the facts beside
        // it. Row 1 stretches, so the facts take the height that the picture leaves.
        headerLayout_->addWidget(imageView_, 0, 0, 2, 1, Qt::AlignTop);
        headerLayout_->addWidget(titleLabel_, 0, 1);
        headerLayout_->addWidget(infoArea_, 1, 1, Qt::AlignTop);
        infoArea_->layout()->setContentsMargins(0, 5, 0, 5);
    } else {
        headerLayout_->addWidget(imageView_, 0, 0);
        headerLayout_->addWidget(titleLabel_, 0, 1);
        // Narrow: only the picture and the title share the grid. The facts go into the header's
        // column below it, with 20-point side margins.
        headerColumn_->addWidget(infoArea_);
        infoArea_->layout()->setContentsMargins(20, 5, 20, 5);
    }
}

QWidget* VideoInfoViewController::buildEpisodes() {
    playView_ = new QWidget;
    QVBoxLayout* layout = column(playView_, 0, 5);
    layout->setContentsMargins(0, 5, 0, 5);
    playContainView_ = new QWidget(playView_);
    rangeTabsLayout_ = new QHBoxLayout(playContainView_);
    rangeTabsLayout_->setContentsMargins(10, 0, 10, 0);
    rangeTabsLayout_->setSpacing(0);
    // Range tabs are inserted before this stretch, keeping them at the left.
    rangeTabsLayout_->addStretch(1);
    rangeTabGroup_ = new QButtonGroup(playContainView_);
    // The id is the tab's index, as assigned in showEpisodes.
    connect(rangeTabGroup_, &QButtonGroup::idClicked, this,
            [this](int tab) { morePlayClicked(tab); });
    layout->addWidget(playContainView_);
    playListView_ = new QWidget(playView_);
    episodeLayout_ = new QGridLayout(playListView_);
    episodeLayout_->setContentsMargins(10, 0, 10, 0);
    episodeLayout_->setSpacing(0);
    episodeLayout_->setVerticalSpacing(5);
    // The buttons keep the phone's size and stand at the left; the room beyond stays empty.
    episodeLayout_->setColumnStretch(kEpisodeColumns, 1);
    episodeGroup_ = new QButtonGroup(playListView_);
    connect(episodeGroup_, &QButtonGroup::idClicked, this,
            [this](int index) { playClicked(index); });
    layout->addWidget(playListView_);
    playView_->hide();
    return playView_;
}

QWidget* VideoInfoViewController::buildComments() {
    commentsView_ = new QWidget;
    QVBoxLayout* layout = column(commentsView_, 0, 0);
    commentNumLable_ = whiteLabel(commentsView_, 13);
    commentNumLable_->setAccessibleDescription("comment count");
    commentNumLable_->setMinimumHeight(28);
    commentNumLable_->setContentsMargins(10, 0, 10, 0);
    commentNumLable_->hide();
    layout->addWidget(commentNumLable_);
    // A free layout between the count label and the footer. commentRows and removeCommentRows look
    // only at this layout.
    commentRowsLayout_ = column(nullptr, 0, 0);
    layout->addLayout(commentRowsLayout_);
    footer_ = new ListHeaderView(commentsView_);
    footer_->setFixedHeight(ListHeaderView::kHeight);
    layout->addWidget(footer_);
    // setFooter also hides the footer until a comment count arrives.
    scrollArea_->setFooter(footer_);
    return commentsView_;
}

void VideoInfoViewController::buildBars() {
    tabRow_ = new QWidget(this);
    tabRow_->setAttribute(Qt::WA_StyledBackground);
    tabRow_->setObjectName("tabRow");
    tabRow_->setFixedHeight(kTabRowHeight);
    tabRow_->setStyleSheet(
        "QWidget#tabRow { background: #2b2d31; border-top: 1px solid #3c3f45; }"
        "QPushButton { color: white; background: transparent; border: none; font-size: 14px; }"
        "QPushButton[chosen=\"true\"] { background: #2f7be0; border-radius: 4px; }"
        "QPushButton:disabled { color: #707070; }" +
        QString(kFocusFrame));
    auto* tabs = new QHBoxLayout(tabRow_);
    tabs->setContentsMargins(10, 5, 10, 5);
    tabs->setSpacing(6);
    tabGroup_ = new QButtonGroup(tabRow_);
    const char* const tabTitles[] = {"下载", "评论", "分享"};
    for (int tag = 0; tag < 3; ++tag) {
        auto* tab = new ChoiceButton(tabTitles[tag], tabRow_);
        tab->setObjectName(QString("tab%1").arg(tag));
        tab->setAccessibleName(tabTitles[tag]);
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The group id is the tag that infoTabButtonClicked switches on.
        tabGroup_->addButton(tab, tag);
        tabs->addWidget(tab);
    }
    connect(tabGroup_, &QButtonGroup::idClicked, this,
            [this](int tag) { infoTabButtonClicked(tag); });

    commentInputView_ = new QWidget(this);
    commentInputView_->setObjectName("inputBar");
    commentInputView_->setAttribute(Qt::WA_StyledBackground);
    commentInputView_->setFixedHeight(kInputBarHeight);
    commentInputView_->setStyleSheet(
        "QWidget#inputBar { background: #e9eaed; border-top: 1px solid #c8c8c8; }"
        "QLineEdit { font-size: 14px; padding: 4px; }"
        "QPushButton { font-size: 14px; min-width: 54px; }");
    auto* bar = new QHBoxLayout(commentInputView_);
    bar->setContentsMargins(8, 7, 8, 7);
    bar->setSpacing(8);
    commentInputTextField_ = new QLineEdit(commentInputView_);
    commentInputTextField_->setAccessibleName("评论内容");
    // Enter and Escape in the field are handled by eventFilter.
    commentInputTextField_->installEventFilter(this);
    bar->addWidget(commentInputTextField_, 1);
    commentButton_ = new QPushButton("评论", commentInputView_);
    connect(commentButton_, &QPushButton::clicked, this,
            [this] { commentAndReplyButtonClicked(); });
    bar->addWidget(commentButton_);
    // Shown only by openInputBar.
    commentInputView_->hide();
}

void VideoInfoViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The header is rearranged only when the width crosses kWideWidth. A resize that stays on one
    // side of it changes nothing.
    const bool wide = width() >= kWideWidth;
    if (wide != wide_) {
        wide_ = wide;
        arrangeHeader();
    }
    moveWaitingView(this, rect().center());
}

void VideoInfoViewController::keyPressEvent(QKeyEvent* event) {
    // Enter presses the button with the focus, as space does.
    auto* button = qobject_cast<QAbstractButton*>(focusWidget());
    // Applies only to a button inside this screen. Any other key, or Enter with no focused button,
    // goes to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && button != nullptr &&
        isAncestorOf(button)) {
        button->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VideoInfoViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The log-in this screen asked for is done: only the screen in sight takes up what the
    // user started.
    logInWatch_ = services_.watchAccount([this](const AccountEvent& happened) {
        if (std::holds_alternative<LoggedIn>(happened)) {
            showShareAlertView();
        }
    });
}

void VideoInfoViewController::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Releases the watch set in showEvent.
    logInWatch_.reset();
}

bool VideoInfoViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == page_ && event->type() == QEvent::Resize) {
        // On a wide window the page and the comments keep to the middle at a width that
        // reads well; the room beside them stays empty.
        const int width = page_->width();
        // For example, a page 1200 wide gets side margins of (1200 − 960) / 2 = 120, and its
        // comments get (1200 − 600) / 2 = 300. At 800 wide the page margin would be negative and
        // is clamped to 0, while the comments get 100.
        const int pageSide = std::max(0, (width - kPageMaxWidth) / 2);
        topLayout_->setContentsMargins(pageSide, 0, pageSide, 0);
        const int commentSide = std::max(0, (width - kCommentsMaxWidth) / 2);
        commentsView_->layout()->setContentsMargins(commentSide, 0, commentSide, 0);
    }
    if (watched == commentInputTextField_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commentAndReplyButtonClicked();
            // Returning true keeps the line edit from also handling the key.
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
    // The same title shows in the header label and as the window title. The phone window is told,
    // so it can update what it shows for this screen.
    setPlainText(titleLabel_, title);
    if (services_.window != nullptr) {
        services_.window->screenTitleChanged(this);
    }
}

ChoiceButton* VideoInfoViewController::tabButton(int tag) const {
    // Returns null if the tag has no button. All three tabs are made as ChoiceButton.
    return dynamic_cast<ChoiceButton*>(tabGroup_->button(tag));
}

QLabel& VideoInfoViewController::descriptionLabel() const {
    return *labelDesc_;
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

// Direct children in child order, which is the order showRelativeVideos made them in. relatedReady
// uses this order to find the view for an index.
std::vector<RelativeVideoView*> VideoInfoViewController::relatedViews() const {
    std::vector<RelativeVideoView*> views;
    for (QObject* child : relatedView_->children()) {
        if (auto* view = dynamic_cast<RelativeVideoView*>(child)) {
            views.push_back(view);
        }
    }
    return views;
}

// Read from the layout, in the order the rows were added.
std::vector<CommentCellView*> VideoInfoViewController::commentRows() const {
    std::vector<CommentCellView*> rows;
    for (int i = 0; i < commentRowsLayout_->count(); ++i) {
        if (auto* row = dynamic_cast<CommentCellView*>(commentRowsLayout_->itemAt(i)->widget())) {
            rows.push_back(row);
        }
    }
    return rows;
}

void VideoInfoViewController::clearContent() {
    // QFormLayout::removeRow also deletes the row's label and value widgets.
    while (factsLayout_->rowCount() > 0) {
        factsLayout_->removeRow(0);
    }
    deleteButtons(episodeGroup_);
    deleteButtons(rangeTabGroup_);
    // The old related views and segment buttons are deleted, so the lookups by children find only
    // the ones for the next detail.
    for (RelativeVideoView* view : relatedViews()) {
        delete view;
    }
    for (QPushButton* segment : segmentButtons()) {
        delete segment;
    }
    playView_->hide();
    artsVideos_->hide();
    relatedView_->hide();
    commentNumLable_->hide();
    infoArea_->hide();
    removeCommentRows();
    // The comment count, arriving later, decides whether the footer comes back.
    scrollArea_->setFooterShown(false);
}

void VideoInfoViewController::watchModel() {
    model_.loadStarted = [this] { loadStarted(); };
    model_.detailShown = [this](const VideoDetail& detail) { showVideoInfo(detail); };
    model_.detailFailed = [this](const std::string&) { detailFailed(); };
    model_.relatedListed = [this](const std::vector<Video>& videos) { showRelativeVideos(videos); };
    // Views with an index past the current list are ignored.
    model_.relatedReady = [this](size_t index, const Video& related) {
        const std::vector<RelativeVideoView*> views = relatedViews();
        if (index < views.size()) {
            views[index]->showPicture(related.thumbnailUrl);
        }
    };
    model_.commentCountShown = [this](int count) { showCommentNum(count); };
    model_.commentsCleared = [this] { removeCommentRows(); };
    model_.commentsAdded = [this](const std::vector<Comment>& page, bool newest) {
        showCommentView(page, newest);
    };
    // A page has come, so the footer is ready for another pull.
    model_.commentPageEnded = [this] { scrollArea_->footerAtRest(); };
    // There are no more pages, so the footer goes away.
    model_.commentsEnded = [this] { scrollArea_->setFooterShown(false); };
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
    // The model decides whether this video takes comments. The tab is disabled otherwise.
    tabButton(kCommentTab)->setEnabled(model_.commentsAllowed());
    imageView_->setIcon(QIcon(":/images/video_placeholder"));
    setTitle(text(model_.video().title));
    // Stops any kinetic scroll still under way, which would otherwise keep moving the page after
    // the jump to the top.
    QScroller::scroller(scrollArea_->viewport())->stop();
    scrollArea_->verticalScrollBar()->setValue(0);
    // Without a detail address nothing comes; the indicator keeps turning and the back
    // button still leads away.
    showWaitingView(this, true);
}

void VideoInfoViewController::postEnded(VideoDetailModel::BarMode mode, bool sent) {
    const bool reply = mode == VideoDetailModel::BarMode::kReply;
    // Four toasts, one for each pair of comment or reply and sent or not sent.
    showToast(this, sent ? (reply ? "回复成功" : "发送成功") : (reply ? "回复失败" : "发送失败"));
}

void VideoInfoViewController::detailFailed() {
    // The empty info area shows, then the screen pops a second later, but only if it is still on
    // top.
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
    // The video's own title comes first. If both titles are empty, the title set by loadStarted
    // stays.
    if (!video.title.empty() || !detail.title.empty()) {
        setTitle(text(video.title.empty() ? detail.title : video.title));
    }
    if (!detail.thumbnailUrl.empty()) {
        // Loaded at the wide size, the icon is as sharp at the phone's.
        services_.images.load(
            text(detail.thumbnailUrl), kWideImageSize, imageView_, [this](const QImage& image) {
                imageView_->setIcon(QIcon(QPixmap::fromImage(image).scaled(
                    kWideImageSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
            });
    }
    showFacts(detail);
    // Series-like programmes get episodes, arts programmes get segments, and movies and
    // non-programmes get neither.
    if (video.isProgram() && video.channelType != channel_type::kMovie &&
        video.channelType != channel_type::kArts) {
        showEpisodes(detail);
    }
    if (video.channelType == channel_type::kArts) {
        showSegments(detail);
    }
    // The episode and segment buttons are new, so the Tab order is rebuilt.
    orderFocus();
    showWaitingView(this, false);
}

void VideoInfoViewController::showFacts(const VideoDetail& detail) {
    struct Fact {
        const char* label;
        std::string value;
        // True for free text that can run long. Numbers and durations stay on one line.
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
    // A fact appears only when it has a value: a non-empty text, or a positive number for year,
    // plays and comments.
    if (detail.commentCount >= 1) {
        facts.push_back({"评论：", std::to_string(detail.commentCount), false});
    }
    for (const Fact& fact : facts) {
        QLabel* label = whiteLabel(infoView_, 12);
        label->setText(fact.label);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QLabel* value = whiteLabel(infoView_, 12);
        value->setAccessibleDescription(QString("fact ") + fact.label);
        setPlainText(value, text(fact.value));
        value->setWordWrap(fact.wraps);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        factsLayout_->addRow(label, value);
    }
    // With no facts, the empty form takes no room.
    infoView_->setVisible(!facts.empty());

    const std::optional<std::string> published = detail.getPubTimeString();
    // The source line is hidden only when the publication time and the author are both empty.
    // Otherwise it shows both, three spaces apart.
    if (published.value_or("").empty() && detail.author.empty()) {
        labelSource_->hide();
    } else {
        setPlainText(labelSource_, text(published.value_or("")) + "   " + text(detail.author));
        labelSource_->show();
    }

    setPlainText(labelDesc_, text(detail.getDescription()));
    labelDesc_->setFolded(false);
    moreButton_->setText("收起");
    moreButton_->setAccessibleName("收起简介");
    showFoldButton();
}

void VideoInfoViewController::showFoldButton() {
    // Only a description longer than its folded form has something to fold.
    moreButton_->setVisible(labelDesc_->foldsAt(labelDesc_->width()));
}

void VideoInfoViewController::moreClicked() {
    // Toggles the fold state. The button then names the next action: "展开" while folded and "收起"
    // while open.
    const bool folded = !labelDesc_->isFolded();
    labelDesc_->setFolded(folded);
    moreButton_->setText(folded ? "展开" : "收起");
    moreButton_->setAccessibleName(folded ? "展开简介" : "收起简介");
}

void VideoInfoViewController::showEpisodes(const VideoDetail& detail) {
    const int count = static_cast<int>(detail.childVideos.size());
    // The section shows even when there are no children; it is left empty.
    playView_->show();
    if (count == 0) {
        return;
    }
    const std::vector<std::string> titles = episodeRangeTitles(count);
    for (size_t tab = 0; tab < titles.size(); ++tab) {
        auto* button = new ChoiceButton(text(titles[tab]), playContainView_);
        button->setProperty("role", kRangeTabRole);
        button->setAccessibleName(text(titles[tab]));
        button->setStyleSheet(
            "QPushButton { color: white; background: transparent; border: none;"
            " font-size: 12px; }"
            "QPushButton[chosen=\"true\"] { background: #3a78c9; border-radius: 3px; }" +
            QString(kFocusFrame));
        button->setFixedSize(kRangeTabWidth, kRangeTabHeight);
        rangeTabGroup_->addButton(button, static_cast<int>(tab));
        // Inserted at its own index, ahead of the trailing stretch, so the tabs keep their order.
        rangeTabsLayout_->insertWidget(static_cast<int>(tab), button);
    }
    for (int i = 0; i < count; ++i) {
        auto* button = new QPushButton(text(episodeTitle(i + 1)), playListView_);
        button->setProperty("role", kEpisodeRole);
        button->setAccessibleName("播放" + text(episodeTitle(i + 1)));
        button->setStyleSheet(
            "QPushButton { color: white; font-size: 14px; margin: 2px; border-radius: 4px;"
            " border: 1px solid #5a5e66; background: #3a3d43; }"
            "QPushButton:pressed { background: #2f7be0; }"
            "QPushButton:focus { border: 2px solid #ffd24a; }");
        button->setFixedSize(kEpisodeWidth, kEpisodeHeight);
        // Buttons start hidden and outside the grid. morePlayClicked places and shows only those
        // in the chosen range.
        button->hide();
        episodeGroup_->addButton(button, i);
    }
    // The first range shows at the start.
    morePlayClicked(0);
}

void VideoInfoViewController::morePlayClicked(int tab) {
    choose(*rangeTabGroup_, tab);
    const std::vector<QPushButton*> buttons = episodeButtons();
    // The model gives the chosen range's first index and its count. The indexing below relies on
    // the range lying within the episode buttons.
    const EpisodeRange range = model_.chooseRangeTab(tab);
    // takeAt only removes layout items. The buttons stay, and are hidden next.
    while (QLayoutItem* item = episodeLayout_->takeAt(0)) {
        delete item;
    }
    for (QPushButton* button : buttons) {
        button->hide();
    }
    for (int i = 0; i < range.count; ++i) {
        QPushButton* button = buttons[static_cast<size_t>(range.first) + static_cast<size_t>(i)];
        // Placed by position within the range. With range.first 40 and a count of 12, button 45
        // has i = 5 and goes to row 1, column 0.
        episodeLayout_->addWidget(button, i / kEpisodeColumns, i % kEpisodeColumns);
        button->show();
    }
    orderFocus();
}

void VideoInfoViewController::showSegments(const VideoDetail& detail) {
    const auto& children = detail.childVideos;
    for (size_t i = 0; i < children.size(); ++i) {
        const QString title =
            shownText(text(children[i].title.empty() ? model_.video().title : children[i].title));
        auto* button = new QPushButton(title, artsVideos_);
        button->setProperty("role", kSegmentRole);
        button->setAccessibleName("播放" + title);
        button->setToolTip(plainToolTip(title));
        button->setStyleSheet(
            "QPushButton { color: white; background: transparent; border: none;"
            " font-size: 12px; text-align: left; }"
            "QPushButton:pressed { color: #8fc1ff; }" +
            QString(kFocusFrame));
        // A title longer than the line is cut at the edge rather than widening the page.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setFixedHeight(kSegmentHeight);
        segmentsLayout_->addWidget(button);
        const int index = static_cast<int>(i);
        // The index is the segment's position in childVideos, which is handed to model_.play.
        connect(button, &QPushButton::clicked, this, [this, index] { playClicked(index); });
    }
    artsVideos_->show();
}

void VideoInfoViewController::showRelativeVideos(const std::vector<Video>& videos) {
    if (videos.empty()) {
        relatedView_->hide();
        return;
    }
    relatedView_->show();
    for (size_t i = 0; i < videos.size(); ++i) {
        // Each view stays hidden until relatedReady names its picture.
        auto* view = new RelativeVideoView(services_, relatedView_);
        relatedLayout_->insertWidget(static_cast<int>(i), view);
        // The chosen programme replaces this one here, from the top.
        view->chosen = [this](const Video& chosen) { showVideo(chosen); };
        view->showVideo(videos[i]);
    }
    orderFocus();
}

void VideoInfoViewController::setNextCommentPage() {
    // When the model starts no request, the footer goes back to rest at once. Otherwise
    // commentsAdded or commentPageEnded puts it back later.
    if (!model_.showMoreComments()) {
        scrollArea_->footerAtRest();
    }
}

void VideoInfoViewController::showCommentNum(int count) {
    commentNumLable_->show();
    if (count != 0) {
        commentNumLable_->setText(QString("评论：%1条").arg(count));
        scrollArea_->setFooterShown(true);
    } else {
        commentNumLable_->setText("没有评论");
        // With no comments, any rows from an earlier count are removed and the footer goes away.
        removeCommentRows();
        scrollArea_->setFooterShown(false);
    }
}

void VideoInfoViewController::showCommentView(const std::vector<Comment>& comments, bool newest) {
    // A single "now" for the whole page, so all rows measure their times against the same moment.
    const std::time_t now = std::time(nullptr);
    // Rows alternate dark and lighter from the first of each page.
    bool dark = true;
    for (const Comment& comment : comments) {
        auto* row = new CommentCellView(services_, commentsView_);
        row->setFixedHeight(CommentCellView::kRowHeight);
        row->showComment(comment, dark, now);
        // A reply from a row goes through the same model step as the comment tab.
        row->setReplyHandler([this](const Comment& replied) { showReplyDialog(replied); });
        commentRowsLayout_->addWidget(row);
        dark = !dark;
    }
    scrollArea_->footerAtRest();
    orderFocus();
    if (newest) {
        // The user's own comment is the first row: it comes into sight under the count,
        // once the page has its new height.
        QTimer::singleShot(0, this, [this] {
            scrollArea_->verticalScrollBar()->setValue(
                commentNumLable_->mapTo(page_, QPoint()).y());
        });
    }
}

void VideoInfoViewController::removeCommentRows() {
    for (CommentCellView* row : commentRows()) {
        commentRowsLayout_->removeWidget(row);
        delete row;
    }
}

void VideoInfoViewController::orderFocus() {
    // Tab walks the controls as the page is read, whatever order they were made in.
    std::vector<QWidget*> order = {imageView_, moreButton_};
    for (ChoiceButton* tab : rangeTabs()) {
        order.push_back(tab);
    }
    for (QPushButton* episode : episodeButtons()) {
        order.push_back(episode);
    }
    for (QPushButton* segment : segmentButtons()) {
        order.push_back(segment);
    }
    for (RelativeVideoView* related : relatedViews()) {
        order.push_back(related);
    }
    // Only rows that have a reply button join the chain.
    for (CommentCellView* row : commentRows()) {
        if (row->replyButton() != nullptr) {
            order.push_back(row->replyButton());
        }
    }
    order.push_back(commentInputTextField_);
    order.push_back(commentButton_);
    for (int tag = 0; tag < 3; ++tag) {
        order.push_back(tabButton(tag));
    }
    // Links each control to the next. For a, b, c this sets a→b, then b→c.
    for (size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

void VideoInfoViewController::playClicked(std::optional<int> index) {
    const VideoDetailModel::Play chosen = model_.play(index);
    // When the model gives a play list, it is set with the chosen position before playback starts.
    if (chosen.playList) {
        services_.playList.setVideoList({chosen.playList->begin(), chosen.playList->end()},
                                        chosen.at);
    }
    // The player is reached only through this callback, and nothing plays if it is unset.
    if (services_.play) {
        services_.play(chosen.video);
    }
}

void VideoInfoViewController::infoTabButtonClicked(int tag) {
    // The tab is marked as chosen before its action runs.
    choose(*tabGroup_, tag);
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
    // The current detail is passed as an optional. Without it, the download screen offers only the
    // single part for the video itself.
    auto* downloads = new DownloadViewController(services_, model_.video(), model_.detail());
    services_.window->pushScreen(downloads, downloads->windowTitle());
}

void VideoInfoViewController::commentButtonClicked() {
    if (services_.account != nullptr) {
        // The model decides from the log-in state whether to ask for a log-in or to open the bar.
        take(model_.commentChosen(services_.account->vexaplumo().isLoggedIn()));
    }
}

void VideoInfoViewController::shareButtonClicked() {
    if (services_.account != nullptr && services_.window != nullptr) {
        // The window is needed too, because sharing may push the composer.
        take(model_.shareChosen(services_.account->vexaplumo().isAuthValid()));
    }
}

void VideoInfoViewController::showReplyDialog(const Comment& comment) {
    if (services_.account != nullptr) {
        take(model_.replyChosen(comment, services_.account->vexaplumo().isLoggedIn()));
    }
}

void VideoInfoViewController::showShareAlertView() {
    // After a log-in, the model decides which step the user's earlier action leads to.
    take(model_.logInDone());
}

void VideoInfoViewController::take(VideoDetailModel::Step step) {
    switch (step) {
        case VideoDetailModel::Step::kLogIn:
            // Every caller has checked services_.account before asking the model for a step,
            // except the log-in follow-up.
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
        // A sent post is reported later, through postEnded.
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
    // Any mode other than kReplyMode opens the bar for a new comment.
    model_.openBar(mode == kReplyMode ? VideoDetailModel::BarMode::kReply
                                      : VideoDetailModel::BarMode::kComment,
                   comment);
    openInputBar();
}

void VideoInfoViewController::openInputBar() {
    const bool reply = model_.barMode() == VideoDetailModel::BarMode::kReply;
    commentButton_->setText(reply ? "回复" : "评论");
    commentButton_->setAccessibleName(reply ? "发送回复" : "发送评论");
    // Shows the text the model holds for the bar. The focus and the cursor then go to the end of
    // it.
    commentInputTextField_->setText(text(model_.barText()));
    commentInputView_->show();
    commentInputTextField_->setFocus();
    commentInputTextField_->end(false);
}

void VideoInfoViewController::closeDoneExit() {
    commentInputTextField_->clearFocus();
    // Hiding the bar keeps its text, which commentAndReplyButtonClicked reads after calling this.
    commentInputView_->hide();
}

void VideoInfoViewController::commentAndReplyButtonClicked() {
    closeDoneExit();
    if (services_.account != nullptr) {
        // The model takes the text and the access token, and answers with the next step, such as
        // kEmpty for a blank text.
        take(model_.post(commentInputTextField_->text().toStdString(),
                         services_.account->vexaplumo().accessToken()));
    }
}

}  // namespace vexa
