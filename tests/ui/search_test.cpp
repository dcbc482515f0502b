// Search as a user meets it against the stand-in portal: the keyword cloud, a keyword's
// results with their kind, a typed query with Enter (blank text opens nothing, Escape clears
// the field), paging from page 0 to the no-more toast, and the results as the play list.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/ui/browse_fixture.h"
#include "ui/browse/fold_out_panel.h"
#include "ui/search/search_result_view_controller.h"
#include "ui/search/search_view_controller.h"

namespace vexa {
namespace {

using test::desktopScreenshot;
using test::screenshot;

class Search : public Browse {
protected:
    SearchViewController& OpenSearch() {
        PhoneWindow& window = app_->window();
        window.searchClicked();
        auto* search = dynamic_cast<SearchViewController*>(window.topScreen());
        EXPECT_NE(search, nullptr);
        return *search;
    }
    SearchResultViewController* Results() {
        return dynamic_cast<SearchResultViewController*>(app_->window().topScreen());
    }
};

TEST_F(Search, AKeywordFromTheCloudSearchesItsKind) {
    SearchViewController& search = OpenSearch();
    EXPECT_EQ(app_->window().navigationTitle(), "搜索视频");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search.keywordButtons().empty(); }, 20000));
    QTest::qWait(100);
    screenshot(app_->window(), "search_keywords.png");
    desktopScreenshot(app_->window(), "search_keywords_desktop.png");
    QPushButton* keyword = search.keywordButtons().front();
    const QString word = keyword->text();
    QTest::mouseClick(keyword, Qt::LeftButton);
    SearchResultViewController* results = Results();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(app_->window().navigationTitle(), "搜索结果：" + word);
    EXPECT_EQ(results->filterType(), SearchViewController::kKeywordKind);
    EXPECT_EQ(results->sortType(), 0);
    EXPECT_EQ(results->shownKind(), SearchViewController::kKeywordKind) << "the panel shows 新闻";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !videoRows(results->listView()).empty() || results->emptyPanelShown(); },
        20000));
    QTest::qWait(600);
    screenshot(app_->window(), "search_keyword_results.png");
}

TEST_F(Search, TheFieldSearchesOnEnterIgnoresBlankTextAndEscapeClearsIt) {
    SearchViewController& search = OpenSearch();
    QLineEdit& field = search.searchField();
    field.setFocus();
    QTest::keyClicks(&field, "   ");
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(app_->window().topScreen(), &search) << "spaces open nothing";
    QTest::keyClicks(&field, "abc");
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_EQ(field.text(), "");

    field.setText(" 新闻回顾 ");
    QTest::keyClick(&field, Qt::Key_Return);
    SearchResultViewController* results = Results();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->keyword(), "新闻回顾");
    EXPECT_EQ(results->filterType(), 0);
    EXPECT_EQ(results->shownKind(), 0) << "the panel shows the kind searched: all";
    VideoRowList& list = results->listView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !videoRows(list).empty(); }, 20000));
    const size_t firstPage = videoRows(list).size();
    EXPECT_EQ(firstPage, 20u);
    EXPECT_EQ(results->pageIndex(), 0);
    EXPECT_EQ(app_->playList().videoList().size(), firstPage) << "the results are the play list";
    QTest::qWait(600);
    results->kindPanel().hide(false, false);
    screenshot(app_->window(), "search_typed_results.png");
    results->kindPanel().hide(true, false);

    // Scrolled to the end: page 1 below page 0, then an empty page 2 and the no-more toast.
    // (A drag would fling on into the page that came, which asks for the next one too.)
    const auto scrollToEnd = [&] { list.setContentOffset(list.contentHeight()); };
    scrollToEnd();
    ASSERT_TRUE(QTest::qWaitFor([&] { return videoRows(list).size() > firstPage; }, 20000));
    EXPECT_EQ(results->pageIndex(), 1);
    EXPECT_EQ(videoRows(list).size(), 30u);
    QTest::qWait(700);
    scrollToEnd();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return toastText(app_->window()) == "没有更多视频了" ||
                   toastText(*results) == "没有更多视频了";
        },
        20000));
    EXPECT_EQ(results->pageIndex(), 2) << "the counter stays on the empty page";
    EXPECT_EQ(videoRows(list).size(), 30u);
    screenshot(app_->window(), "search_no_more.png");
    // Last: a desktop's window shows the end of a page at once, which asks for the next.
    desktopScreenshot(app_->window(), "search_typed_results_desktop.png");
}

}  // namespace
}  // namespace vexa
