/*
 * Checks how LiveSections sorts live programmes by their start and end times into an on-air
 * section and an upcoming section, leaving out those that have ended. A reload takes the whole
 * list and sets how many rows each section shows. Presses of "more" on the upcoming section then
 * reveal rows, and past the last row they ask once for a further batch. batchAnswered closes the
 * control whatever that batch held. The helpers build programmes relative to one now, floored to
 * whole seconds.
 */
#include "app/live_sections.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using std::chrono::hours;

LiveVideo cast(int state, int index) {
    const Date now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    LiveVideo live;
    live.title = "cast " + std::to_string(index);
    // State 0 is on air (started an hour ago, ends in an hour) and state 1 has ended (ended an
    // hour ago). Any other state is upcoming, starting 1 + `index` hours ahead, with no end time
    // set.
    switch (state) {
        case 0:
            live.startLiveTime = now - hours(1);
            live.endLiveTime = now + hours(1);
            break;
        case 1:
            live.startLiveTime = now - hours(3);
            live.endLiveTime = now - hours(1);
            break;
        default:
            live.startLiveTime = now + hours(1 + index);
            break;
    }
    return live;
}

// Programmes come in the order on air, ended, upcoming, with indexes restarting at zero for each
// group.
std::vector<LiveVideo> casts(int onAir, int ended, int upcoming) {
    std::vector<LiveVideo> all;
    for (int i = 0; i < onAir; ++i)
        all.push_back(cast(0, i));
    for (int i = 0; i < ended; ++i)
        all.push_back(cast(1, i));
    for (int i = 0; i < upcoming; ++i)
        all.push_back(cast(2, i));
    return all;
}

TEST(LiveSections, ProgrammesGoByStateAndEndedOnesAreLeftOut) {
    LiveSections sections;
    sections.reload(casts(7, 3, 2));
    // The on-air section shows all seven at once, although the upcoming section starts at five.
    EXPECT_EQ(sections.section(LiveSections::kOnAir).shown, 7u) << "on air: all at once";
    EXPECT_FALSE(sections.section(LiveSections::kOnAir).moreControl);
    EXPECT_EQ(sections.section(LiveSections::kUpcoming).shown, 2u);
    EXPECT_FALSE(sections.section(LiveSections::kUpcoming).moreControl);
    EXPECT_TRUE(sections.section(LiveSections::kReplay).programmes.empty());
    EXPECT_FALSE(sections.empty());
    sections.reload(casts(0, 4, 0));
    // A list with only ended programmes leaves every section empty, so the empty panel is due.
    EXPECT_TRUE(sections.empty()) << "only ended programmes: the empty panel";
}

// Each press of "more" on the upcoming section: the rows it adds, whether it asks for a
// further batch; after that batch's answer the control is gone.
TEST(LiveSections, MoreRevealsFiveAtATimeThenAsksOnceForAFurtherBatch) {
    struct Press {
        size_t from, to;
        bool asks;
    };
    const struct {
        int upcoming;
        std::vector<Press> presses;
    } cases[] = {
        {6, {{5, 6, true}}},
        {12, {{5, 10, false}, {10, 12, true}}},
        {10, {{5, 10, false}, {10, 10, true}}},
        {5, {{5, 5, false}}},  // no control: a press does nothing
    };
    // For example, with twelve upcoming the first press goes from 5 to 10 without asking, and the
    // second goes from 10 to 12 and asks. With ten upcoming the second press reveals nothing (10
    // to 10) but still asks. With five there is no control at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.upcoming);
        LiveSections sections;
        sections.reload(casts(1, 0, c.upcoming));
        EXPECT_EQ(sections.section(LiveSections::kUpcoming).shown,
                  std::min<size_t>(5, static_cast<size_t>(c.upcoming)));
        EXPECT_EQ(sections.section(LiveSections::kUpcoming).moreControl, c.upcoming > 5);
        // Counts the batches asked for; each ask must carry the next page number, the first being
        // page 1.
        int page = 0;
        for (const Press& press : c.presses) {
            const LiveSections::MoreStep step = sections.more(LiveSections::kUpcoming);
            EXPECT_EQ(step.from, press.from);
            EXPECT_EQ(step.to, press.to);
            EXPECT_EQ(step.askFurther, press.asks);
            if (step.askFurther) {
                EXPECT_EQ(step.page, ++page);
                EXPECT_FALSE(step.isPreview);
                // Pressed again before the answer: nothing more is asked.
                EXPECT_FALSE(sections.more(LiveSections::kUpcoming).askFurther);
                EXPECT_TRUE(sections.section(LiveSections::kUpcoming).moreControl);
                sections.batchAnswered(LiveSections::kUpcoming);
                EXPECT_FALSE(sections.section(LiveSections::kUpcoming).moreControl);
            }
        }
        // However the presses went, the section ends up showing what the last press reached.
        EXPECT_EQ(sections.section(LiveSections::kUpcoming).shown, c.presses.back().to);
    }
}

}  // namespace
}  // namespace vexa
