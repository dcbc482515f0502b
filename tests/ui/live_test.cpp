// The live tab against the stand-in portal, whose matches of today sit around the present:
// one on air, two to come, one over. The sections, their rows, and a tap on the match on air.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "tests/ui/browse_fixture.h"
#include "ui/live/live_list_view_controller.h"
#include "ui/shell/screen_services.h"

namespace vexa {
namespace {

using test::desktopScreenshot;
using test::screenshot;

std::vector<int> rowsOf(const VideoRowList& list, VideoRowItem::Kind kind) {
    std::vector<int> rows;
    for (int row = 0; row < list.rows().rowCount(); ++row) {
        if (list.rows().item(row).kind == kind) {
            rows.push_back(row);
        }
    }
    return rows;
}

std::vector<QString> sectionTitles(const VideoRowList& list) {
    std::vector<QString> titles;
    for (int row : rowsOf(list, VideoRowItem::Kind::kSection)) {
        titles.push_back(list.rows().item(row).title());
    }
    return titles;
}

TEST_F(Browse, TheLiveTabListsWhatIsOnAirAndWhatIsToComeAndPlaysTheMatchOnAir) {
    std::optional<LiveVideo> played;
    app_->screenServices().playLive = [&](const LiveVideo& video) { played = video; };
    PhoneWindow& window = app_->window();
    window.selectTab(VexaVideoApp::kLivePosition);
    LiveListViewController& live = app_->liveScreen();
    VideoRowList& list = live.listView();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !rowsOf(list, VideoRowItem::Kind::kLive).empty(); }, 20000));
    EXPECT_EQ(window.navigationTitle(), "直播");
    EXPECT_EQ(sectionTitles(live.listView()), (std::vector<QString>{"正在直播", "未来其它"}));
    const std::vector<int> rows = rowsOf(list, VideoRowItem::Kind::kLive);
    ASSERT_EQ(rows.size(), 3u) << "the match that is over is not listed";
    EXPECT_EQ(list.rows().item(rows[0]).live.getState(), 0);
    EXPECT_EQ(list.rows().item(rows[1]).live.getState(), 2);
    const QString time = liveTimeText(list.rows().item(rows[0]).live);
    EXPECT_TRUE(time.contains("月")) << time.toStdString();
    QTest::qWait(600);
    screenshot(window, "live.png");

    // A tap (press and release on the row) plays the match on air, its section the play list.
    tapRow(list, rows[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return played.has_value(); }, 2000));
    EXPECT_EQ(played->livecastId, 9001);
    EXPECT_EQ(app_->playList().videoList().size(), 1u);
    // Last: a resize lays the rows out anew.
    desktopScreenshot(window, "live_desktop.png");
}

}  // namespace
}  // namespace vexa
