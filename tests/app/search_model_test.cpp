// The search models against the fake portal: which calls a query, kind, sort or pull makes,
// and what each answer (or failure) leads the view to show.
#include "app/search_model.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/app/test_records.h"
#include "tests/support/fake_portal_client.h"

namespace vexa {
namespace {

using Videos = std::vector<Video>;
using Words = std::vector<std::string>;
using test::FakePortalClient;

// Builds `count` portal records with ids from 1 and titles "v1", "v2" and so on.
Videos Rows(int count) {
    Videos videos;
    for (int i = 0; i < count; ++i) {
        videos.push_back(test::portal(i + 1, "v" + std::to_string(i + 1)));
    }
    return videos;
}

TEST(SearchKeywords, BlankWordsAreDroppedAndAFailureLeavesTheCloudEmpty) {
    FakePortalClient portal;
    {
        SearchKeywordsModel model(portal);
        Words shown;
        model.keywordsShown = [&](const Words& words) { shown = words; };
        // Building the model asks for the keywords at once.
        EXPECT_EQ(portal.asked(), Words{"searchKeywords"});
        // The empty word is dropped and the order of the rest kept.
        portal.answer(portal.last("searchKeywords"), Words{"新闻", "", "体育"});
        EXPECT_EQ(shown, (Words{"新闻", "体育"}));
    }
    SearchKeywordsModel failing(portal);
    bool told = false;
    failing.keywordsShown = [&](const Words&) { told = true; };
    // A failed call never calls the view and leaves the keywords empty.
    portal.fail<Words>(portal.last("searchKeywords"), "refused");
    EXPECT_FALSE(told);
    EXPECT_TRUE(failing.keywords().empty());

    // A screen that goes before the answer is not answered.
    auto gone = std::make_unique<SearchKeywordsModel>(portal);
    const PortalCall call = portal.last("searchKeywords");
    gone.reset();
    // Once the model is destroyed its call is given up, so the answer is refused.
    EXPECT_FALSE(portal.answer(call, Words{"x"}));
}

class SearchResults : public ::testing::Test {
protected:
    void SetUp() override {
        model_.loadStarted = [this] { told_.push_back("started"); };
        model_.rowsAdded = [this](const Videos& page) {
            told_.push_back("rows " + std::to_string(page.size()));
        };
        model_.emptyShown = [this] { told_.push_back("empty"); };
        model_.noMoreShown = [this] { told_.push_back("no more"); };
        model_.loadEnded = [this] { told_.push_back("ended"); };
        model_.keptFrom = [this](auto) { told_.push_back("kept"); };
    }
    Words Told() { return std::exchange(told_, {}); }

    FakePortalClient portal_;
    SearchResultsModel model_{portal_};
    Words told_;
};

TEST_F(SearchResults, PagesFromZeroOneAtATimeUntilNoMore) {
    // The query takes the keyword, a kind (filter) and a sort, all of which appear in every call
    // below.
    model_.setQuery("猫", 3, 0);
    model_.search();
    // A further page is refused while page 0 loads.
    EXPECT_FALSE(model_.showMore()) << "no next page while page 0 loads";
    portal_.answer(portal_.last("searchVideos"), Rows(10));
    ASSERT_TRUE(model_.showMore());
    // Only one later page loads at a time.
    EXPECT_FALSE(model_.showMore()) << "one page at a time";
    portal_.answer(portal_.last("searchVideos"), Rows(4));
    // An empty or failed later page says "no more"; the next pull asks for the page after.
    ASSERT_TRUE(model_.showMore());
    portal_.fail<Videos>(portal_.last("searchVideos"), "timed out");
    ASSERT_TRUE(model_.showMore());
    portal_.answer(portal_.last("searchVideos"), Videos{});
    // Page numbers keep rising after a failed page and after an empty one.
    EXPECT_EQ(portal_.asked(), (Words{"searchVideos 猫 page=0 filter=3 sort=0",
                                      "searchVideos 猫 page=1 filter=3 sort=0",
                                      "searchVideos 猫 page=2 filter=3 sort=0",
                                      "searchVideos 猫 page=3 filter=3 sort=0"}));
    // A failed and an empty later page both report "no more" before ending.
    EXPECT_EQ(Told(), (Words{"started", "rows 10", "ended", "rows 4", "ended", "no more", "ended",
                             "no more", "ended"}));
}

TEST_F(SearchResults, AnEmptyFailedOrKeptFirstPage) {
    const struct {
        bool fail;
        int rows;
        bool kept;
        Words told;
    } cases[] = {
        {false, 0, false, {"started", "empty", "ended"}},
        {true, 0, false, {"started", "empty", "ended"}},
        {false, 2, true, {"started", "kept", "rows 2", "ended"}},
    };
    model_.setQuery("q", 0, 0);
    for (const auto& c : cases) {
        model_.search();
        const PortalCall call = portal_.last("searchVideos");
        if (c.fail) {
            portal_.fail<Videos>(call, "refused");
        } else {
            portal_.answer(call, Rows(c.rows),
                           c.kept ? std::optional(std::chrono::system_clock::now()) : std::nullopt);
        }
        EXPECT_EQ(Told(), c.told) << c.fail << c.rows;
        EXPECT_FALSE(model_.loading());
    }
}

TEST_F(SearchResults, KindAndSortAreRefusedWhilePageZeroLoadsAndRestartOtherwise) {
    model_.setQuery("q", 0, 1);
    model_.search();
    // Kind and sort are refused while page 0 loads, leaving the query's values unchanged.
    EXPECT_FALSE(model_.chooseKind(5));
    EXPECT_FALSE(model_.chooseSort(2));
    EXPECT_EQ(model_.filterType(), 0);
    EXPECT_EQ(model_.sortType(), 1);
    portal_.answer(portal_.last("searchVideos"), Rows(3));

    // A later page loading does not hold the controls: the new query replaces it.
    ASSERT_TRUE(model_.showMore());
    const PortalCall later = portal_.last("searchVideos");
    // Choosing a kind while page 1 loads gives that call up and asks for page 0 afresh.
    ASSERT_TRUE(model_.chooseKind(5));
    EXPECT_FALSE(portal_.waiting(later));
    portal_.answer(portal_.last("searchVideos"), Rows(1));
    ASSERT_TRUE(model_.chooseSort(2));
    // The sort change restarts from page 0 and keeps the kind chosen before.
    EXPECT_EQ(portal_.asked(true), Words{"searchVideos q page=0 filter=5 sort=2"});

    // A pull while page 0 loads asks again; an empty keyword keeps the query's.
    model_.setQuery("", 7, 2);
    model_.search();
    EXPECT_EQ(portal_.asked(true), Words{"searchVideos q page=0 filter=7 sort=2"});
}

}  // namespace
}  // namespace vexa
