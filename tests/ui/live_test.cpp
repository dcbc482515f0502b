// The live tab against the stand-in portal, whose matches of today sit around the present:
// one on air, two to come, one over. The sections, their rows, and a tap on the match on air.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "tests/ui/browse_fixture.h"
#include "ui/live/live_list_view_controller.h"
#include "ui/live/video_live_cell_view.h"
#include "ui/shell/screen_services.h"

namespace vexa {
namespace {

using test::desktopScreenshot;
using test::screenshot;

std::vector<VideoLiveCellView*> liveRows(VideoListView& list) {
    std::vector<VideoLiveCellView*> rows;
    for (QWidget* row : list.rows()) {
        if (auto* live = dynamic_cast<VideoLiveCellView*>(row)) {
            rows.push_back(live);
        }
    }
    return rows;
}

std::vector<QString> sectionTitles(VideoListView& list) {
    std::vector<QString> titles;
    for (QWidget* row : list.rows()) {
        if (auto* label = dynamic_cast<QLabel*>(row);
            label != nullptr && label->accessibleDescription() == "live section") {
            titles.push_back(label->text());
        }
    }
    return titles;
}

TEST_F(Browse, TheLiveTabListsWhatIsOnAirAndWhatIsToComeAndPlaysTheMatchOnAir) {
    std::optional<LiveVideo> played;
    app_->screenServices().playLive = [&](const LiveVideo& video) { played = video; };
    PhoneWindow& window = app_->window();
    window.selectTab(VexaVideoApp::kLivePosition);
    LiveListViewController& live = app_->liveScreen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !liveRows(live.listView()).empty(); }, 20000));
    EXPECT_EQ(window.navigationTitle(), "直播");
    EXPECT_EQ(sectionTitles(live.listView()), (std::vector<QString>{"正在直播", "未来其它"}));
    const std::vector<VideoLiveCellView*> rows = liveRows(live.listView());
    ASSERT_EQ(rows.size(), 3u) << "the match that is over is not listed";
    EXPECT_EQ(rows[0]->getLiveVideo().getState(), 0);
    EXPECT_EQ(rows[1]->getLiveVideo().getState(), 2);
    EXPECT_TRUE(rows[0]->timeText().contains("月")) << rows[0]->timeText().toStdString();
    QTest::qWait(600);
    screenshot(window, "live.png");

    // A tap (press and release on the row) plays the match on air, its section the play list.
    VideoListView& list = live.listView();
    const QPoint onRow = rows[0]->mapTo(&list, rows[0]->rect().center());
    QTest::mouseClick(&list, Qt::LeftButton, {}, onRow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return played.has_value(); }, 2000));
    EXPECT_EQ(played->livecastId, 9001);
    EXPECT_EQ(app_->playList().videoList().size(), 1u);
    // Last: a resize lays the rows out anew.
    desktopScreenshot(window, "live_desktop.png");
}

}  // namespace
}  // namespace vexa
