// Browsing as a user does it, against the stand-in portal: the home tab with its focus
// gallery, pulling a channel's list to refresh and for more, the film channel's catalogue,
// watch later and favourites on a row, the channel picker, and a list the core cannot ask
// for. Each test writes screenshots.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <functional>

#include "app/current_play_list.h"
#include "data/answer_parsing.h"
#include "store/database_helper.h"
#include "tests/ui/browse_fixture.h"
#include "ui/app/vexa_video_app.h"
#include "ui/browse/channel_button_view.h"
#include "ui/browse/channel_view_controller.h"
#include "ui/browse/custom_view_gallery.h"
#include "ui/browse/sort_bar.h"
#include "ui/browse/top_list_view_controller.h"
#include "ui/browse/video_header_view.h"
#include "ui/browse/video_list_view_controller.h"
#include "ui/lists/comment_cell_view.h"
#include "ui/lists/list_header_view.h"
#include "ui/lists/list_rows.h"
#include "ui/lists/video_list_view.h"
#include "ui/lists/video_row_list.h"
#include "ui/live/live_list_view_controller.h"
#include "ui/shell/phone_window.h"
#include "ui/shell/waiting_indicator.h"
#include "ui/widgets/choice_button.h"

namespace vexa {
namespace {

using test::screenshot;

// Opens the home tab and checks the layout: the focus header is row 0 and the first video row sits
// directly below it. It then waits for a row's picture to load. Finally it waits a little over
// five seconds so the gallery can turn by itself. The check that the page changed fails if no
// automatic turn happens within those 5200 ms.
TEST_F(Browse, HomeTabShowsTheFocusGalleryHandPickedRowsAndTheListThenMovesOn) {
    PhoneWindow& window = app_->window();
    VideoHeaderView* header = OpenHome();
    ASSERT_NE(header, nullptr);
    VideoListViewController& home = app_->homeScreen();
    EXPECT_EQ(window.navigationTitle(), "精选");
    // At least two gallery videos are needed so that a turn can land on a different page; index 0
    // is read right after.
    ASSERT_GE(header->getVideos().size(), 2u);
    EXPECT_EQ(header->currentTitle(), QString::fromStdString(header->getVideos()[0].title));
    VideoRowList& list = home.listView();
    // videoRows gives the indices of the list's video rows; the header occupies row 0, so rows[0]
    // is expected to come after it.
    const std::vector<int> rows = videoRows(list);
    ASSERT_FALSE(rows.empty());
    // The focus header is first, 126 high, and the rows follow it 73 high each.
    EXPECT_EQ(list.indexWidget(list.rows().index(0)), header);
    EXPECT_EQ(list.rowRect(0).height(), VideoHeaderView::kHeight);
    // QRect::bottom() is top + height - 1, so bottom() + 1 is the first pixel below the header:
    // the rows follow with no gap.
    EXPECT_EQ(list.rowRect(rows[0]).top(), list.rowRect(0).bottom() + 1);
    EXPECT_EQ(list.rowRect(rows[0]).height(), VideoRowDelegate::kVideoHeight);
    // Pictures arrive for the rows on screen.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !list.rows().item(rows[0]).picture.isNull(); }, 20000));
    // The list's items are the play list now (the hand-picked ones are not).
    EXPECT_FALSE(app_->playList().videoList().empty());
    // The pause lets the layout and pictures settle before the screenshot.
    QTest::qWait(600);
    screenshot(window, "home.png");

    // The page is taken after the first screenshot, so the 5200 ms wait starts from a known page.
    const int before = header->currentPage();
    QTest::qWait(5200);
    EXPECT_NE(header->currentPage(), before) << "the gallery moves on by itself";
    // The shown title must match the video at the new page, so title and page move together.
    EXPECT_EQ(header->currentTitle(),
              QString::fromStdString(header->getVideos()[header->currentPage()].title));
    screenshot(window, "home_5s_later.png");
}

// A phone's width holds one column of rows; a wide window lays them out in columns.
TEST_F(Browse, AWiderWindowGivesTheRowsItsWidth) {
    // Channel 0 is opened, and its list is resized through each window size in turn on the same
    // screen.
    VideoListViewController& news = OpenChannel(0);
    PhoneWindow& window = app_->window();
    VideoRowList& list = news.listView();
    const struct {
        QSize size;
        int columns;
    } cases[] = {{{320, 480}, 1}, {{640, 720}, 1}, {{768, 1024}, 2}, {{1280, 800}, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.width());
        window.resize(c.size);
        // The wait lets the resize reach the list's layout before its rects are read.
        QTest::qWait(300);
        const std::vector<int> rows = videoRows(list);
        ASSERT_GE(rows.size(), 4u);
        EXPECT_EQ(list.columns(), c.columns);
        // The columns share the width: no room is left for one more.
        const int column = list.rowRect(rows[0]).width();
        // Worked case: with a viewport 1280 wide and columns 420 wide, 3 * 420 = 1260 fits and 4 *
        // 420 = 1680 does not.
        EXPECT_LE(c.columns * column, list.viewport()->width());
        EXPECT_GT((c.columns + 1) * column, list.viewport()->width());
        for (int row : rows) {
            EXPECT_EQ(list.rowRect(row).width(), column);
        }
        // The rows fill a line of columns, then the next line.
        EXPECT_EQ(list.rowRect(rows[c.columns - 1]).top(), list.rowRect(rows[0]).top());
        // rows[c.columns] is the first row of the second line: it starts at x 0, one pixel below
        // the first line.
        EXPECT_EQ(list.rowRect(rows[c.columns]).top(), list.rowRect(rows[0]).bottom() + 1);
        EXPECT_EQ(list.rowRect(rows[c.columns]).left(), 0);
        screenshot(window, "news_" + std::to_string(c.size.width()) + ".png");
    }
}

// Two flows on channel 0: a pull from the top that refreshes, and a scroll to the end that appends
// one page while repeated pulls are ignored.
TEST_F(Browse, PullingDownRefreshesAndTheEndAppendsTheNextPage) {
    VideoListViewController& news = OpenChannel(0);
    PhoneWindow& window = app_->window();
    EXPECT_EQ(window.navigationTitle(), "新闻频道");
    VideoRowList& list = news.listView();
    QWidget& rows = *list.viewport();
    ListHeaderView& header = *list.headerView();
    QTest::qWait(600);

    // A short pull leaves the header at rest; one past its height arms it.
    const QPoint top(list.width() / 2, 20);
    // A drag of half the header height stays below the arming distance, so the header must keep
    // its rest text and state.
    fingerDrag(rows, top, QPoint(0, ListHeaderView::kHeight / 2));
    EXPECT_EQ(header.text(), "下拉可以刷新");
    EXPECT_EQ(header.state(), ListHeaderView::kAtRest);
    // The pause lets the short pull spring back before the long one starts.
    QTest::qWait(600);
    // Passing false keeps the finger down; the release is sent by hand below, after the armed
    // screenshot.
    fingerDrag(rows, top, QPoint(0, 4 * ListHeaderView::kHeight), false);
    EXPECT_EQ(header.text(), "松开即可刷新");
    EXPECT_TRUE(header.isVisible());
    screenshot(window, "pull_armed.png");
    // The release goes to the window handle at the drag's end point, mapped from viewport to
    // window coordinates, which is where the drag left the mouse.
    QTest::mouseRelease(list.window()->windowHandle(), Qt::LeftButton, {},
                        rows.mapTo(list.window(), top + QPoint(0, 4 * ListHeaderView::kHeight)));
    EXPECT_EQ(header.text(), "正在刷新");
    EXPECT_EQ(header.state(), ListHeaderView::kLoading);
    screenshot(window, "pull_refreshing.png");
    // The refresh is done only once the header is back at rest and video rows are shown again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return header.state() == ListHeaderView::kAtRest; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !videoRows(list).empty(); }, 20000));
    EXPECT_EQ(header.text(), "下拉可以刷新");
    QTest::qWait(600);

    // Page 1 in full; scrolled to its end the list asks for page 2, below page 1.
    const std::vector<std::string> firstPage = videoTitles(list);
    // An offset equal to the content height scrolls to the end, which starts the next-page load at
    // once; the footer text is checked without waiting.
    list.setContentOffset(list.contentHeight());
    EXPECT_EQ(list.footerView()->text(), "正在显示更多");
    screenshot(window, "pull_more.png");
    // A pull while the footer spins asks for nothing more.
    const QPoint bottom(list.width() / 2, list.height() - 20);
    // The drag goes upward from near the bottom while the footer is still loading.
    fingerDrag(rows, bottom, QPoint(0, -3 * ListHeaderView::kHeight));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return videoTitles(list).size() > firstPage.size(); }, 20000));
    // The extra wait gives any second, duplicate page time to arrive, so the size check below
    // would catch it.
    QTest::qWait(800);
    const std::vector<std::string> both = videoTitles(list);
    ASSERT_EQ(both.size(), 2 * firstPage.size()) << "one more page, not two";
    // Page 1 stays first and unchanged.
    EXPECT_TRUE(std::equal(firstPage.begin(), firstPage.end(), both.begin()));
    // The first title after it differs from page 1's first title, so the appended page is not page
    // 1 over again.
    EXPECT_NE(both[firstPage.size()], firstPage[0]);
    // The play list is the latest page alone.
    EXPECT_EQ(app_->playList().videoList().size(), firstPage.size());
    EXPECT_EQ(list.footerView()->text(), "上拉显示更多");
    // Once the page is in, the footer returns to its idle text and hides.
    EXPECT_FALSE(list.footerView()->isVisible());
}

// The wheel should scroll the list on a downward roll, and six upward rolls at the top should
// carry it past the top into an armed pull that refreshes by itself.
TEST_F(Browse, TheWheelScrollsAndPullsTheList) {
    VideoListViewController& news = OpenChannel(0);
    VideoRowList& list = news.listView();
    QTest::qWait(600);
    const QPoint inside(list.width() / 2, list.height() / 2);
    // The event carries only a vertical angle delta and is sent straight to the viewport. A
    // negative angle rolls toward the end of the list; 240 is two standard 120-unit wheel notches.
    const auto wheel = [&](int angle) {
        QWheelEvent event(inside, list.mapToGlobal(inside), QPoint(), QPoint(0, angle),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.viewport(), &event);
    };
    wheel(-240);
    EXPECT_GT(list.contentOffset(), 0) << "rolling down scrolls down";
    QTest::qWait(500);
    // Six rolls of 240 upward first undo the scroll, then push past the top far enough to arm the
    // header.
    for (int i = 0; i < 6; ++i) {
        wheel(240);
    }
    EXPECT_EQ(list.headerView()->text(), "松开即可刷新") << "rolling on past the top pulls";
    // A wheel has no release, so the list must start refreshing on its own, within two seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.headerView()->text() == "正在刷新"; }, 2000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return list.headerView()->state() == ListHeaderView::kAtRest &&
                   !videoRows(list).empty();
        },
        20000));
}

// Opens channel 3's list, opens its catalogue and picks a value. The list must reload with that
// filter while the catalogue stays open; Escape then closes it.
TEST_F(Browse, TheFilmCatalogueFiltersTheList) {
    VideoListViewController& films = OpenChannel(3);
    PhoneWindow& window = app_->window();
    EXPECT_EQ(window.navigationTitle(), "电影频道");
    const std::vector<std::string> unfiltered = videoTitles(films.listView());
    QToolButton* toggle = nullptr;
    // The toggle is found by its accessible name; if several match, the last one wins.
    for (QToolButton* button : films.findChildren<QToolButton*>()) {
        if (button->accessibleName() == "筛选") {
            toggle = button;
        }
    }
    ASSERT_NE(toggle, nullptr);
    ASSERT_TRUE(toggle->isVisible());
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return films.catalogueOpen(); }, 2000));
    // The pause lets the opened catalogue settle before its buttons are collected and clicked.
    QTest::qWait(700);
    // The second value of the first row; every other row stays on its first value.
    QList<QPushButton*> choices;
    // Choice buttons whose accessible name starts with the sort prefix belong to the sort bar and
    // are left out. The rest keep findChildren order, which choices[1] depends on.
    for (QPushButton* button : films.findChildren<QPushButton*>()) {
        if (dynamic_cast<ChoiceButton*>(button) && !button->accessibleName().startsWith("排序")) {
            choices << button;
        }
    }
    ASSERT_GE(choices.size(), 2);
    QPushButton* chosen = choices[1];
    QTest::mouseClick(chosen, Qt::LeftButton);
    EXPECT_TRUE(dynamic_cast<ChoiceButton*>(chosen)->isChosen());
    EXPECT_TRUE(films.getChannelFilter().has_value());
    // The controller records the chosen value under the button's own text.
    EXPECT_EQ(QString::fromStdString(films.getChannelFilter()->filterName), chosen->text());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !videoRows(films.listView()).empty(); }, 20000));
    QTest::qWait(700);
    const std::vector<std::string> filtered = videoTitles(films.listView());
    // A changed title list shows that the filter went to the portal and came back with different
    // rows.
    EXPECT_NE(filtered, unfiltered) << "the portal answered the filter";
    EXPECT_TRUE(films.catalogueOpen()) << "the catalogue stays open";
    screenshot(window, "film_catalogue.png");

    // A touch beside the catalogue closes it.
    QTest::keyClick(&films, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !films.catalogueOpen(); }, 2000));
}

// A sort or ranking kind chosen while a page loads replaces that load: the list ends up in
// the state its control shows, and the next pull keeps to it.
TEST_F(Browse, AChoiceMadeWhileAPageLoadsIsTheOneListed) {
    TopListViewController& top = app_->topListScreen();
    // The top list must finish its own first load before the race, so that load is not the one
    // being replaced.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !videoRows(top.listView()).empty(); }, 20000));
    VideoListViewController& films = OpenChannel(3);
    portal::Knob slow;
    // Answers slowed by 1500 ms keep each reload pending while the other segment is clicked.
    slow.latency_ms = 1500;
    portal_.knobs().Set(portal::KnobSetting{"", slow});
    struct Case {
        const char* what;
        QWidget* screen;
        SortBar* bar;
        std::function<void()> reload;
        std::function<int()> listed;  // the choice the list was loaded with
    };
    // One case per screen: the film channel's sort bar, reloaded through setChannelType, and the
    // top list's ranking bar, reloaded through its own setChannelType.
    const Case cases[] = {
        {"sort order", &films, &films.sortBar(), [&] { films.setChannelType(3); },
         [&] { return films.getSortType(); }},
        {"ranking kind", &top, &top.sortBar(), [&] { top.setChannelType(14, 0); },
         [&] { return top.getTopType(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For the top case, the film screen is popped and the top tab selected, so its bar is on
        // screen.
        if (c.screen == &top) {
            app_->window().popScreen();
            app_->window().selectTab(VexaVideoApp::kTopListPosition);
        }
        const int before = c.listed();
        c.reload();
        // The reload must still be waiting when the click comes, or the test would not be racing
        // anything.
        ASSERT_TRUE(isWaiting(c.screen));
        ChoiceButton* other = nullptr;
        // Any segment not chosen will do; the loop keeps the last one found.
        for (QPushButton* button : c.bar->findChildren<QPushButton*>()) {
            if (auto* segment = dynamic_cast<ChoiceButton*>(button);
                segment && !segment->isChosen()) {
                other = segment;
            }
        }
        ASSERT_NE(other, nullptr);
        QTest::mouseClick(other, Qt::LeftButton);
        ASSERT_NE(c.bar->segment(), before);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !isWaiting(c.screen); }, 20000));
        // After the wait, the loaded choice must equal the bar's segment, meaning the click
        // replaced the slow load rather than being lost under it.
        EXPECT_EQ(c.listed(), c.bar->segment()) << "the list is what the control shows";
    }
    // The knob set above is cleared before the test ends.
    portal_.knobs().Clear(std::nullopt);
}

// A list as long as a page may be: only the rows drawn ask for their detail (for the picture);
// rows scrolled to ask then.
TEST_F(Browse, RowsAskForWhatTheyShowOnlyOnceDrawn) {
    TopListViewController& top = app_->topListScreen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !videoRows(top.listView()).empty(); }, 20000));
    QTest::qWait(500);
    // Every fake row points at the same detail address; Served counts requests by path, so only
    // the path is kept for counting.
    const std::string detail = portal_.Url(portal::Service::kVideoSite, "/api/getVideoInfo.php");
    const std::string path = QUrl(QString::fromStdString(detail)).path().toStdString();
    // kMaxListRows rows make a list as long as one page can be, far taller than the screen.
    std::vector<Video> rows(kMaxListRows);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].title = "第" + std::to_string(i + 1) + "行";
        rows[i].videoInfoUrl = detail + "?url=" + portal_.RootUrl("/v/b/10001-1.html");
    }
    VideoRowList& list = top.listView();
    // Requests already served before the rows are set are subtracted, so only the new list's asks
    // are counted.
    const size_t before = portal_.Served(path);
    std::vector<VideoRowItem> items;
    for (const Video& video : rows) {
        items.push_back(videoRowItem(video, {}, true));
    }
    list.rows().setItems(std::move(items));
    // The first asks arrive, then a moment for any more to come.
    EXPECT_TRUE(QTest::qWaitFor([&] { return portal_.Served(path) > before; }, 20000))
        << "the rows on the screen ask";
    QTest::qWait(1500);
    const size_t asked = portal_.Served(path) - before;
    // Each video row is 73 high. The asks must fit in the list's height plus two extra rows, for a
    // partly shown row at each edge. Example: a 480-high list allows (480 + 146) / 73, that is at
    // most 8 asks.
    EXPECT_LE(asked * 73, static_cast<size_t>(list.height()) + 2 * 73)
        << asked << " asked for " << list.height() << " points of rows";
    // Jumping straight to the end skips the middle rows; those should never be drawn, so they
    // never ask.
    list.setContentOffset(list.contentHeight());
    EXPECT_TRUE(QTest::qWaitFor([&] { return portal_.Served(path) - before > asked; }, 20000))
        << "the rows scrolled to ask";
    QTest::qWait(1500);
    const size_t afterScroll = portal_.Served(path) - before;
    // Even after the jump, fewer than half the rows may have asked.
    EXPECT_LT(afterScroll, rows.size() / 2);
}

// Marks a row to watch later, then favourites it and unfavourites it. Each step is checked through
// the toast, the tab badge, the row's flags and the store, and a rebuilt list must show the saved
// watch-later mark.
TEST_F(Browse, WatchLaterAndFavouriteOnARow) {
    VideoListViewController& news = OpenChannel(0);
    PhoneWindow& window = app_->window();
    VideoRowList& list = news.listView();
    const int row = videoRows(list).front();
    // item is a reference into the list's model, so its flags are read live as the taps land.
    const VideoRowItem& item = list.rows().item(row);
    const std::string title = item.video.title;
    EXPECT_EQ(window.tabBadge(VexaVideoApp::kMySpacePosition), "");

    tapRow(list, row, RowButton::kWatchLater);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toastText(window) == "添加成功"; }, 5000));
    EXPECT_EQ(window.tabBadge(VexaVideoApp::kMySpacePosition), "1");
    EXPECT_TRUE(item.laterMarked);
    screenshot(window, "watch_later_added.png");
    // A fresh DatabaseHelper reads the store directly; exactly one watch-later video must be
    // there, with the row's title.
    std::optional<std::vector<StoredVideo>> later = DatabaseHelper().getVideos(kWatchLater);
    ASSERT_TRUE(later && later->size() == 1);
    EXPECT_EQ(later->front().title, title);

    tapRow(list, row, RowButton::kFavourite);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toastText(window) == "收藏成功"; }, 5000));
    EXPECT_EQ(DatabaseHelper().getVideosNumber(kFavourites), 1);
    // The second favourite tap waits until the row stops saving, so it acts on the finished first
    // save.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item.saving; }, 5000));
    tapRow(list, row, RowButton::kFavourite);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toastText(window) == "取消收藏"; }, 5000));
    EXPECT_EQ(DatabaseHelper().getVideosNumber(kFavourites), 0);

    // A list made again knows what is saved.
    news.refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !videoRows(list).empty(); }, 20000));
    const VideoRowItem& again = list.rows().item(videoRows(list).front());
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.laterMarked; }, 5000));
    EXPECT_FALSE(again.favouriteMarked);
}

// A tap on a row plays it, and so does Enter on the row the keys reached; a drag that
// starts on a row scrolls without playing.
TEST_F(Browse, ATapOrEnterPlaysARowAndADragDoesNot) {
    std::vector<std::string> played;
    // The play service is replaced to record titles, so no player opens.
    app_->screenServices().play = [&](const Video& video) { played.push_back(video.title); };
    VideoListViewController& news = OpenChannel(0);
    VideoRowList& list = news.listView();
    QTest::qWait(600);
    const std::vector<int> rows = videoRows(list);
    ASSERT_GE(rows.size(), 3u);

    tapRow(list, rows[1]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return played.size() == 1; }, 2000));
    EXPECT_EQ(played.back(), list.rows().item(rows[1]).video.title);

    // The drag starts on rows[2] and moves up 60 points; it must scroll the list but not count as
    // a tap.
    fingerDrag(*list.viewport(), pointOn(list, rows[2]), QPoint(0, -60));
    QTest::qWait(300);
    EXPECT_EQ(played.size(), 1u) << "a drag is no tap";
    EXPECT_GT(list.contentOffset(), 0);

    // Keys start from rows[0]. Two Downs should land on rows[2], PageDown moves further, and Home
    // goes to row 0.
    list.setFocus();
    list.setCurrentIndex(list.rows().index(rows[0]));
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.currentIndex().row(), rows[2]);
    QTest::keyClick(&list, Qt::Key_PageDown);
    EXPECT_GT(list.currentIndex().row(), rows[2]);
    QTest::keyClick(&list, Qt::Key_Home);
    EXPECT_EQ(list.currentIndex().row(), 0);
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Return);
    // There is no wait here: Enter must play before keyClick returns, unlike the tap above.
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played.back(), list.rows().item(list.currentIndex().row()).video.title);
}

// A vertical drag that starts on the home gallery scrolls the list; a sideways one turns it.
TEST_F(Browse, AnUprightDragOnTheGalleryScrollsTheHomeList) {
    VideoHeaderView* header = OpenHome();
    ASSERT_NE(header, nullptr);
    VideoRowList& list = app_->homeScreen().listView();
    QTest::qWait(600);
    const int page = header->currentPage();
    // The drag starts at the centre of row 0, which is the gallery header, and moves straight up
    // by 100.
    fingerDrag(*list.viewport(), list.rowRect(0).center(), QPoint(0, -100));
    QTest::qWait(400);
    EXPECT_GT(list.contentOffset(), 20) << "the list followed the finger";
    EXPECT_EQ(header->currentPage(), page) << "the gallery did not turn";

    // The list is put back at the top so the sideways drag starts from offset 0.
    list.setContentOffset(0);
    QTest::qWait(100);
    fingerDrag(*list.viewport(), list.rowRect(0).center(), QPoint(-120, 0));
    QTest::qWait(400);
    EXPECT_EQ(list.contentOffset(), 0);
    EXPECT_NE(header->currentPage(), page) << "a sideways drag turns the gallery";
}

// Opens a channel from the channel tab's picker and checks the channel list it shows, then pops
// back. On return, no picker button may still be highlighted.
TEST_F(Browse, ThePickerOpensTheChannelAndIsClearAgainOnReturn) {
    PhoneWindow& window = app_->window();
    window.selectTab(VexaVideoApp::kChannelPosition);
    EXPECT_EQ(window.navigationTitle(), "频道");
    QTest::qWait(300);
    screenshot(window, "channel_picker.png");
    ChannelButtonView* sports = nullptr;
    // The button is found by its title among the channel screen's buttons.
    for (ChannelButtonView* button : app_->channelScreen().buttons()) {
        if (button->title() == "体育") {
            sports = button;
        }
    }
    ASSERT_NE(sports, nullptr);
    QTest::mouseClick(sports, Qt::LeftButton);
    auto* list = dynamic_cast<VideoListViewController*>(window.topScreen());
    ASSERT_NE(list, nullptr);
    // The picked button must open a list for channel type 1 with that channel's title.
    EXPECT_EQ(list->getChannelType(), 1);
    EXPECT_EQ(window.navigationTitle(), "体育频道");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !videoRows(list->listView()).empty(); }, 20000));
    QTest::qWait(600);
    screenshot(window, "sports_channel.png");

    window.popScreen();
    // The short wait lets the return settle before the highlights are checked.
    QTest::qWait(50);
    EXPECT_EQ(window.navigationTitle(), "频道");
    for (ChannelButtonView* button : app_->channelScreen().buttons()) {
        EXPECT_FALSE(button->highlighted()) << button->title().toStdString();
    }
}

// A channel with no list address must show the empty panel. Tapping its picture must reload and
// end on the panel again.
TEST_F(Browse, AListTheCoreCannotAskForShowsTheEmptyPanelAndLoadsAgainWhenAsked) {
    // A channel the portal has no list address for.
    app_->showChannelType(99);
    auto* list = dynamic_cast<VideoListViewController*>(app_->window().topScreen());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->emptyPanelShown(); }, 5000));
    EXPECT_TRUE(videoRows(list->listView()).empty());
    screenshot(app_->window(), "empty_panel.png");
    // Tapping the panel's picture asks again, and the answer is the panel again, not a
    // spinner that never stops.
    QLabel* picture = nullptr;
    // The reload picture is found by its accessible description.
    for (QLabel* label : list->findChildren<QLabel*>()) {
        if (label->accessibleDescription() == "empty list, tap to reload") {
            picture = label;
        }
    }
    ASSERT_NE(picture, nullptr);
    QTest::mouseClick(picture, Qt::LeftButton);
    // Right after the tap the panel is gone, since a load is in progress; the wait then expects it
    // back.
    EXPECT_FALSE(list->emptyPanelShown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->emptyPanelShown(); }, 5000));
}

TEST_F(Browse, CommentRowsSayHowOldEachCommentIs) {
    // A lone VideoListView with no parent, 320 by 300, holds the comment rows.
    VideoListView list(nullptr);
    list.resize(320, 300);
    // The same now is given to appendCommentRows, so ages are measured against the clock the
    // stamps were made from.
    const std::time_t now = std::time(nullptr);
    const struct {
        int secondsAgo;
        const char* age;
    } cases[] = {{59, "59秒前"},
                 {60 * 60, "60分钟前"},
                 {61 * 60, "1小时前"},
                 {1499 * 60, "24小时前"},
                 {1500 * 60, "1天前"}};
    std::vector<Comment> comments;
    for (const auto& c : cases) {
        // Written in Beijing time, as the portal writes its times.
        const std::time_t written = now - c.secondsAgo + 8 * 3600;
        std::tm parts{};
        gmtime_r(&written, &parts);
        char stamp[32];
        // strftime returns 0 when the buffer is too small; the 19-character stamp fits in 32.
        ASSERT_NE(std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &parts), 0u);
        comments.push_back({stamp, "", "", "网友", std::string("写于") + c.age, ""});
    }
    appendCommentRows(list, comments, app_->screenServices(), now);
    relayoutListView(list, RowKind::kComment, 0, false);
    const std::vector<QWidget*> rows = list.rows();
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* row = dynamic_cast<CommentCellView*>(rows[i]);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->ageText(), cases[i].age);
        // Rows are stacked from the top at multiples of CommentCellView::kRowHeight, in the order
        // given.
        EXPECT_EQ(row->mapTo(&list, QPoint()).y(),
                  static_cast<int>(i) * CommentCellView::kRowHeight);
    }
    // The view is 300 high; a content height of 301 exceeds it by one, so the list can still
    // scroll and be pulled.
    EXPECT_EQ(list.contentHeight(), 301) << "a short list can still be pulled";
    list.show();
    QTest::qWait(100);
    screenshot(list, "comment_rows.png");
}

// The lists at a phone's size, a phone's at scale 2, a tablet's and a desktop's: every row
// within the list, the parts of a video row apart and inside it, the columns the width holds.
TEST_F(Browse, ListsReadWellAtEverySize) {
    // Each size runs only when its scale matches the window's device pixel ratio; shown counts the
    // sizes that ran, and the final check needs at least one.
    const struct {
        int width;
        int height;
        qreal scale;
        int columns;
        const char* name;
    } sizes[] = {{320, 480, 1, 1, "320x480"},
                 {360, 720, 2, 1, "360x720_scale2"},
                 {768, 1024, 1, 2, "768x1024"},
                 {1280, 800, 1, 3, "1280x800"}};
    PhoneWindow& window = app_->window();
    int shown = 0;
    for (const auto& size : sizes) {
        if (!qFuzzyCompare(window.devicePixelRatioF(), size.scale)) {
            continue;
        }
        ++shown;
        window.resize(size.width, size.height);
        // For each size, the screens are opened in order: home, top, then live.
        const std::pair<const char*, std::function<VideoRowList&()>> screens[] = {
            {"home",
             [&]() -> VideoRowList& {
                 OpenHome();
                 return app_->homeScreen().listView();
             }},
            {"top",
             [&]() -> VideoRowList& {
                 window.selectTab(VexaVideoApp::kTopListPosition);
                 VideoRowList& list = app_->topListScreen().listView();
                 EXPECT_TRUE(QTest::qWaitFor([&] { return !videoRows(list).empty(); }, 20000));
                 return list;
             }},
            {"live",
             [&]() -> VideoRowList& {
                 window.selectTab(VexaVideoApp::kLivePosition);
                 VideoRowList& list = app_->liveScreen().listView();
                 // Live is ready once it has any row at all, counted over the whole model rather
                 // than through videoRows.
                 EXPECT_TRUE(QTest::qWaitFor([&] { return list.rows().rowCount() > 0; }, 20000));
                 return list;
             }},
        };
        for (const auto& [name, open] : screens) {
            const std::string where = std::string(size.name) + " " + name;
            SCOPED_TRACE(where);
            VideoRowList& list = open();
            QTest::qWait(400);
            EXPECT_EQ(list.columns(), size.columns);
            const QRect view = list.viewport()->rect();
            // Every row, of whatever kind, must stay inside the viewport's width.
            for (int row = 0; row < list.rows().rowCount(); ++row) {
                const QRect rect = list.rowRect(row);
                EXPECT_GE(rect.left(), 0) << row;
                EXPECT_LE(rect.right(), view.right()) << row;
                const VideoRowItem& item = list.rows().item(row);
                if (item.kind != VideoRowItem::Kind::kVideo) {
                    continue;
                }
                // For video rows only, videoRowParts gives each part's rect within the row. Empty
                // parts are not shown and are skipped; the shown parts must lie inside the row and
                // not overlap.
                const VideoRowParts parts = videoRowParts(item, rect);
                std::vector<QRect> shownParts;
                for (const QRect& part : {parts.picture, parts.title, parts.facts, parts.watchLater,
                                          parts.favourite, parts.info}) {
                    if (!part.isEmpty()) {
                        EXPECT_TRUE(rect.contains(part)) << row;
                        shownParts.push_back(part);
                    }
                }
                for (size_t a = 0; a < shownParts.size(); ++a) {
                    for (size_t b = a + 1; b < shownParts.size(); ++b) {
                        EXPECT_FALSE(shownParts[a].intersects(shownParts[b])) << row;
                    }
                }
                EXPECT_GE(parts.title.width(), 150) << "room for a title";
            }
            screenshot(window, "lists_" + std::string(size.name) + "_" + name + ".png");
        }
    }
    EXPECT_GT(shown, 0) << "no size for this scale";
}

// The gallery alone: how far a drag must go before the views follow and before they turn.
TEST(CustomViewGallery, DragThresholds) {
    test::testApplication();
    const struct {
        int drag;
        bool follows;  // the views moved while the mouse was down
        int index;     // the current view after the release
    } cases[] = {{10, false, 0}, {11, true, 0}, {60, true, 0}, {61, true, 1}, {-61, true, 2}};
    for (const auto& c : cases) {
        // A new gallery per case keeps one case's turn from carrying into the next.
        CustomViewGallery gallery(nullptr);
        gallery.resize(320, 126);
        std::vector<QWidget*> views;
        for (int i = 0; i < 3; ++i) {
            views.push_back(new QWidget);
        }
        int changes = 0;
        gallery.initWithViews(
            views, [&] { ++changes; }, QSize(320, 126));
        gallery.showView(0, 0, false);
        gallery.show();
        const QPoint start(160, 60);
        QTest::mousePress(&gallery, Qt::LeftButton, {}, start);
        // Moving by -c.drag drags to the left for positive amounts.
        QTest::mouseMove(&gallery, start + QPoint(-c.drag, 0));
        // The first view has left x 0 when the gallery is at rest, so any other x means the views
        // followed the drag.
        EXPECT_EQ(views[0]->x() != 0, c.follows) << c.drag;
        QTest::mouseRelease(&gallery, Qt::LeftButton, {}, start + QPoint(-c.drag, 0));
        EXPECT_EQ(gallery.getCurrentIndex(), c.index) << c.drag;
        // The change callback runs once for a turn and never for a drag that snaps back.
        EXPECT_EQ(changes, c.index != 0 ? 1 : 0) << c.drag;
    }
}

}  // namespace
}  // namespace vexa
