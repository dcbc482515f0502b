// Offline browsing in the app: what the screens showed while the portal answered shows again,
// marked "离线" with its age, once the app starts without a network; a page never read shows
// the empty panel as before, and a pull to refresh asks the portal again.
#include <QAbstractButton>
#include <QMessageBox>
#include <QToolButton>

#include "data/offline_answers.h"
#include "tests/ui/browse_fixture.h"
#include "tools/vexa-portal/services.h"
#include "ui/browse/top_list_view_controller.h"
#include "ui/detail/video_info_view_controller.h"
#include "ui/lists/comment_cell_view.h"
#include "ui/live/live_list_view_controller.h"
#include "ui/widgets/offline_mark.h"

namespace vexa {
namespace {

using namespace std::chrono_literals;
using test::screenshot;

// The offline mark's text where the screen shows one; empty where it shows none.
QString offlineMark(const QWidget& screen) {
    for (const QLabel* label : screen.findChildren<QLabel*>()) {
        if (label->accessibleDescription() == "offline mark" && label->isVisible()) {
            return label->text();
        }
    }
    return {};
}

size_t liveRowsOf(const VideoRowList& list) {
    size_t rows = 0;
    for (int row = 0; row < list.rows().rowCount(); ++row) {
        rows += list.rows().item(row).kind == VideoRowItem::Kind::kLive ? 1 : 0;
    }
    return rows;
}

// A mark as the screens show it: "离线 · " and an age; how old exactly the table below tells.
bool marked(const QString& text) {
    return text.startsWith("离线 · ") && text.endsWith("更新");
}

TEST(OfflineMarkText, SaysHowOldWhatIsShownIs) {
    struct Case {
        std::chrono::seconds age;
        const char* text;
    };
    const Case cases[] = {
        {-5s, "刚刚更新"},  // a clock set back since
        {0s, "刚刚更新"},
        {59s, "刚刚更新"},
        {60s, "1分钟前更新"},
        {5min + 59s, "5分钟前更新"},
        {59min + 59s, "59分钟前更新"},
        {1h, "1小时前更新"},
        {3h + 20min, "3小时前更新"},
        {23h + 59min, "23小时前更新"},
        {24h, "1天前更新"},
        {49h, "2天前更新"},
        {24h * 400, "400天前更新"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OfflineMark::ageText(c.age).toStdString(), c.text) << c.age.count();
    }
}

TEST(OfflineMarkText, TellsTheOldestAnswerOfALoadUntilTheNextLoad) {
    test::testApplication();
    QWidget list;
    list.resize(320, 400);
    OfflineMark mark(&list);
    list.show();
    const auto now = std::chrono::system_clock::now();
    mark.keptFrom(now - 3h - 1min);
    EXPECT_EQ(offlineMark(list), "离线 · 3小时前更新");
    mark.keptFrom(now - 5min);
    EXPECT_EQ(offlineMark(list), "离线 · 3小时前更新");
    EXPECT_EQ(mark.geometry().bottomLeft(), QPoint(8, list.height() - 9)) << "in the corner";
    mark.clear();
    EXPECT_EQ(offlineMark(list), "");
    mark.keptFrom(now - 2min);
    EXPECT_EQ(offlineMark(list), "离线 · 2分钟前更新");
}

class Offline : public Browse {
protected:
    void Configure(AppOptions& /*options*/) override {
        useAnswerCache(std::make_shared<AnswerCache>(folder_.path() + "/cache/answers"));
    }
    void TearDown() override {
        Browse::TearDown();
        useAnswerCache(nullptr);
        setNetworkKnownDown(false);
    }

    // The no-network alert a launch without a network shows: "继续使用" keeps the app open.
    void StayOffline() {
        QMessageBox* alert = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QMessageBox* box : app_->window().findChildren<QMessageBox*>()) {
                    if (box->isVisible() && box->accessibleDescription() == "alert 104") {
                        alert = box;
                    }
                }
                return alert != nullptr;
            },
            5000));
        for (QAbstractButton* button : alert->buttons()) {
            if (button->text() == "继续使用") {
                button->click();
            }
        }
    }

    // The live tab's rows, once some are shown.
    size_t LiveRows() {
        app_->window().selectTab(VexaVideoApp::kLivePosition);
        VideoRowList& list = app_->liveScreen().listView();
        EXPECT_TRUE(QTest::qWaitFor([&] { return liveRowsOf(list) > 0; }, 20000));
        return liveRowsOf(list);
    }

    // The top list's rows, once some are shown.
    std::vector<std::string> TopListTitles() {
        VideoRowList& list = app_->topListScreen().listView();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !videoRows(list).empty(); }, 20000));
        return videoTitles(list);
    }

    // A news clip with comments, opened from its channel's row; its detail once its comments
    // show.
    VideoInfoViewController* OpenClipWithComments(Video* opened) {
        VideoRowList& list = OpenChannel(channel_type::kNews).listView();
        for (int row : videoRows(list)) {
            const Video& video = list.rows().item(row).video;
            const portal::Clip* clip = nullptr;
            for (const portal::Clip& candidate : portal_.catalogue().clips()) {
                if (candidate.title == video.title) {
                    clip = &candidate;
                }
            }
            if (clip != nullptr && clip->vid % 26 > 0) {
                *opened = video;
                tapRow(list, row, RowButton::kInfo);
                break;
            }
        }
        auto* detail = dynamic_cast<VideoInfoViewController*>(app_->window().topScreen());
        EXPECT_NE(detail, nullptr);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return detail && detail->commentRows().size() > 0; }, 20000));
        return detail;
    }
};

TEST_F(Offline, WhatWasShownShowsMarkedWithoutTheNetworkAndAPageNeverReadShowsEmpty) {
    // Online: the top list, live, home, the news channel and a clip's detail with its
    // comments.
    const std::vector<std::string> top = TopListTitles();
    EXPECT_EQ(offlineMark(app_->topListScreen()), "") << "the portal answered";
    const size_t live = LiveRows();
    OpenHome();
    const std::vector<std::string> home = videoTitles(app_->homeScreen().listView());
    Video clip;
    VideoInfoViewController* detail = OpenClipWithComments(&clip);
    ASSERT_NE(detail, nullptr);
    const size_t comments = detail->commentRows().size();
    EXPECT_EQ(offlineMark(*detail), "");

    portal_.Stop();
    Launch(NetworkStatus::NotReachable);
    ASSERT_NO_FATAL_FAILURE(StayOffline());
    EXPECT_EQ(TopListTitles(), top);
    EXPECT_TRUE(marked(offlineMark(app_->topListScreen())));
    screenshot(app_->window(), "offline_top_list.png");

    EXPECT_EQ(LiveRows(), live);
    EXPECT_TRUE(marked(offlineMark(app_->liveScreen())));
    OpenHome();
    EXPECT_EQ(videoTitles(app_->homeScreen().listView()), home);
    EXPECT_TRUE(marked(offlineMark(app_->homeScreen())));

    auto& news = OpenChannel(channel_type::kNews);
    EXPECT_TRUE(marked(offlineMark(news)));
    app_->screenServices().showDetail(clip);
    detail = dynamic_cast<VideoInfoViewController*>(app_->window().topScreen());
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return detail->commentRows().size() == comments && detail->videoInfo(); }, 20000));
    EXPECT_TRUE(marked(offlineMark(*detail)));
    QTest::qWait(300);
    screenshot(app_->window(), "offline_detail.png");

    // A channel never opened: nothing kept, the empty panel as without the cache.
    app_->showChannelType(channel_type::kSports);
    auto* sports = dynamic_cast<VideoListViewController*>(app_->window().topScreen());
    ASSERT_NE(sports, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sports->emptyPanelShown(); }, 20000));
    EXPECT_TRUE(videoRows(sports->listView()).empty());
    EXPECT_EQ(offlineMark(*sports), "");
    screenshot(app_->window(), "offline_never_read.png");
}

TEST_F(Offline, WithoutANetworkTheKeptListShowsAndAPullToRefreshAsksThePortal) {
    const auto topListsServed = [&] {
        size_t served = 0;
        for (const portal::Service ranking :
             {portal::Service::kRankingA, portal::Service::kRankingB}) {
            served += portal_.Served(std::string(portal::ServicePrefix(ranking)) +
                                     "/ws/GetTopDataList.php");
        }
        return served;
    };
    const std::vector<std::string> top = TopListTitles();
    const size_t asked = topListsServed();
    ASSERT_GT(asked, 0u);

    // The portal still answers, but the watch says there is no network: the kept list shows
    // without asking it.
    Launch(NetworkStatus::NotReachable);
    ASSERT_NO_FATAL_FAILURE(StayOffline());
    EXPECT_EQ(TopListTitles(), top);
    EXPECT_TRUE(marked(offlineMark(app_->topListScreen())));
    EXPECT_EQ(topListsServed(), asked);

    VideoRowList& list = app_->topListScreen().listView();
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_F5);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return offlineMark(app_->topListScreen()).isEmpty() && !videoRows(list).empty(); },
        20000));
    EXPECT_EQ(videoTitles(list), top);
    EXPECT_GT(topListsServed(), asked);
}

}  // namespace
}  // namespace vexa
