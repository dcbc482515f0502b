// A video's detail as a user meets it against the stand-in portal, whose microblog stand-in
// serves the log-in: a series' facts, range tabs and episodes; what a film and a variety show
// show instead; a clip's comments, paged, posted and replied to after a log-in through the
// browser; the downloads screen; and the share composer.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>

#include "app/share_text.h"
#include "downloads/downloading.h"
#include "social/microblog_config.h"
#include "tests/ui/browse_fixture.h"
#include "tests/ui/test_browser.h"
#include "ui/account/browser_log_in_sheet.h"
#include "ui/detail/download_view_controller.h"
#include "ui/detail/folding_label.h"
#include "ui/detail/paged_scroll_area.h"
#include "ui/detail/relative_video_view.h"
#include "ui/detail/video_info_view_controller.h"
#include "ui/lists/comment_cell_view.h"
#include "ui/lists/list_header_view.h"
#include "ui/share/plumo_controller.h"
#include "ui/widgets/choice_button.h"

namespace vexa {
namespace {

using test::screenshot;

// Finds the value label whose accessible description is "fact " followed by the caption, e.g.
// "fact 导演：". It returns an empty string when no such label exists, so to the callers a missing
// fact looks the same as an empty one.
QString factText(QWidget& facts, const QString& label) {
    for (QLabel* value : facts.findChildren<QLabel*>()) {
        if (value->accessibleDescription() == "fact " + label) {
            return value->text();
        }
    }
    return {};
}

// Collects the texts of the buttons visible relative to the screen, in the vector's order.
// isVisibleTo ignores whether a button is scrolled out of view, so this reports which episodes the
// chosen range shows, not what fits the viewport.
QStringList shownTexts(const std::vector<QPushButton*>& buttons, const QWidget& screen) {
    QStringList texts;
    for (QPushButton* button : buttons) {
        if (button->isVisibleTo(&screen)) {
            texts << button->text();
        }
    }
    return texts;
}

// Looks at every message box under the window and matches either its main or its informative text.
// Null means no visible box carries the text, which the comment test uses to show that no alert
// appeared.
QMessageBox* alertWithText(QWidget& window, const QString& text) {
    for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
        if (box->isVisible() && (box->text() == text || box->informativeText() == text)) {
            return box;
        }
    }
    return nullptr;
}

// How many rows the shown buttons stand in, once the layouts have placed them.
int shownRows(const std::vector<QPushButton*>& buttons, QWidget& list) {
    // Activating the layout first places the buttons, so their y values are current. Buttons in
    // one row share a y, so the set's size is the row count: ten episodes at five a row give two
    // distinct tops, and four give one.
    list.layout()->activate();
    std::set<int> tops;
    for (QPushButton* button : buttons) {
        if (button->isVisibleTo(&list)) {
            tops.insert(button->y());
        }
    }
    return static_cast<int>(tops.size());
}

// Lets the layouts place what was added and the scroll area take the page's new height.
void LaidOut() {
    // Each round delivers pending layout requests and then the rest of the queue. Layouts handled
    // in one round can post new requests, such as the scroll area's after the page grows, and a
    // later round picks those up.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// A mouse drag as a hand makes it: through the window, as the mouse's events come, and the
// button goes up only once the page has followed it, which the scroller does on its own
// frame timer.
void scrollerDrag(QWidget& widget, QPoint from, QPoint by, const std::function<bool()>& followed) {
    // The predicate is handed on unchanged, so the caller decides what counts as the page having
    // followed: the comment test uses the footer's loading state, the drag test a scroll offset.
    fingerDrag(widget, from, by, true, followed);
}

// The scroll bar's value is the page's offset in pixels, 0 at the top; tests read it to see
// whether a drag moved the page and whether a new programme starts from the top.
int scrolledTo(VideoInfoViewController& detail) {
    return detail.scrollArea().verticalScrollBar()->value();
}

// The same lookup as factText, but by the fixed description "comment text"; it returns an empty
// string when the row has no such label.
QString commentText(CommentCellView* row) {
    for (QLabel* label : row->findChildren<QLabel*>()) {
        if (label->accessibleDescription() == "comment text") {
            return label->text();
        }
    }
    return {};
}

// app_, portal_ and folder_ are inherited from Browse. This fixture adds a test browser that plays
// the user's part in each log-in.
class Detail : public Browse {
protected:
    // Loads the microblog settings from config.json in the fixture's folder and routes every page
    // the app opens through browser_. Each log-in URL therefore lands in browser_.opened, where
    // LogInThroughTheBrowser picks it up.
    void Configure(AppOptions& options) override {
        options.microblog = loadMicroblogConfig(folder_.path() + "/config.json");
        options.openBrowser = browser_.opener();
    }

    // The detail's 下载 tab, once its buttons are in; null (with a failure) when not.
    DownloadViewController* OpenDownloads(VideoInfoViewController& detail, size_t parts) {
        // Pressing the tab pushes the downloads screen, but its buttons arrive later, so the
        // helper waits up to 5 s for exactly parts buttons.
        QTest::mouseClick(detail.tabButton(VideoInfoViewController::kDownloadTab), Qt::LeftButton);
        auto* downloads = dynamic_cast<DownloadViewController*>(app_->window().topScreen());
        EXPECT_NE(downloads, nullptr);
        // On a missing screen or a wrong count it records a non-fatal failure and returns null, so
        // callers must ASSERT_NE before using the result.
        if (downloads == nullptr ||
            !QTest::qWaitFor([&] { return downloads->buttons().size() == parts; }, 5000)) {
            ADD_FAILURE() << "no downloads screen with " << parts << " parts";
            return nullptr;
        }
        return downloads;
    }

    // The channel's list, then the info button of the row with this title.
    VideoInfoViewController& OpenDetail(int channelType, const std::string& title) {
        // The row index is the title's position among the list's titles, which relies on
        // videoTitles and videoRows giving rows in the same order.
        VideoRowList& list = OpenChannel(channelType).listView();
        const std::vector<std::string> titles = videoTitles(list);
        const auto found = std::find(titles.begin(), titles.end(), title);
        EXPECT_NE(found, titles.end()) << title;
        if (found != titles.end()) {
            tapRow(list, videoRows(list)[static_cast<size_t>(found - titles.begin())],
                   RowButton::kInfo);
        }
        // The detail screen is pushed at once, but its video info comes from the portal. Hence two
        // waits: 2 s for the screen, then 20 s for videoInfo to be filled.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return dynamic_cast<VideoInfoViewController*>(app_->window().topScreen()); },
            2000));
        auto* detail = dynamic_cast<VideoInfoViewController*>(app_->window().topScreen());
        EXPECT_NE(detail, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return detail && detail->videoInfo(); }, 20000));
        return *detail;
    }

    // Waits for the app to open the log-in page in the browser, looks at the sheet, and
    // allows the log-in there.
    void LogInThroughTheBrowser(const std::string& screenshotName = "") {
        // pagesSeen_ counts the log-in pages already answered, so this waits for a page opened
        // after the previous call. The share test logs in three times, and each call must see a
        // new page.
        ASSERT_TRUE(QTest::qWaitFor([&] { return browser_.opened.size() > pagesSeen_; }, 5000));
        pagesSeen_ = browser_.opened.size();
        QWidget* sheet = app_->logInSheet().sheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(app_->logInSheet().listening());
        if (!screenshotName.empty()) {
            screenshot(app_->window(), screenshotName);
        }
        EXPECT_EQ(test::TestBrowser::AllowOn(browser_.opened.back()), 200)
            << "the listener told the browser the log-in was received";
        // The sheet and listener checks come only after the credentials are valid, because the app
        // closes both once the log-in has gone through.
        ASSERT_TRUE(QTest::qWaitFor([&] { return app_->vexaplumo().isAuthValid(); }, 20000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return app_->logInSheet().sheet() == nullptr; }, 5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !app_->logInSheet().listening(); }, 5000))
            << "the listener closes once the log-in is done";
    }

    // A news clip whose thread runs to a second page.
    const portal::Clip& ClipWithTwoPages() {
        for (const portal::Clip& clip : portal_.catalogue().clips()) {
            // The test reads a clip's comment count as vid % 26, so this picks a news clip
            // (channel 0) with 21 to 25 comments. For example, vid 47 gives 21 comments: 20 on
            // page one and 1 on page two.
            if (clip.channel == 0 && clip.vid % 26 > 20) {
                return clip;
            }
        }
        ADD_FAILURE() << "no news clip with more than 20 comments";
        // After the failure, the first clip is returned only so that the caller still gets a valid
        // reference.
        return portal_.catalogue().clips().front();
    }

    test::TestBrowser browser_;
    // How many entries of browser_.opened have already been answered; it only grows.
    size_t pagesSeen_ = 0;
};

TEST_F(Detail, ASeriesShowsItsFactsRangeTabsAndEpisodes) {
    std::vector<Video> played;
    // Replacing the play service records each request instead of starting playback, so the test
    // can read which episode and title were asked for.
    app_->screenServices().play = [&](const Video& video) { played.push_back(video); };
    VideoInfoViewController& detail = OpenDetail(4, "甄嬛传");
    EXPECT_EQ(app_->window().navigationTitle(), "甄嬛传");
    EXPECT_EQ(factText(detail.infoView(), "导演："), "郑晓龙");
    EXPECT_EQ(factText(detail.infoView(), "主演："), "孙俪 陈建斌");
    EXPECT_EQ(factText(detail.infoView(), "年份："), "2011");
    EXPECT_FALSE(factText(detail.infoView(), "类型：").isEmpty());
    EXPECT_FALSE(detail.tabButton(VideoInfoViewController::kCommentTab)->isEnabled())
        << "a series has no comments of its own";

    // Twenty-four episodes are split into tens, so the tabs read 01-10, 11-20 and a shorter 21-24.
    std::vector<ChoiceButton*> tabs = detail.rangeTabs();
    QStringList tabTitles;
    for (ChoiceButton* tab : tabs) {
        tabTitles << tab->text();
    }
    EXPECT_EQ(tabTitles, (QStringList{"01-10集", "11-20集", "21-24集"}));
    ASSERT_EQ(detail.episodeButtons().size(), 24u);
    // At first only the first range is shown: ten of the 24 buttons, starting at 第01集.
    EXPECT_EQ(shownTexts(detail.episodeButtons(), detail).size(), 10);
    EXPECT_EQ(shownTexts(detail.episodeButtons(), detail).front(), "第01集");
    EXPECT_EQ(shownRows(detail.episodeButtons(), detail.episodeList()), 2) << "five a row";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<RelativeVideoView*> related = detail.relatedViews();
            return std::count_if(related.begin(), related.end(),
                                 [](RelativeVideoView* view) { return !view->isHidden(); }) == 3;
        },
        20000))
        << "four other series, three shown";
    // The short wait lets images and late layout settle before the screenshot; no assertion
    // depends on it.
    QTest::qWait(300);
    screenshot(app_->window(), "detail_series.png");

    // Choosing the third range hides the first twenty buttons and shows four, which fit in one row
    // of five.
    QTest::mouseClick(tabs[2], Qt::LeftButton);
    EXPECT_TRUE(tabs[2]->isChosen());
    EXPECT_FALSE(tabs[0]->isChosen());
    EXPECT_EQ(shownTexts(detail.episodeButtons(), detail),
              (QStringList{"第21集", "第22集", "第23集", "第24集"}));
    EXPECT_EQ(shownRows(detail.episodeButtons(), detail.episodeList()), 1);
    // Scrolls the episode area into view so that the screenshot shows the chosen range.
    detail.scrollArea().ensureWidgetVisible(&detail.playView());
    screenshot(app_->window(), "detail_series_range_3.png");

    // An episode plays, and the episodes become the play list.
    QPushButton* episode22 = detail.episodeButtons()[21];
    // Button index 21 is the 22nd episode. Its request carries childVideos[21]'s id, and the whole
    // 24-episode set becomes the play list.
    QTest::mouseClick(episode22, Qt::LeftButton);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played.back().title, "甄嬛传 第22集");
    EXPECT_EQ(played.back().videoId, detail.videoInfo()->childVideos[21].videoId);
    EXPECT_EQ(app_->playList().videoList().size(), 24u);
    // The picture's play asks for the first episode; its title reads 第1集, without the padding the
    // buttons show (第01集).
    detail.playClicked(std::nullopt);  // the picture plays the first episode
    EXPECT_EQ(played.back().title, "甄嬛传 第1集");

    // A related programme opens in the same screen, from the top.
    RelativeVideoView* related = detail.relatedViews().front();
    const std::string relatedTitle = related->getVideo().title;
    // The related programme replaces the content of the same screen rather than pushing a new one.
    // The top screen therefore stays &detail, and the test waits for the title to change.
    QTest::mouseClick(related, Qt::LeftButton);
    EXPECT_EQ(app_->window().topScreen(), &detail);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return detail.videoInfo() && detail.videoInfo()->title == relatedTitle; }, 20000));
    EXPECT_EQ(app_->window().navigationTitle().toStdString(), relatedTitle);
    EXPECT_EQ(detail.episodeButtons().size(), detail.videoInfo()->childVideos.size());
    // The new programme starts at offset 0, even though the previous one had been scrolled to the
    // episodes.
    EXPECT_EQ(scrolledTo(detail), 0);
}

TEST_F(Detail, AFilmAndAVarietyShowShowNoEpisodeGrid) {
    // Each case names a channel, a title in that channel's list, and how many segment buttons its
    // detail shows: none for the film, three for the variety show.
    const struct {
        int channel;
        const char* title;
        size_t segments;
    } cases[] = {{3, "让子弹飞", 0}, {5, "鲁豫有约", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        VideoInfoViewController& detail = OpenDetail(c.channel, c.title);
        // Neither kind has the episode grid or range tabs; the variety show lists its parts as
        // segment buttons instead.
        EXPECT_TRUE(detail.playView().isHidden());
        EXPECT_TRUE(detail.rangeTabs().empty());
        ASSERT_EQ(detail.segmentButtons().size(), c.segments);
        if (c.segments > 0) {
            // The second segment's text must equal the second child video's title, so the segments
            // follow childVideos order.
            EXPECT_EQ(detail.segmentButtons()[1]->text().toStdString(),
                      detail.videoInfo()->childVideos[1].title);
        }
        EXPECT_FALSE(detail.tabButton(VideoInfoViewController::kCommentTab)->isEnabled());
        QTest::qWait(300);
        screenshot(app_->window(),
                   std::string("detail_channel_") + std::to_string(c.channel) + ".png");
    }
}

TEST_F(Detail, AClipsCommentsPageAndAPostedCommentShowsOnTopAsTyped) {
    const portal::Clip& clip = ClipWithTwoPages();
    const int total = clip.vid % 26;
    VideoInfoViewController& detail = OpenDetail(0, clip.title);
    // The count and the first page are two requests, answered in either order.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return detail.commentRows().size() == 20 && !detail.commentNumLabel().text().isEmpty();
        },
        20000));
    // For example, 23 comments give "评论：23条".
    EXPECT_EQ(detail.commentNumLabel().text(), QString("评论：%1条").arg(total));
    EXPECT_TRUE(detail.relatedView().isHidden()) << "a clip has no related programmes";
    QTest::qWait(300);
    screenshot(app_->window(), "detail_clip.png");

    // Pulled up: the second page below the first.
    QScrollBar& bar = *detail.scrollArea().verticalScrollBar();
    // The page must be laid out to its full height before the scroll bar's maximum means the
    // bottom; scrolling there first brings the footer within reach of the drag.
    LaidOut();
    bar.setValue(bar.maximum());
    QWidget& page = *detail.scrollArea().viewport();
    // Dragging up by twice the header height plus 10 px pulls the footer past its trigger. The
    // button is released only once the footer reports kLoading.
    scrollerDrag(page, QPoint(page.width() / 2, page.height() - 20),
                 QPoint(0, -2 * ListHeaderView::kHeight - 10),
                 [&] { return detail.commentFooter().state() == ListHeaderView::kLoading; });
    // The second page is appended, so the row count reaches the full total and pageNum becomes 2.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return static_cast<int>(detail.commentRows().size()) == total; }, 20000));
    EXPECT_EQ(detail.pageNum(), 2);

    // Commenting while logged out starts the log-in; once it is done the input bar opens.
    QTest::mouseClick(detail.tabButton(VideoInfoViewController::kCommentTab), Qt::LeftButton);
    // While logged out the bar stays hidden; the press starts the log-in instead.
    EXPECT_TRUE(detail.commentInputView().isHidden());
    ASSERT_NO_FATAL_FAILURE(LogInThroughTheBrowser("log_in_sheet.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail.commentInputView().isVisible(); }, 5000));
    // After the log-in the bar opens in comment mode, with its button reading 评论 rather than 回复.
    EXPECT_EQ(detail.commentButton().text(), "评论");
    EXPECT_EQ(alertWithText(app_->window(), "登录成功！"), nullptr)
        << "the detail screen says nothing of a log-in it asked for";

    // Characters that a second encoding would turn into escapes.
    const QString typed = "好看！100% & a+b=c";
    // Chinese comes through an input method, which inserts whole characters.
    detail.commentInputTextField().insert(typed);
    screenshot(app_->window(), "detail_comment_bar.png");
    // Return sends the text and hides the bar at once, before the portal answers.
    QTest::keyClick(&detail.commentInputTextField(), Qt::Key_Return);
    EXPECT_TRUE(detail.commentInputView().isHidden());
    ASSERT_TRUE(QTest::qWaitFor([&] { return toastText(app_->window()) == "发送成功"; }, 20000));
    // After the post the thread is read again from its first page. The newest comment becomes row
    // 0, and the list drops back to 20 rows with pageNum 1, although page two had been loaded.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !detail.commentRows().empty() && commentText(detail.commentRows()[0]) == typed;
        },
        20000))
        << "the new comment shows on top";
    EXPECT_EQ(detail.pageNum(), 1);
    EXPECT_EQ(detail.commentRows().size(), 20u) << "the thread is read again from its first page";
    // The count comes from a separate request, so the label is awaited apart from the rows; it
    // must rise by exactly one.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return detail.commentNumLabel().text() == QString("评论：%1条").arg(total + 1); },
        20000));
    // Reads the portal's stored thread directly, bypassing the app, to check that the text arrived
    // with % & + = intact.
    const auto board = portal_.comments().Read(clip.comment_channel, clip.newsid, 1, 1);
    ASSERT_TRUE(board && !board->comments.empty());
    EXPECT_EQ(board->comments[0].content, typed.toStdString()) << "stored as typed";
    screenshot(app_->window(), "detail_comment_sent.png");

    // An empty comment is not sent.
    detail.showInputCommentView(VideoInfoViewController::kCommentMode, std::nullopt);
    QTest::keyClick(&detail.commentInputTextField(), Qt::Key_Return);
    EXPECT_EQ(toastText(app_->window()), "评论内容不能为空");
}

TEST_F(Detail, AReplyNeedsMoreThanTheNameAndALogInFromAReplyOpensThatReply) {
    const portal::Clip& clip = ClipWithTwoPages();
    VideoInfoViewController& detail = OpenDetail(0, clip.title);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detail.commentRows().empty(); }, 20000));
    // The second row is used; its reply button must carry an accessible name.
    CommentCellView* row = detail.commentRows()[1];
    ASSERT_NE(row->replyButton(), nullptr);
    EXPECT_FALSE(row->replyButton()->accessibleName().isEmpty());
    const Comment replied = row->comment();
    // A reply starts with "@name:" taken from the replied comment's author. The send check treats
    // a text equal to this prefix alone as empty.
    const QString prefix = "@" + QString::fromStdString(replied.commentUsername) + ":";

    // Logged out, a reply starts the log-in; after it the bar replies to the row's comment.
    QTest::mouseClick(row->replyButton(), Qt::LeftButton);
    // The log-in was started by the reply button, so once it completes the bar opens in reply mode
    // with that row's prefix.
    ASSERT_NO_FATAL_FAILURE(LogInThroughTheBrowser());
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail.commentInputView().isVisible(); }, 5000));
    EXPECT_EQ(detail.commentButton().text(), "回复");
    EXPECT_EQ(detail.commentInputTextField().text(), prefix);
    QTest::keyClick(&detail.commentInputTextField(), Qt::Key_Escape);
    EXPECT_TRUE(detail.commentInputView().isHidden()) << "Escape puts the bar away";

    // Logged in, the bar opens at once, and the name alone is not a reply.
    QTest::mouseClick(row->replyButton(), Qt::LeftButton);
    ASSERT_TRUE(detail.commentInputView().isVisible());
    EXPECT_EQ(detail.commentButton().text(), "回复");
    EXPECT_EQ(detail.commentInputTextField().text(), prefix);
    screenshot(app_->window(), "detail_reply_bar.png");
    // The portal's total before any reply. The later check uses it to show that the prefix-only
    // reply added nothing and the real one added one.
    const int before = portal_.comments().Read(clip.comment_channel, clip.newsid, 1, 1)->total;
    QTest::mouseClick(&detail.commentButton(), Qt::LeftButton);
    EXPECT_EQ(toastText(app_->window()), "回复内容不能为空");

    // A fresh press resets the field to the prefix, and the typed words follow it.
    QTest::mouseClick(row->replyButton(), Qt::LeftButton);
    detail.commentInputTextField().insert("同意");
    QTest::keyClick(&detail.commentInputTextField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toastText(app_->window()) == "回复成功"; }, 20000));
    const auto board = portal_.comments().Read(clip.comment_channel, clip.newsid, 1, 1);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->total, before + 1) << "one reply, after the refused one";
    EXPECT_EQ(board->comments[0].content, (prefix + "同意").toStdString());
    // The stored reply's parent is the replied comment's mid, which ties it to that row.
    EXPECT_EQ(board->comments[0].parent, replied.commentMid);
}

// 全部下载 queues every episode not queued yet, in order, with one toast; a second press
// queues nothing and says so.
TEST_F(Detail, DownloadAllQueuesEveryEpisodeOnceInOrder) {
    VideoInfoViewController& detail = OpenDetail(4, "潜伏");
    const std::vector<Video> episodes = detail.videoInfo()->childVideos;
    ASSERT_EQ(episodes.size(), 12u);
    DownloadViewController* downloads = OpenDownloads(detail, 12);
    ASSERT_NE(downloads, nullptr);
    // Episode index 2 is queued first by hand. partsUnderWay reaching 0 means its request has
    // finished before 全部下载 is pressed.
    QTest::mouseClick(downloads->buttons()[2], Qt::LeftButton);  // one queued by hand first
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloads->partsUnderWay() == 0; }, 20000));
    ASSERT_TRUE(downloads->allButton()->isVisible());
    screenshot(app_->window(), "downloads_all.png");

    // The all button skips the episode already queued, so its toast counts 11. The long wait
    // covers eleven episodes being queued.
    QTest::mouseClick(downloads->allButton(), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return toastText(app_->window()) == "已添加11集下载"; }, 60000))
        << toastText(app_->window()).toStdString();
    std::vector<Downloading> rows = Downloading::getDownloading();
    ASSERT_EQ(rows.size(), 12u) << "each episode once";
    // Sorting the rows by id gives the order they were queued in: episode 2 first, then 0, 1 and 3
    // to 11.
    std::sort(rows.begin(), rows.end(),
              [](const Downloading& a, const Downloading& b) { return a.id < b.id; });
    std::vector<int> queued;
    for (const Downloading& row : rows) {
        queued.push_back(row.downloadVideoId);
    }
    std::vector<int> expected = {episodes[2].videoId};
    for (size_t i = 0; i < episodes.size(); ++i) {
        if (i != 2) {
            expected.push_back(episodes[i].videoId);
        }
    }
    EXPECT_EQ(queued, expected) << "in their order";
    // Every episode is now queued, so none of the buttons can be pressed.
    for (QPushButton* button : downloads->buttons()) {
        EXPECT_FALSE(button->isEnabled());
    }

    // A second press finds nothing left to queue: the toast says so, and the row count stays at
    // 12.
    QTest::mouseClick(downloads->allButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return toastText(app_->window()) == "所有剧集都已在下载列表中"; }, 5000));
    EXPECT_EQ(Downloading::getDownloading().size(), 12u);
}

TEST_F(Detail, DownloadsQueueEachPressedEpisodeWithItsOwnContent) {
    VideoInfoViewController& detail = OpenDetail(4, "潜伏");
    const std::vector<Video> episodes = detail.videoInfo()->childVideos;
    ASSERT_EQ(episodes.size(), 12u);
    QTest::mouseClick(detail.tabButton(VideoInfoViewController::kDownloadTab), Qt::LeftButton);
    auto* downloads = dynamic_cast<DownloadViewController*>(app_->window().topScreen());
    ASSERT_NE(downloads, nullptr);
    EXPECT_EQ(app_->window().navigationTitle(), "下载");
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloads->buttons().size() == 12; }, 5000));
    EXPECT_EQ(downloads->buttons()[0]->text(), "第01集");
    EXPECT_EQ(downloads->buttons()[11]->text(), "第12集");
    LaidOut();
    // Rows are 40 px apart and hold five buttons each, so button 5 starts the second row and
    // button 4 ends the first.
    EXPECT_EQ(downloads->buttons()[5]->y(), downloads->buttons()[0]->y() + 40) << "five a row";
    EXPECT_EQ(downloads->buttons()[4]->y(), downloads->buttons()[0]->y());
    QPushButton* fifth = downloads->buttons()[4];
    // The fifth button's right edge, mapped into the screen, must not pass the screen's width.
    EXPECT_LE(fifth->mapTo(downloads, QPoint(fifth->width(), 0)).x(), downloads->width())
        << "the row fits the phone";

    QPushButton* first = downloads->buttons()[0];
    QTest::mouseClick(first, Qt::LeftButton);
    // The pressed button is disabled at once, before the portal's answer brings the toast.
    EXPECT_FALSE(first->isEnabled());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return toastText(app_->window()) == "添加下载成功"; }, 20000));
    screenshot(app_->window(), "downloads_added.png");

    // Two presses in quick succession: each queues its own episode.
    QTest::mouseClick(downloads->buttons()[1], Qt::LeftButton);
    QTest::mouseClick(downloads->buttons()[2], Qt::LeftButton);
    // Both requests finish before the rows are read. Each row must carry its own episode's name
    // and a URL containing that episode's id.
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloads->partsUnderWay() == 0; }, 20000));
    std::vector<Downloading> rows = Downloading::getDownloading();
    ASSERT_EQ(rows.size(), 3u);
    std::set<std::string> playlists;
    for (int i = 0; i < 3; ++i) {
        const Video& episode = episodes[static_cast<size_t>(i)];
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const Downloading& queued) {
            return queued.downloadVideoId == episode.videoId;
        });
        ASSERT_NE(row, rows.end()) << episode.title;
        EXPECT_EQ(row->name, episode.title);
        EXPECT_NE(row->url.find(std::to_string(episode.videoId)), std::string::npos) << row->url;
        playlists.insert(row->url);
    }
    // Three distinct URLs show that the two quick presses did not share one episode's content.
    EXPECT_EQ(playlists.size(), 3u);

    // Opened again, the queued episodes are highlighted and cannot be pressed.
    app_->window().popScreen();
    QTest::mouseClick(detail.tabButton(VideoInfoViewController::kDownloadTab), Qt::LeftButton);
    downloads = dynamic_cast<DownloadViewController*>(app_->window().topScreen());
    ASSERT_NE(downloads, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloads->buttons().size() == 12; }, 5000));
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(downloads->buttons()[i]->isEnabled(), i >= 3) << i;
    }
    LaidOut();
    screenshot(app_->window(), "downloads_queued.png");

    // A variety show's parts count down; a film has the one part.
    const struct {
        int channel;
        const char* title;
        QStringList buttons;
    } others[] = {{5, "鲁豫有约", {"第03集", "第02集", "第01集"}}, {3, "让子弹飞", {"第01集"}}};
    for (const auto& other : others) {
        VideoInfoViewController& shown = OpenDetail(other.channel, other.title);
        QTest::mouseClick(shown.tabButton(VideoInfoViewController::kDownloadTab), Qt::LeftButton);
        downloads = dynamic_cast<DownloadViewController*>(app_->window().topScreen());
        ASSERT_NE(downloads, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !downloads->buttons().empty(); }, 5000));
        QStringList titles;
        for (QPushButton* button : downloads->buttons()) {
            titles << button->text();
        }
        EXPECT_EQ(titles, other.buttons) << other.title;
    }
    // The first button of the variety show stands for its first part.
    VideoInfoViewController& variety = OpenDetail(5, "鲁豫有约");
    // The variety show's first child video. Its button is the first one shown, even though the
    // titles count down.
    const Video firstPart = variety.videoInfo()->childVideos.front();
    QTest::mouseClick(variety.tabButton(VideoInfoViewController::kDownloadTab), Qt::LeftButton);
    downloads = dynamic_cast<DownloadViewController*>(app_->window().topScreen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !downloads->buttons().empty(); }, 5000));
    QTest::mouseClick(downloads->buttons()[0], Qt::LeftButton);
    // The queued row must carry that part's video id and title.
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloads->partsUnderWay() == 0; }, 20000));
    rows = Downloading::getDownloading();
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const Downloading& row) {
        return row.downloadVideoId == firstPart.videoId && row.name == firstPart.title;
    }));
}

TEST_F(Detail, TheComposerCountsSendsOncePostsAndRenewsARunOutLogIn) {
    VideoInfoViewController& detail = OpenDetail(4, "甄嬛传");
    // The composer's starting text must equal shareText of the title and the share URL.
    const std::string prepared = shareText(detail.videoInfo()->title, detail.videoInfo()->shareUrl);
    ASSERT_FALSE(detail.videoInfo()->shareUrl.empty());

    // Logged out: the share waits for the log-in, then the composer opens.
    QTest::mouseClick(detail.tabButton(VideoInfoViewController::kShareTab), Qt::LeftButton);
    // The share press opens the log-in; once it completes, the composer is pushed.
    ASSERT_NO_FATAL_FAILURE(LogInThroughTheBrowser());
    PlumoController* composer = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (composer = dynamic_cast<PlumoController*>(app_->window().topScreen())); },
        5000));
    EXPECT_EQ(app_->window().navigationTitle(), "分享到Plumo");
    // Cancel and send are the navigation bar's: cancel in place of the back button.
    QToolButton* send = app_->window().screenBarButton(PhoneWindow::BarSide::kRight);
    QToolButton* cancel = app_->window().screenBarButton(PhoneWindow::BarSide::kLeft);
    ASSERT_TRUE(send->isVisible() && cancel->isVisible());
    EXPECT_EQ(std::pair(send->text(), send->accessibleName()),
              std::pair(QString("发送"), QString("发送分享")));
    EXPECT_EQ(std::pair(cancel->text(), cancel->accessibleName()),
              std::pair(QString("取消"), QString("取消分享")));
    EXPECT_EQ(composer->wordTextView().toPlainText().toStdString(), prepared);
    // The counter shows 140 minus shareTextLength of the current text.
    EXPECT_EQ(composer->wordLengthLabel().text(),
              QString::number(
                  140 - shareTextLength(composer->wordTextView().toPlainText().toStdU16String())));
    screenshot(app_->window(), "share_composer.png");

    // The test expects 281 ASCII letters to count as 141, so the counter shows -1 in red and send
    // is disabled. 140 CJK characters count as 140, leaving 0 with send enabled.
    composer->wordTextView().setPlainText(QString(281, 'a'));
    EXPECT_EQ(composer->wordLengthLabel().text(), "-1");
    EXPECT_EQ(composer->wordLengthLabel().palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_FALSE(send->isEnabled());
    screenshot(app_->window(), "share_composer_too_long.png");
    composer->wordTextView().setPlainText(QString(140, QChar(0x4E2D)));
    EXPECT_EQ(composer->wordLengthLabel().text(), "0");
    EXPECT_TRUE(send->isEnabled());

    QTest::mouseClick(&composer->clearTextButton(), Qt::LeftButton);
    EXPECT_EQ(composer->wordLengthLabel().text(), "140");
    // With the text cleared, send raises an alert instead of posting.
    QTest::mouseClick(send, Qt::LeftButton);
    QMessageBox* empty = alertWithText(app_->window(), "请输入Plumo内容");
    ASSERT_NE(empty, nullptr) << "an empty text is refused";
    // The alert is closed through done so that later alert lookups do not find it.
    empty->done(0);

    composer->wordTextView().setFocus();
    composer->wordTextView().insertPlainText("好剧");
    // Return is not taken as input here: the text stays 好剧 with no line break.
    QTest::keyClick(&composer->wordTextView(), Qt::Key_Return);
    EXPECT_EQ(composer->wordTextView().toPlainText(), "好剧") << "return is no line break";
    // The first press disables send until the post is answered, so the second press cannot post
    // again; Statuses later holds exactly one entry.
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_FALSE(send->isEnabled()) << "one post at a time";
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return alertWithText(app_->window(), "分享成功！"); }, 20000));
    // After the success alert, the composer is popped and the detail screen is on top again.
    EXPECT_EQ(app_->window().topScreen(), &detail) << "the composer closes after the share";
    EXPECT_FALSE(send->isVisible() || cancel->isVisible()) << "the bar buttons go with it";
    EXPECT_EQ(portal_.microblog().Statuses(),
              (std::vector<std::pair<std::string, std::string>>{{"1904178193", "好剧"}}));
    alertWithText(app_->window(), "分享成功！")->done(0);

    // A log-in that has run out is renewed before the composer opens, and before a post.
    app_->vexaplumo().setExpirationDate(VexaPlumo::Clock::now() - std::chrono::hours(1));
    QTest::mouseClick(detail.tabButton(VideoInfoViewController::kShareTab), Qt::LeftButton);
    EXPECT_EQ(app_->window().topScreen(), &detail);
    ASSERT_NO_FATAL_FAILURE(LogInThroughTheBrowser());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (composer = dynamic_cast<PlumoController*>(app_->window().topScreen())); },
        5000));
    // Expired again while the composer is open, the send press starts another log-in. The post
    // goes out once that completes, giving a second status with the new text.
    app_->vexaplumo().setExpirationDate(VexaPlumo::Clock::now() - std::chrono::hours(1));
    composer->wordTextView().setPlainText("再分享一次");
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(LogInThroughTheBrowser());
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal_.microblog().Statuses().size() == 2; }, 20000));
    EXPECT_EQ(portal_.microblog().Statuses().back().second, "再分享一次");
}

// Whatever the page shows stands inside the page, and a wrapping label has the height its
// text needs at its width: nothing cut off at the edge or under the next part.
void ExpectNothingClipped(VideoInfoViewController& detail, const std::string& where) {
    QWidget& page = *detail.scrollArea().widget();
    // Checks are made in the page's coordinates after the layouts settle; hidden and zero-width
    // widgets are skipped.
    LaidOut();
    for (QWidget* part : page.findChildren<QWidget*>()) {
        if (!part->isVisibleTo(&page) || part->width() == 0) {
            continue;
        }
        const QRect shown(part->mapTo(&page, QPoint()), part->size());
        EXPECT_LE(shown.right(), page.width()) << where << ": " << part->metaObject()->className()
                                               << " " << part->accessibleName().toStdString();
        auto* label = qobject_cast<QLabel*>(part);
        // A wrapping label must be at least as tall as its text needs at its width. The
        // description label is left out because it may be folded to fewer lines.
        if (label != nullptr && label->wordWrap() && label != &detail.descriptionLabel()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << where << ": " << label->accessibleDescription().toStdString() << " "
                << label->text().left(20).toStdString();
        }
    }
    for (QPushButton* button : page.findChildren<QPushButton*>()) {
        // Every visible button except those with role "segment" must be at least as wide as its
        // text.
        if (button->isVisibleTo(&page) && button->property("role") != "segment") {
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
                << where << ": " << button->text().toStdString();
        }
    }
}

// Pairs of parts that must not overlap: the picture and the facts, the facts and the
// episodes, the episodes and the comments.
void ExpectNoOverlap(const std::vector<QWidget*>& parts, QWidget& page, const std::string& where) {
    // Each pair is checked once, with i < j. A pair is skipped when either part is hidden, so a
    // hidden part never counts as overlapping.
    for (size_t i = 0; i < parts.size(); ++i) {
        for (size_t j = i + 1; j < parts.size(); ++j) {
            if (!parts[i]->isVisibleTo(&page) || !parts[j]->isVisibleTo(&page)) {
                continue;
            }
            const QRect a(parts[i]->mapTo(&page, QPoint()), parts[i]->size());
            const QRect b(parts[j]->mapTo(&page, QPoint()), parts[j]->size());
            EXPECT_FALSE(a.intersects(b)) << where << ": parts " << i << " and " << j;
        }
    }
}

// The detail at the phone's sizes, a tablet's and a desktop's. The scale is the process's
// (QT_SCALE_FACTOR): ctest runs this again at scale 2 for the row that asks for it.
TEST_F(Detail, ReadsWellAtEverySize) {
    const struct {
        int width;
        int height;
        qreal scale;
        const char* name;
    } sizes[] = {{320, 480, 1, "320x480"},
                 {360, 720, 2, "360x720_scale2"},
                 {768, 1024, 1, "768x1024"},
                 {1280, 800, 1, "1280x800"}};
    int shown = 0;
    for (const auto& size : sizes) {
        // Only sizes whose scale matches the window's device pixel ratio run: three sizes at scale
        // 1, and only 360x720 at scale 2.
        if (!qFuzzyCompare(app_->window().devicePixelRatioF(), size.scale)) {
            continue;
        }
        ++shown;
        SCOPED_TRACE(size.name);
        app_->window().resize(size.width, size.height);
        for (const auto& [channel, title] :
             {std::pair<int, std::string>{4, "甄嬛传"}, {0, ClipWithTwoPages().title}}) {
            VideoInfoViewController& detail = OpenDetail(channel, title);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    // The series is ready once its related programmes show; the clip, once its
                    // first twenty comments are in.
                    return channel == 4 ? !detail.relatedView().isHidden()
                                        : detail.commentRows().size() == 20;
                },
                20000));
            QTest::qWait(300);
            const std::string where = std::string(size.name) + " " + title;
            QWidget& page = *detail.scrollArea().widget();
            ExpectNothingClipped(detail, where);
            ExpectNoOverlap(
                {&detail.pictureButton(), &detail.infoView(), &detail.descriptionLabel(),
                 &detail.playView(), &detail.relatedView(), &detail.commentsView()},
                page, where);
            const QRect picture(detail.pictureButton().mapTo(&page, QPoint()),
                                detail.pictureButton().size());
            const QRect facts(detail.infoView().mapTo(&page, QPoint()), detail.infoView().size());
            // At widths from kWideWidth, the picture is 256x192 with the facts to its right; below
            // that width it is 128x96 with the facts under it.
            if (size.width >= VideoInfoViewController::kWideWidth) {
                EXPECT_GE(facts.left(), picture.right()) << "the facts beside the picture";
                EXPECT_EQ(picture.size(), QSize(256, 192));
            } else {
                EXPECT_GE(facts.top(), picture.bottom()) << "the facts under the picture";
                EXPECT_EQ(picture.size(), QSize(128, 96)) << "the phone's picture";
            }
            if (channel == 0) {
                QWidget& row = *detail.commentRows().front();
                const QRect comments(row.mapTo(&page, QPoint()), row.size());
                // Comment rows are capped at 600 px and centred. On a 320 px page a row is 320
                // wide; on a 1280 px page it is 600 wide, with its centre within 1 px of 640.
                EXPECT_EQ(comments.width(), std::min(600, page.width())) << "a readable width";
                EXPECT_LE(std::abs(comments.center().x() - page.width() / 2), 1) << "centred";
            }
            screenshot(app_->window(), "detail_" + std::string(size.name) +
                                           (channel == 4 ? "_series" : "_clip") + ".png");
            // Popping after each programme leaves the next OpenDetail to start from the list.
            app_->window().popScreen();
        }
    }
    // Fails when no size matched the scale, so a run at an unlisted scale does not pass with
    // nothing checked.
    EXPECT_GT(shown, 0) << "no size for this scale";
}

// A finger and the left mouse button both move the page, through the one scroller. Each in
// a fresh window: in one window, QTest's second kind of input after the first never arrived.
TEST_F(Detail, ATouchDragAndAMouseDragScrollThePage) {
    for (const bool touchScreen : {true, false}) {
        SCOPED_TRACE(touchScreen ? "finger" : "mouse");
        // Launch starts a fresh app and window for each kind of input.
        Launch();
        app_->window().resize(320, 480);
        VideoInfoViewController& detail = OpenDetail(0, ClipWithTwoPages().title);
        ASSERT_TRUE(QTest::qWaitFor([&] { return detail.commentRows().size() == 20; }, 20000));
        QWidget& viewport = *detail.scrollArea().viewport();
        LaidOut();
        // The page must exceed the viewport by more than 200 px, so that a 200 px drag has room to
        // move it.
        ASSERT_GT(detail.scrollArea().verticalScrollBar()->maximum(), 200);
        ASSERT_EQ(scrolledTo(detail), 0);
        const QPoint from(viewport.width() / 2, viewport.height() - 40);
        const auto followed = [&] { return scrolledTo(detail) >= 100; };
        if (touchScreen) {
            const std::unique_ptr<QPointingDevice> finger(QTest::createTouchDevice());
            // Eight moves of 25 px, 30 ms apart, carry the finger 200 px up; the release comes
            // only after the page has reached 100.
            auto touch = QTest::touchEvent(&viewport, finger.get(), false);
            touch.press(0, from, &viewport).commit();
            for (int step = 1; step <= 8; ++step) {
                QTest::qWait(30);
                touch.move(0, from - QPoint(0, 25 * step), &viewport).commit();
            }
            EXPECT_TRUE(QTest::qWaitFor(followed, 5000)) << scrolledTo(detail);
            touch.release(0, from - QPoint(0, 200), &viewport).commit();
        } else {
            scrollerDrag(viewport, from, QPoint(0, -200), followed);
        }
        // The release can start a fling. The scroller turning Inactive means the page has come to
        // rest, and it must still be at least 100 down.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QScroller::scroller(&viewport)->state() == QScroller::Inactive; }, 5000))
            << "the fling comes to rest";
        EXPECT_GE(scrolledTo(detail), 100);
    }
}

// Tab goes through the controls as the page is read, and a key presses what has the focus.
TEST_F(Detail, TabWalksTheControlsInReadingOrderAndKeysPressThem) {
    std::vector<Video> played;
    app_->screenServices().play = [&](const Video& video) { played.push_back(video); };
    app_->window().resize(320, 480);
    VideoInfoViewController& detail = OpenDetail(4, "甄嬛传");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<RelativeVideoView*> related = detail.relatedViews();
            return std::count_if(related.begin(), related.end(),
                                 [](RelativeVideoView* view) { return !view->isHidden(); }) == 3;
        },
        20000));
    QTest::qWait(100);
    // Keys go to the active window's focus widget, so the window is activated and the picture
    // focused as the starting point.
    QApplication::setActiveWindow(&app_->window());
    detail.pictureButton().setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), &detail.pictureButton());

    QStringList expected = {"播放"};
    // The fold button joins the order only when it is visible, which depends on how the
    // description wraps at this width.
    if (detail.foldButton().isVisibleTo(&detail)) {
        expected << detail.foldButton().accessibleName();
    }
    expected << "01-10集"
             << "11-20集"
             << "21-24集";
    for (int episode = 1; episode <= 10; ++episode) {
        expected << QString("播放第%1集").arg(episode, 2, 10, QChar('0'));
    }
    for (RelativeVideoView* related : detail.relatedViews()) {
        expected << related->accessibleName();
    }
    expected << "下载"
             << "分享";  // a series has no comments: 评论 is disabled
    QStringList walked = {QApplication::focusWidget()->accessibleName()};
    // One Tab per remaining entry, recording the focused control's accessible name each time; the
    // walk ends on 分享.
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->accessibleName();
    }
    EXPECT_EQ(walked, expected);
    // Shift+Tab from 分享 goes back to the entry before it, 下载.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), expected[expected.size() - 2])
        << "Shift+Tab goes back";

    // Enter chooses a range tab, space plays an episode, Escape leaves the screen.
    QPushButton* thirdTab = detail.rangeTabs()[2];
    thirdTab->setFocus(Qt::TabFocusReason);
    // Return chooses the focused range tab, and the next Tab reaches 播放第21集, the first episode of
    // that range.
    QTest::keyClick(thirdTab, Qt::Key_Return);
    EXPECT_TRUE(detail.rangeTabs()[2]->isChosen());
    EXPECT_EQ(shownTexts(detail.episodeButtons(), detail),
              (QStringList{"第21集", "第22集", "第23集", "第24集"}));
    QTest::keyClick(thirdTab, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), "播放第21集")
        << "the episodes of the chosen range follow its tabs";
    screenshot(app_->window(), "detail_focus.png");
    // Space presses the focused episode button, which asks for 第21集.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played.back().title, "甄嬛传 第21集");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_NE(app_->window().topScreen(), &detail) << "Escape goes back";
}

// The description folds to three lines at the width it is given: a text that needs more
// lines on a phone folds there, and the same text on a wide window has nothing to fold.
TEST(FoldingLabel, FoldsToItsLinesAtAnyWidthAndOnlyWhenLonger) {
    // An application must exist before the label, a widget, can be built.
    test::testApplication();
    // The argument is the number of lines the label folds to, as the 3 * line check below shows.
    FoldingLabel label(3);
    // Nineteen characters repeated four times make 76: more than three lines at 280 px, and a
    // single line at 4000 px.
    label.setText(QString("一位少女入宫后在后宫争斗中成长的故事。").repeated(4));
    const int line = label.fontMetrics().lineSpacing();
    const int narrow = 280;
    const int wide = 4000;
    ASSERT_GT(label.heightForWidth(narrow), 3 * line) << "more than three lines on a phone";
    EXPECT_TRUE(label.foldsAt(narrow));
    EXPECT_FALSE(label.foldsAt(wide)) << "one line on a wide window";
    const int full = label.heightForWidth(narrow);
    const int oneLine = label.heightForWidth(wide);

    // Folded, the narrow height is capped at exactly three lines, while the wide one-line text
    // keeps its own height; unfolding restores the full narrow height.
    label.setFolded(true);
    EXPECT_EQ(label.heightForWidth(narrow), 3 * line);
    EXPECT_EQ(label.heightForWidth(wide), oneLine) << "a short text keeps its own height";
    label.setFolded(false);
    EXPECT_EQ(label.heightForWidth(narrow), full);
}

}  // namespace
}  // namespace vexa
