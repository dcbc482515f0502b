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
#include "ui/lists/video_cell_view.h"
#include "ui/lists/video_list_view.h"
#include "ui/shell/phone_window.h"
#include "ui/shell/waiting_indicator.h"
#include "ui/widgets/choice_button.h"

namespace vexa {
namespace {

using test::screenshot;

TEST_F(Browse, HomeTabShowsTheFocusGalleryHandPickedRowsAndTheListThenMovesOn) {
    PhoneWindow& window = app_->window();
    VideoHeaderView* header = OpenHome();
    ASSERT_NE(header, nullptr);
    VideoListViewController& home = app_->homeScreen();
    EXPECT_EQ(window.navigationTitle(), "精选");
    ASSERT_GE(header->getVideos().size(), 2u);
    EXPECT_EQ(header->currentTitle(), QString::fromStdString(header->getVideos()[0].title));
    const std::vector<VideoCellView*> rows = videoRows(home.listView());
    ASSERT_FALSE(rows.empty());
    // The focus header is first, 126 high, and the rows follow it 73 high each.
    EXPECT_EQ(home.listView().rows().front(), header);
    // Pictures arrive for the rows.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QLabel* picture = rows[0]->findChild<QLabel*>();
            return picture != nullptr && !picture->pixmap().isNull() &&
                   picture->pixmap().size() != QPixmap(":/images/video_placeholder").size();
        },
        20000));
    // The list's items are the play list now (the hand-picked ones are not).
    EXPECT_FALSE(app_->playList().videoList().empty());
    QTest::qWait(600);
    screenshot(window, "home.png");

    const int before = header->currentPage();
    QTest::qWait(5200);
    EXPECT_NE(header->currentPage(), before) << "the gallery moves on by itself";
    EXPECT_EQ(header->currentTitle(),
              QString::fromStdString(header->getVideos()[header->currentPage()].title));
    screenshot(window, "home_5s_later.png");
}

TEST_F(Browse, AWiderWindowGivesTheRowsItsWidth) {
    VideoListViewController& news = OpenChannel(0);
    PhoneWindow& window = app_->window();
    window.resize(640, 720);
    QTest::qWait(700);
    for (VideoCellView* row : videoRows(news.listView())) {
        EXPECT_EQ(row->width(), news.listView().width());
    }
    EXPECT_GT(news.listView().width(), 600);
    screenshot(window, "news_wide.png");
}

TEST_F(Browse, PullingDownRefreshesAndPullingUpAppendsTheNextPage) {
    VideoListViewController& news = OpenChannel(0);
    PhoneWindow& window = app_->window();
    EXPECT_EQ(window.navigationTitle(), "新闻频道");
    VideoListView& list = news.listView();
    ListHeaderView& header = *list.headerView();
    QTest::qWait(600);  // the rows settle into place

    // Pulled exactly the header's height the header stays at rest; one point more arms it.
    const QPoint top(list.width() / 2, 20);
    drag(list, top, QPoint(0, 2 * ListHeaderView::kHeight), false);
    EXPECT_EQ(list.contentOffset(), -ListHeaderView::kHeight);
    EXPECT_EQ(header.text(), "下拉可以刷新");
    QTest::mouseMove(&list, top + QPoint(0, 2 * ListHeaderView::kHeight + 2), 15);
    EXPECT_EQ(header.text(), "松开即可刷新");
    screenshot(window, "pull_armed.png");
    QTest::mouseRelease(&list, Qt::LeftButton, {},
                        top + QPoint(0, 2 * ListHeaderView::kHeight + 2));
    EXPECT_EQ(header.text(), "正在刷新");
    EXPECT_EQ(header.state(), ListHeaderView::kLoading);
    screenshot(window, "pull_refreshing.png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return header.state() == ListHeaderView::kAtRest; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !videoRows(list).empty(); }, 20000));
    EXPECT_EQ(header.text(), "下拉可以刷新");
    QTest::qWait(600);

    // Page 1 in full, then a pull up past the end asks for page 2, below page 1.
    std::vector<std::string> firstPage;
    for (VideoCellView* row : videoRows(list)) {
        firstPage.push_back(row->getVideo()->title);
    }
    list.setContentOffset(list.contentHeight() - list.height());
    const QPoint bottom(list.width() / 2, list.height() - 20);
    drag(list, bottom, QPoint(0, -2 * ListHeaderView::kHeight - 10), false);
    EXPECT_EQ(list.footerView()->text(), "正在显示更多");
    screenshot(window, "pull_more.png");
    // A second pull while the footer spins asks for nothing more.
    QTest::mouseMove(&list, bottom + QPoint(0, -ListHeaderView::kHeight), 15);
    QTest::mouseMove(&list, bottom + QPoint(0, -2 * ListHeaderView::kHeight - 30), 15);
    QTest::mouseRelease(&list, Qt::LeftButton, {},
                        bottom + QPoint(0, -2 * ListHeaderView::kHeight - 30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return videoRows(list).size() > firstPage.size(); }, 20000));
    QTest::qWait(800);
    const std::vector<VideoCellView*> rows = videoRows(list);
    ASSERT_EQ(rows.size(), 2 * firstPage.size()) << "one more page, not two";
    for (size_t i = 0; i < firstPage.size(); ++i) {
        EXPECT_EQ(rows[i]->getVideo()->title, firstPage[i]);
        EXPECT_LT(rows[i]->y(), rows[firstPage.size()]->y());
    }
    EXPECT_NE(rows[firstPage.size()]->getVideo()->title, firstPage[0]);
    // The play list is the latest page alone.
    EXPECT_EQ(app_->playList().videoList().size(), firstPage.size());
    EXPECT_EQ(list.footerView()->text(), "上拉显示更多");
}

TEST_F(Browse, TheWheelScrollsAndPullsTheList) {
    VideoListViewController& news = OpenChannel(0);
    VideoListView& list = news.listView();
    QTest::qWait(600);
    const QPoint inside(list.width() / 2, list.height() / 2);
    const auto wheel = [&](int angle) {
        QWheelEvent event(inside, list.mapToGlobal(inside), QPoint(), QPoint(0, angle),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&list, &event);
    };
    wheel(-240);
    EXPECT_GT(list.contentOffset(), 0) << "rolling down scrolls down";
    QTest::qWait(500);
    for (int i = 0; i < 6; ++i) {
        wheel(240);
    }
    EXPECT_EQ(list.headerView()->text(), "松开即可刷新") << "rolling on past the top pulls";
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.headerView()->text() == "正在刷新"; }, 2000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return list.headerView()->state() == ListHeaderView::kAtRest &&
                   !videoRows(list).empty();
        },
        20000));
}

TEST_F(Browse, TheFilmCatalogueFiltersTheList) {
    VideoListViewController& films = OpenChannel(3);
    PhoneWindow& window = app_->window();
    EXPECT_EQ(window.navigationTitle(), "电影频道");
    std::vector<std::string> unfiltered;
    for (VideoCellView* row : videoRows(films.listView())) {
        unfiltered.push_back(row->getVideo()->title);
    }
    QToolButton* toggle = nullptr;
    for (QToolButton* button : films.findChildren<QToolButton*>()) {
        if (button->accessibleName() == "筛选") {
            toggle = button;
        }
    }
    ASSERT_NE(toggle, nullptr);
    ASSERT_TRUE(toggle->isVisible());
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return films.catalogueOpen(); }, 2000));
    QTest::qWait(700);
    // The second value of the first row; every other row stays on its first value.
    QList<QPushButton*> choices;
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
    EXPECT_EQ(QString::fromStdString(films.getChannelFilter()->filterName), chosen->text());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !videoRows(films.listView()).empty(); }, 20000));
    QTest::qWait(700);
    std::vector<std::string> filtered;
    for (VideoCellView* row : videoRows(films.listView())) {
        filtered.push_back(row->getVideo()->title);
    }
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return !videoRows(top.listView()).empty(); }, 20000));
    VideoListViewController& films = OpenChannel(3);
    portal::Knob slow;
    slow.latency_ms = 1500;
    portal_.knobs().Set(portal::KnobSetting{"", slow});
    struct Case {
        const char* what;
        QWidget* screen;
        SortBar* bar;
        std::function<void()> reload;
        std::function<int()> listed;  // the choice the list was loaded with
    };
    const Case cases[] = {
        {"sort order", &films, &films.sortBar(), [&] { films.setChannelType(3); },
         [&] { return films.getSortType(); }},
        {"ranking kind", &top, &top.sortBar(), [&] { top.setChannelType(14, 0); },
         [&] { return top.getTopType(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.screen == &top) {
            app_->window().popScreen();
            app_->window().selectTab(VexaVideoApp::kTopListPosition);
        }
        const int before = c.listed();
        c.reload();
        ASSERT_TRUE(isWaiting(c.screen));
        ChoiceButton* other = nullptr;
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
        EXPECT_EQ(c.listed(), c.bar->segment()) << "the list is what the control shows";
    }
    portal_.knobs().Clear(std::nullopt);
}

// A list as long as a page may be: only the rows drawn ask for their detail (for the picture);
// rows scrolled to ask then.
TEST_F(Browse, RowsAskForWhatTheyShowOnlyOnceDrawn) {
    TopListViewController& top = app_->topListScreen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !videoRows(top.listView()).empty(); }, 20000));
    QTest::qWait(500);
    const std::string detail = portal_.Url(portal::Service::kVideoSite, "/api/getVideoInfo.php");
    const std::string path = QUrl(QString::fromStdString(detail)).path().toStdString();
    std::vector<Video> rows(kMaxListRows);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].title = "第" + std::to_string(i + 1) + "行";
        rows[i].videoInfoUrl = detail + "?url=" + portal_.RootUrl("/v/b/10001-1.html");
    }
    VideoListView& list = top.listView();
    const size_t before = portal_.Served(path);
    list.cleanListView();
    appendVideoRows(list, rows, top, app_->screenServices());
    relayoutListView(list, RowKind::kVideoCell, 0, false);
    // The first asks arrive, then a moment for any more to come.
    EXPECT_TRUE(QTest::qWaitFor([&] { return portal_.Served(path) > before; }, 20000))
        << "the rows on the screen ask";
    QTest::qWait(1500);
    const size_t asked = portal_.Served(path) - before;
    EXPECT_LE(asked * 73, static_cast<size_t>(list.height()) + 2 * 73)
        << asked << " asked for " << list.height() << " points of rows";
    list.setContentOffset(list.contentHeight() - list.height());
    EXPECT_TRUE(QTest::qWaitFor([&] { return portal_.Served(path) - before > asked; }, 20000))
        << "the rows scrolled to ask";
    QTest::qWait(1500);
    const size_t afterScroll = portal_.Served(path) - before;
    EXPECT_LT(afterScroll, rows.size() / 2);
}

TEST_F(Browse, WatchLaterAndFavouriteOnARow) {
    VideoListViewController& news = OpenChannel(0);
    PhoneWindow& window = app_->window();
    VideoCellView* row = videoRows(news.listView()).front();
    const std::string title = row->getVideo()->title;
    EXPECT_EQ(window.tabBadge(VexaVideoApp::kMySpacePosition), "");

    QTest::mouseClick(row->laterSeeButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toastText(window) == "添加成功"; }, 5000));
    EXPECT_EQ(window.tabBadge(VexaVideoApp::kMySpacePosition), "1");
    EXPECT_EQ(row->laterSeeButton()->accessibleDescription(), "marked");
    screenshot(window, "watch_later_added.png");
    std::optional<std::vector<StoredVideo>> later = DatabaseHelper().getVideos(kWatchLater);
    ASSERT_TRUE(later && later->size() == 1);
    EXPECT_EQ(later->front().title, title);

    QTest::mouseClick(row->collectButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toastText(window) == "收藏成功"; }, 5000));
    EXPECT_EQ(DatabaseHelper().getVideosNumber(kFavourites), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->collectButton()->isEnabled(); }, 5000));
    QTest::mouseClick(row->collectButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toastText(window) == "取消收藏"; }, 5000));
    EXPECT_EQ(DatabaseHelper().getVideosNumber(kFavourites), 0);

    // A list made again knows what is saved.
    news.refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !videoRows(news.listView()).empty(); }, 20000));
    VideoCellView* again = videoRows(news.listView()).front();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return again->laterSeeButton()->accessibleDescription() == "marked"; }, 5000));
    EXPECT_EQ(again->collectButton()->accessibleDescription(), "");
}

TEST_F(Browse, ThePickerOpensTheChannelAndIsClearAgainOnReturn) {
    PhoneWindow& window = app_->window();
    window.selectTab(VexaVideoApp::kChannelPosition);
    EXPECT_EQ(window.navigationTitle(), "频道");
    QTest::qWait(300);
    screenshot(window, "channel_picker.png");
    ChannelButtonView* sports = nullptr;
    for (ChannelButtonView* button : app_->channelScreen().buttons()) {
        if (button->title() == "体育") {
            sports = button;
        }
    }
    ASSERT_NE(sports, nullptr);
    QTest::mouseClick(sports, Qt::LeftButton);
    auto* list = dynamic_cast<VideoListViewController*>(window.topScreen());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getChannelType(), 1);
    EXPECT_EQ(window.navigationTitle(), "体育频道");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !videoRows(list->listView()).empty(); }, 20000));
    QTest::qWait(600);
    screenshot(window, "sports_channel.png");

    window.popScreen();
    QTest::qWait(50);
    EXPECT_EQ(window.navigationTitle(), "频道");
    for (ChannelButtonView* button : app_->channelScreen().buttons()) {
        EXPECT_FALSE(button->highlighted()) << button->title().toStdString();
    }
}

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
    for (QLabel* label : list->findChildren<QLabel*>()) {
        if (label->accessibleDescription() == "empty list, tap to reload") {
            picture = label;
        }
    }
    ASSERT_NE(picture, nullptr);
    QTest::mouseClick(picture, Qt::LeftButton);
    EXPECT_FALSE(list->emptyPanelShown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->emptyPanelShown(); }, 5000));
}

TEST_F(Browse, CommentRowsSayHowOldEachCommentIs) {
    VideoListView list(nullptr);
    list.resize(320, 300);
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
        EXPECT_EQ(row->mapTo(&list, QPoint()).y(),
                  static_cast<int>(i) * CommentCellView::kRowHeight);
    }
    EXPECT_EQ(list.contentHeight(), 301) << "a short list can still be pulled";
    list.show();
    QTest::qWait(100);
    screenshot(list, "comment_rows.png");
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
        QTest::mouseMove(&gallery, start + QPoint(-c.drag, 0));
        EXPECT_EQ(views[0]->x() != 0, c.follows) << c.drag;
        QTest::mouseRelease(&gallery, Qt::LeftButton, {}, start + QPoint(-c.drag, 0));
        EXPECT_EQ(gallery.getCurrentIndex(), c.index) << c.drag;
        EXPECT_EQ(changes, c.index != 0 ? 1 : 0) << c.drag;
    }
}

}  // namespace
}  // namespace vexa
