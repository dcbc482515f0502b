// The live tab's model against the fake portal: a reload, the further batches "more" asks for,
// and what their answers (or failures) lead the view to show.
#include "app/live_list_model.h"

#include <gtest/gtest.h>

#include "tests/support/fake_portal_client.h"

namespace vexa {
namespace {

using Casts = std::vector<LiveVideo>;
using Words = std::vector<std::string>;

// `onAir` casts on air now and `upcoming` ones still to come.
Casts Today(int onAir, int upcoming) {
    // Every cast is placed relative to this one instant, floored to whole seconds, so casts built
    // in one call share the same now.
    const Date now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    Casts casts;
    for (int i = 0; i < onAir + upcoming; ++i) {
        LiveVideo live;
        live.title = "cast " + std::to_string(i);
        // The first `onAir` casts began an hour ago, and each later one starts `i` hours ahead, so
        // upcoming casts come in index order. Every cast ends 2 + `i` hours from now, so none has
        // ended. For example, Today(1, 2) gives cast 0 on air, then casts 1 and 2 starting in one
        // and two hours.
        live.startLiveTime = i < onAir ? now - std::chrono::hours(1) : now + std::chrono::hours(i);
        live.endLiveTime = now + std::chrono::hours(2 + i);
        casts.push_back(live);
    }
    return casts;
}

class LiveList : public ::testing::Test {
protected:
    void SetUp() override {
        model_.loadStarted = [this] { told_.push_back("started"); };
        model_.batchStarted = [this] { told_.push_back("batch"); };
        // Records whether the sections were shown fresh or grown, with the shown counts of the
        // on-air and upcoming sections. For example, "fresh 2+5" means two on-air rows and five
        // upcoming rows.
        model_.sectionsShown = [this](bool fresh) {
            told_.push_back(
                std::string(fresh ? "fresh " : "grown ") +
                std::to_string(model_.sections().section(LiveSections::kOnAir).shown) + "+" +
                std::to_string(model_.sections().section(LiveSections::kUpcoming).shown));
        };
        model_.emptyShown = [this] { told_.push_back("empty"); };
        model_.loadEnded = [this] { told_.push_back("ended"); };
        model_.keptFrom = [this](auto) { told_.push_back("kept"); };
    }
    // Hands back what the callbacks reported so far and empties the record, so each check sees
    // only what happened since the one before.
    Words Told() { return std::exchange(told_, {}); }

    test::FakePortalClient portal_;
    LiveListModel model_{portal_};
    Words told_;
};

TEST_F(LiveList, AReloadShowsTheSectionsOrTheEmptyPanel) {
    const struct {
        bool fail;
        Casts casts;
        bool kept;
        Words told;
    } cases[] = {
        {false, Today(2, 7), false, {"started", "fresh 2+5", "ended"}},
        {false, Today(1, 0), true, {"started", "kept", "fresh 1+0", "ended"}},
        {false, {}, false, {"started", "empty", "ended"}},
        {true, {}, false, {"started", "empty", "ended"}},
    };
    // All cases share one fixture, so each refresh follows a load that has already ended. In the
    // first case, nine casts show as 2+5 because the upcoming section begins with five rows.
    for (const auto& c : cases) {
        model_.refresh();
        const PortalCall call = portal_.last("liveSports");
        if (c.fail) {
            portal_.fail<Casts>(call, "refused");
        } else {
            // Passing a time as the answer's third argument makes the model report it through
            // keptFrom, before the sections are shown.
            portal_.answer(call, c.casts,
                           c.kept ? std::optional(std::chrono::system_clock::now()) : std::nullopt);
        }
        EXPECT_EQ(Told(), c.told) << c.casts.size() << c.fail;
        EXPECT_FALSE(model_.busy());
    }
}

TEST_F(LiveList, MoreGrowsASectionThenAsksOneBatchWhoseAnswerEndsIt) {
    model_.refresh();
    model_.refresh();  // ignored: a reload runs
    // The second refresh made no call of its own.
    EXPECT_EQ(portal_.asked(), Words{"liveSports"});
    portal_.answer(portal_.last("liveSports"), Today(1, 8));
    // Discards the reload's reports so the checks below see only what "more" causes.
    Told();

    model_.moreClicked(LiveSections::kUpcoming);
    // The first press reveals all eight upcoming rows and then asks for a further batch at once.
    EXPECT_EQ(Told(), (Words{"grown 1+8", "batch"}));
    EXPECT_EQ(portal_.asked(true), Words{"liveVideos page=1"});
    model_.moreClicked(LiveSections::kUpcoming);  // ignored while the batch loads
    model_.refresh();
    // Neither the second press nor the refresh during the batch added a call, and neither reported
    // anything.
    EXPECT_EQ(portal_.made().size(), 2u);
    EXPECT_TRUE(Told().empty());

    // Whatever the batch brings, the section stops growing and its control goes.
    portal_.fail<Casts>(portal_.last("liveVideos"), "timed out");
    // A failed batch still ends the load: the sections are shown grown as before and the control
    // is removed.
    EXPECT_EQ(Told(), (Words{"grown 1+8", "ended"}));
    EXPECT_FALSE(model_.sections().section(LiveSections::kUpcoming).moreControl);
    model_.moreClicked(LiveSections::kUpcoming);
    // With the control gone, another press makes no call.
    EXPECT_EQ(portal_.made().size(), 2u);
}

TEST_F(LiveList, LeavingTheTabGivesUpTheLoad) {
    model_.refresh();
    const PortalCall call = portal_.last("liveSports");
    // Cleaning up when the tab is left gives up the outstanding call, so nothing is waiting, the
    // model is idle and a later refresh asks again.
    model_.clean();
    EXPECT_FALSE(portal_.waiting(call));
    EXPECT_FALSE(model_.busy());
    model_.refresh();
    EXPECT_EQ(portal_.asked(true), Words{"liveSports"});
}

}  // namespace
}  // namespace vexa
