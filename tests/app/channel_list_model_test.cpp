// The channel list and rankings models against the fake portal: which calls a choice makes,
// and what each answer (or failure) leads the view to show.
#include "app/channel_list_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "app/top_list_model.h"
#include "app/video_row_look.h"
#include "tests/app/test_records.h"
#include "tests/support/fake_portal_client.h"

namespace vexa {
namespace {

using Videos = std::vector<Video>;
using test::FakePortalClient;

// Builds count portal videos with consecutive ids from firstId, each titled "v" plus its id. For
// example, Rows(2, 4) gives ids 4 and 5, which is what the second-page checks expect after a first
// page of 1 to 3.
Videos Rows(int count, int firstId = 1) {
    Videos videos;
    for (int i = 0; i < count; ++i) {
        videos.push_back(test::portal(firstId + i, "v" + std::to_string(firstId + i)));
    }
    return videos;
}

// Marks the video as channel_type::kManualItem. A shareable pick gets a share address; any other
// gets an empty shareUrl. The home test relies on that empty address to tell the two picks apart.
Video HandPicked(int id, bool shareable) {
    Video video = test::portal(id, "pick" + std::to_string(id));
    video.channelType = channel_type::kManualItem;
    video.shareUrl = shareable ? "http://portal.test/share/" + std::to_string(id) : "";
    return video;
}

// Reduces videos to their ids in order, so the checks compare plain lists of numbers instead of
// whole records.
std::vector<int> Ids(const Videos& videos) {
    std::vector<int> ids;
    for (const Video& video : videos) {
        ids.push_back(video.videoId);
    }
    return ids;
}

// What the view was told, one word each, in order.
class ChannelList : public ::testing::Test {
protected:
    // Every callback but pageArrived appends one word to told_. rowsAdded reports "rows F+R", with
    // F the focus count and R the row count. pageArrived instead overwrites playList_ with that
    // page's ids, so playList_ holds only the latest page, never the rows gathered so far.
    void SetUp() override {
        model_.loadStarted = [this] { told_.push_back("started"); };
        model_.rowsAdded = [this](const ChannelRows& added) {
            told_.push_back("rows " + std::to_string(added.focus.size()) + "+" +
                            std::to_string(added.rows.size()));
        };
        model_.pageArrived = [this](const Videos& page) { playList_ = Ids(page); };
        model_.emptyShown = [this] { told_.push_back("empty"); };
        model_.noMoreShown = [this] { told_.push_back("no more"); };
        model_.loadEnded = [this] { told_.push_back("ended"); };
    }
    // Hands back what was told and leaves told_ empty, so each check sees only what happened since
    // the previous call.
    std::vector<std::string> Told() { return std::exchange(told_, {}); }

    FakePortalClient portal_;
    // Declared after portal_, so portal_ is already constructed when the model is given a
    // reference to it; members are built in declaration order.
    ChannelListModel model_{portal_};
    std::vector<std::string> told_;
    std::vector<int> playList_;
};

// The first request is channel 0, sort 0, no filter ("-"), page 1. While it is outstanding,
// showMore refuses to ask for page 2.
TEST_F(ChannelList, PagesAddRowsUntilAnEmptyOneSaysNoMore) {
    model_.setChannelType(channel_type::kNews);
    EXPECT_EQ(portal_.asked(), std::vector<std::string>{"channelPage 0 sort=0 filter=- page=1"});
    EXPECT_TRUE(model_.loading());
    EXPECT_FALSE(model_.showMore()) << "no second page while the first loads";
    portal_.answer(portal_.last("channelPage"), Rows(3));
    EXPECT_EQ(Told(), (std::vector<std::string>{"started", "rows 0+3", "ended"}));
    EXPECT_EQ(playList_, (std::vector<int>{1, 2, 3}));

    // The first showMore starts page 2. The second returns false because that page has not
    // answered yet.
    ASSERT_TRUE(model_.showMore());
    EXPECT_FALSE(model_.showMore()) << "one page at a time";
    EXPECT_EQ(portal_.asked(true),
              std::vector<std::string>{"channelPage 0 sort=0 filter=- page=2"});
    portal_.answer(portal_.last("channelPage"), Rows(2, 4));
    // Rows accumulate across pages (1 to 5), while the play list receives only the new page (4 and
    // 5).
    EXPECT_EQ(Ids(model_.rows()), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(playList_, (std::vector<int>{4, 5}));

    // An empty or failed later page keeps the rows; the next pull asks for the page after.
    ASSERT_TRUE(model_.showMore());
    // Page 3 fails, yet the next showMore asks for page 4, so a failure still uses up its page
    // number. The words told confirm that only the first page reports "started". Page 2 then tells
    // "rows 0+2" and "ended"; the failed page 3 and the empty page 4 each tell "no more" and
    // "ended".
    portal_.fail<Videos>(portal_.last("channelPage"), "timed out");
    ASSERT_TRUE(model_.showMore());
    EXPECT_EQ(portal_.asked(true),
              std::vector<std::string>{"channelPage 0 sort=0 filter=- page=4"});
    portal_.answer(portal_.last("channelPage"), Videos{});
    EXPECT_EQ(Told(), (std::vector<std::string>{"rows 0+2", "ended", "no more", "ended", "no more",
                                                "ended"}));
    EXPECT_EQ(model_.rows().size(), 5u);
    EXPECT_FALSE(model_.empty());
}

// Each pass picks a different channel (kFunny, then kSports), so the second pass is a new choice
// rather than a repeat. An empty answer and a failure must both end in the empty panel and leave
// the model idle.
TEST_F(ChannelList, AnEmptyOrFailedFirstPageShowsTheEmptyPanel) {
    for (const bool failed : {false, true}) {
        model_.setChannelType(failed ? channel_type::kSports : channel_type::kFunny);
        const PortalCall call = portal_.last("channelPage");
        // The conditional operator is used only for its side effect: either answering the call
        // with no videos or failing it.
        failed ? portal_.fail<Videos>(call, "refused") : portal_.answer(call, Videos{});
        EXPECT_EQ(Told(), (std::vector<std::string>{"started", "empty", "ended"})) << failed;
        EXPECT_TRUE(model_.empty());
        EXPECT_FALSE(model_.loading());
    }
}

// A refresh or the same channel chosen again while page 1 loads issues no call, so exactly one
// call has been made.
TEST_F(ChannelList, ANewChoiceWhileLoadingReplacesTheLoadAndTheSameOneIsIgnored) {
    model_.setChannelType(channel_type::kMovie);
    const PortalCall first = portal_.last("channelPage");
    model_.refresh();  // the same choice: ignored while it loads
    model_.setChannelType(channel_type::kMovie);
    EXPECT_EQ(portal_.made().size(), 1u);

    // A new sort replaces the outstanding load, and the first call stops waiting.
    // chooseFilter(row, index) then picks entry 2 of filter row 0. The list expected from
    // asked(true) holds only the filtered call. kMovie is asked as channel 3.
    model_.setSortType(1);
    EXPECT_FALSE(portal_.waiting(first));
    ASSERT_TRUE(model_.chooseFilter(0, 2));
    const std::string filter = model_.filter()->filterName;
    EXPECT_EQ(portal_.asked(true),
              std::vector<std::string>{"channelPage 3 sort=1 filter=" + filter + " page=1"});
    // Answering the replaced call returns false and must not change the rows. Only the later
    // one-row answer counts.
    EXPECT_FALSE(portal_.answer(first, Rows(4))) << "the replaced load answers nobody";
    portal_.answer(portal_.last("channelPage"), Rows(1));
    EXPECT_EQ(model_.rows().size(), 1u);

    // Once shown, a pull asks again; another channel forgets the filter.
    model_.refresh();
    EXPECT_EQ(portal_.asked(true),
              std::vector<std::string>{"channelPage 3 sort=1 filter=" + filter + " page=1"});
    model_.setChannelType(channel_type::kNews);
    EXPECT_FALSE(model_.filter());
    EXPECT_EQ(portal_.asked(true),
              std::vector<std::string>{"channelPage 0 sort=1 filter=- page=1"});
    EXPECT_FALSE(model_.chooseFilter(0, 999));
}

// For the music channel, the chosen filters of rows 0 and 2 go into a "musicPage" request. Row 1,
// never chosen, is sent as "-", and sort type 1 is sent as "hot".
TEST_F(ChannelList, TheMusicChannelCombinesItsRows) {
    model_.setChannelType(channel_type::kMusic);
    const auto rows = ChannelFilter::getFilterType(channel_type::kMusic);
    const auto style = ChannelFilter::getChannelFilter(channel_type::kMusic, rows[0])[1];
    const auto era = ChannelFilter::getChannelFilter(channel_type::kMusic, rows[2])[1];
    ASSERT_TRUE(model_.chooseFilter(0, 1));
    ASSERT_TRUE(model_.chooseFilter(2, 1));
    model_.setSortType(1);
    EXPECT_EQ(portal_.asked(true),
              std::vector<std::string>{"musicPage " + style.filterName + " - " + era.filterName +
                                       " - - hot page=1"});
}

// The home channel shows its three parts together, whichever answers last: the gallery, the
// hand-picked items that can be shared, then the list.
TEST_F(ChannelList, HomeWaitsForItsThreePartsInAnyOrder) {
    // The array starts in sorted order, so next_permutation visits all six answer orders before it
    // returns false.
    std::array<std::string, 3> order = {"focusItems", "handPicked", "recommended"};
    do {
        model_.setChannelType(channel_type::kHome);
        EXPECT_EQ(portal_.asked(true),
                  (std::vector<std::string>{"focusItems", "handPicked", "recommended"}));
        std::vector<ChannelRows> added;
        // Replaced on each pass to capture whole ChannelRows. added is declared inside the loop,
        // so every order starts from nothing.
        model_.rowsAdded = [&](const ChannelRows& rows) { added.push_back(rows); };
        for (const std::string& part : order) {
            // Nothing may be added until the last of the three parts has answered.
            EXPECT_TRUE(added.empty());
            const PortalCall call = portal_.last(part);
            if (part == "focusItems") {
                portal_.answer(call, Rows(2, 100));
            } else if (part == "handPicked") {
                portal_.answer(call, Videos{HandPicked(50, true), HandPicked(51, false)});
            } else {
                portal_.answer(call, Rows(3));
            }
        }
        ASSERT_EQ(added.size(), 1u) << order[0] << order[1] << order[2];
        EXPECT_EQ(Ids(added[0].focus), (std::vector<int>{100, 101}));
        // The shareable pick (50) comes before the list rows. The pick with an empty share address
        // (51) is left out.
        EXPECT_EQ(Ids(added[0].rows), (std::vector<int>{50, 1, 2, 3}));
        EXPECT_EQ(playList_, (std::vector<int>{1, 2, 3})) << "only the list becomes the play list";
        EXPECT_FALSE(model_.showMore()) << "the home channel has one page";
        // Leaving for another channel makes the next pass's kHome a new choice, so it issues fresh
        // calls.
        model_.setChannelType(channel_type::kNews);
    } while (std::next_permutation(order.begin(), order.end()));

    // A failed part shows without it; a failed list shows the empty panel.
    model_.setChannelType(channel_type::kHome);
    // Drops the words told so far, including "started", so the check below sees only what the
    // failures lead to.
    Told();
    portal_.fail<Videos>(portal_.last("focusItems"), "refused");
    portal_.answer(portal_.last("handPicked"), Videos{});
    portal_.fail<Videos>(portal_.last("recommended"), "refused");
    // A failed list shows the empty panel even though a failed gallery and an empty hand-picked
    // part were also answered.
    EXPECT_EQ(Told(), (std::vector<std::string>{"empty", "ended"}));
}

// keptFrom receives the time carried with an answer. Here the answer is three hours old, and
// exactly that time must be reported.
TEST_F(ChannelList, KeptAnswersSayWhenAndCleanGivesUpTheCalls) {
    std::vector<std::chrono::system_clock::time_point> kept;
    model_.keptFrom = [&](auto when) { kept.push_back(when); };
    model_.setChannelType(channel_type::kNews);
    const auto when = std::chrono::system_clock::now() - std::chrono::hours(3);
    portal_.answer(portal_.last("channelPage"), Rows(1), when);
    EXPECT_EQ(kept, std::vector{when});

    model_.setSortType(2);
    // clean is called while the sort-2 load is outstanding. Afterwards no call may remain, nothing
    // may be loading, and the rows must be gone.
    model_.clean();
    EXPECT_TRUE(portal_.asked(true).empty());
    EXPECT_FALSE(model_.loading());
    EXPECT_TRUE(model_.rows().empty());
}

// kTopListsChannel and kWholeSite are both asked as "topList 14", so the second setRanking counts
// as the same ranking and is ignored. kSports replaces it as "topList 1", and the first call stops
// waiting.
TEST(TopList, ARankingLoadsOnceAndItsAnswerBecomesTheRows) {
    FakePortalClient portal;
    TopListModel model(portal);
    std::vector<std::string> told;
    model.rowsShown = [&](const Videos& rows) {
        told.push_back("rows " + std::to_string(rows.size()));
    };
    model.emptyShown = [&] { told.push_back("empty"); };

    model.setRanking(TopListModel::kTopListsChannel, 0);  // the tab shows the whole site
    model.setRanking(TopListModel::kWholeSite, 0);        // the same: ignored while it loads
    const PortalCall first = portal.last("topList");
    model.setRanking(channel_type::kSports, 0);  // another replaces it
    EXPECT_EQ(portal.asked(),
              (std::vector<std::string>{"topList 14 top=0 count=20", "topList 1 top=0 count=20"}));
    EXPECT_FALSE(portal.waiting(first));

    // The ranking lists this app's own page first: it is no video.
    Videos answer = Rows(3);
    // Inserts an entry titled as the app's own page at the front. The expected rows 1 to 3 show it
    // is dropped.
    answer.insert(answer.begin(), test::portal(9, "VexaPlumo手机客户端"));
    portal.answer(portal.last("topList"), answer);
    EXPECT_EQ(Ids(model.rows()), (std::vector<int>{1, 2, 3}));

    // A failed refresh and an empty answer for top=1 each tell "empty". The last request carries
    // top=1.
    model.refresh();
    portal.fail<Videos>(portal.last("topList"), "refused");
    model.setRanking(channel_type::kSports, 1);
    portal.answer(portal.last("topList"), Videos{});
    EXPECT_EQ(told, (std::vector<std::string>{"rows 3", "empty", "empty"}));
    EXPECT_EQ(portal.asked().back(), "topList 1 top=1 count=20");
}

// What a row shows is decided by the video and the channel's kind of catalogue.
TEST(VideoRowLook, ByChannelKindAndRecord) {
    using S = VideoRowLook::Subtitle;
    // One row per channel kind and record kind: the subtitle, whether save buttons show, and
    // whether the length sits on the picture.
    struct Case {
        int channel;
        bool handPicked;
        S subtitle;
        bool saveButtons;
        bool lengthOnPicture;
    } cases[] = {
        {channel_type::kNews, false, S::kBlank, true, false},
        {kNoChannel, false, S::kDuration, true, false},
        {channel_type::kTeleplay, false, S::kEpisodes, false, false},
        {channel_type::kArts, false, S::kEpisodes, false, false},
        {channel_type::kCartoon, false, S::kEpisodes, false, false},
        {channel_type::kMovie, false, S::kBlank, false, true},
        {channel_type::kDocumentary, false, S::kBlank, false, true},
        {channel_type::kHome, true, S::kHidden, false, false},
        {channel_type::kMovie, true, S::kHidden, false, false},
    };
    // A hand-picked record hides its subtitle and has no save buttons, whether the channel is
    // kHome or kMovie. kNoChannel alone shows the duration.
    for (const Case& c : cases) {
        const Video video = c.handPicked ? HandPicked(1, true) : test::portal(1, "v");
        const VideoRowLook look = channelRowLook(video, c.channel);
        EXPECT_EQ(look.subtitle, c.subtitle) << c.channel;
        EXPECT_EQ(look.saveButtons, c.saveButtons) << c.channel;
        EXPECT_EQ(look.lengthOnPicture, c.lengthOnPicture) << c.channel;
    }
}

}  // namespace
}  // namespace vexa
