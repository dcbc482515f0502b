// The top lists as the app opens on them: the whole site's daily ranking, the category panel
// with a category that has no daily ranking, and the two ranking kinds.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "tests/ui/browse_fixture.h"
#include "ui/browse/fold_out_panel.h"
#include "ui/browse/top_list_view_controller.h"
#include "ui/widgets/choice_button.h"

namespace vexa {
namespace {

using test::screenshot;

class TopLists : public Browse {
protected:
    TopListViewController& Top() { return app_->topListScreen(); }
    QAbstractButton* Button(const QString& name) {
        for (QAbstractButton* button : Top().findChildren<QAbstractButton*>()) {
            if (button->accessibleName() == name) {
                return button;
            }
        }
        ADD_FAILURE() << "no button " << name.toStdString();
        return nullptr;
    }
    bool Listed() { return !videoRows(Top().listView()).empty(); }
};

TEST_F(TopLists, LaunchListsTheWholeSitesDailyRankingAsThePlayList) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return Listed(); }, 20000));
    EXPECT_EQ(Top().getChannelType(), 14);
    EXPECT_EQ(Top().getTopType(), 0);
    EXPECT_EQ(app_->window().navigationTitle(), "排行榜");
    const std::vector<int> rows = videoRows(Top().listView());
    EXPECT_LE(rows.size(), 20u);
    EXPECT_EQ(app_->playList().videoList().size(), rows.size());
    QTest::qWait(700);
    screenshot(app_->window(), "top_list.png");
}

TEST_F(TopLists, ACategoryWithoutADailyRankingShowsTheEmptyPanelAndTheScreenStaysUsable) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return Listed(); }, 20000));
    QTest::mouseClick(Button("分类"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Top().categoryPanel().height() > 0; }, 2000));
    QTest::qWait(600);
    screenshot(app_->window(), "top_list_categories.png");

    QTest::mouseClick(Button("分类：教育"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Top().emptyPanelShown(); }, 5000));
    EXPECT_FALSE(Listed());
    EXPECT_TRUE(Top().categoryPanel().isOpen()) << "the panel stays open";
    screenshot(app_->window(), "top_list_education_daily.png");

    // The next choice loads: the failed one left nothing waiting.
    QTest::mouseClick(Button("分类：新闻"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Listed(); }, 20000));
    EXPECT_FALSE(Top().emptyPanelShown());
    EXPECT_EQ(Top().getChannelType(), 0);
    EXPECT_TRUE(dynamic_cast<ChoiceButton*>(Button("分类：新闻"))->isChosen());

    // Education does have a forwarding ranking.
    QTest::mouseClick(Button("微博热传"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Top().getTopType() == 1 && Listed(); }, 20000));
    QTest::mouseClick(Button("分类：教育"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Top().getChannelType() == 17 && Listed(); }, 20000));
    EXPECT_FALSE(Top().emptyPanelShown());
    QTest::keyClick(&Top(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Top().categoryPanel().isOpen(); }, 2000));
}

}  // namespace
}  // namespace vexa
