/*
 * Checks a sleep timer driven by a fake clock that the test moves by hand. The cases cover a
 * minute countdown with its label, a volume fade over the last stretch, a due signal given once,
 * an episode count, one choice replacing another, cancelling, and a shorter minute length passed
 * to the constructor. FakeClock only holds a time point, and the timer reads it through the
 * callback from now() on every query.
 */
#include "app/sleep_timer.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class FakeClock {
public:
    SleepTimer::Now now() {
        // The lambda captures this, so the clock must outlive any timer it is given to.
        return [this] { return time_; };
    }
    void advance(milliseconds by) { time_ += by; }

private:
    SleepTimer::Clock::time_point time_{};
};

TEST(SleepTimer, MinutesCountDownFadeOverTheLastHalfMinuteAndStopOnce) {
    FakeClock clock;
    SleepTimer timer(clock.now());
    EXPECT_FALSE(timer.isSet());
    EXPECT_EQ(timer.label(), "");
    timer.setMinutes(15);
    EXPECT_EQ(timer.label(), "15:00");
    const struct {
        milliseconds after;  // since the last step
        double share;
        const char* label;
    } steps[] = {
        {milliseconds(60'000), 1.0, "14:00"},
        {milliseconds(13 * 60'000 + 30'000), 1.0, "0:30"},
        {milliseconds(15'000), 0.5, "0:15"},
        {milliseconds(14'000), 1.0 / 30, "0:01"},
    };
    // The steps add up. After 1 min the label reads 14:00. After 13.5 min more, 30 s remain, the
    // fade starts and the share is still 1.0. After 15 s more, 15 s remain, so the share is 15/30
    // = 0.5. After 14 s more, 1 s remains, so the share is 1/30.
    for (const auto& step : steps) {
        clock.advance(step.after);
        EXPECT_NEAR(timer.volumeShare(), step.share, 1e-9) << step.label;
        EXPECT_EQ(timer.label(), step.label);
        EXPECT_FALSE(timer.takeDue());
    }
    clock.advance(milliseconds(1000));
    EXPECT_DOUBLE_EQ(timer.volumeShare(), 0);
    // Due exactly once, at zero. Taking it unsets the timer, so the volume share returns to 1.
    EXPECT_TRUE(timer.takeDue());
    EXPECT_FALSE(timer.takeDue()) << "once";
    EXPECT_FALSE(timer.isSet());
    EXPECT_DOUBLE_EQ(timer.volumeShare(), 1) << "the next video plays at full volume";
}

TEST(SleepTimer, EpisodesStopAfterTheirCountAndAnotherChoiceReplacesTheFirst) {
    FakeClock clock;
    SleepTimer timer(clock.now());
    // A count of one episode is due at the first end and turns the timer off, so a second end
    // reports nothing.
    timer.setEpisodes(1);
    EXPECT_EQ(timer.label(), "播完本集");
    EXPECT_TRUE(timer.episodeEnded());
    EXPECT_FALSE(timer.isSet());
    EXPECT_FALSE(timer.episodeEnded()) << "off: the next end goes on";

    // With three episodes the label counts down after each end, and only the third end is due.
    timer.setEpisodes(3);
    EXPECT_EQ(timer.label(), "播完 3 集");
    EXPECT_FALSE(timer.episodeEnded());
    EXPECT_EQ(timer.label(), "播完 2 集");
    EXPECT_FALSE(timer.episodeEnded());
    EXPECT_TRUE(timer.episodeEnded());

    timer.setEpisodes(2);
    // Setting minutes replaces the episode count rather than adding to it.
    timer.setMinutes(30);
    EXPECT_FALSE(timer.episodeEnded()) << "minutes replaced the episodes";
    EXPECT_EQ(timer.label(), "30:00");
    // After cancel nothing is due, even an hour on.
    timer.cancel();
    clock.advance(std::chrono::hours(1));
    EXPECT_FALSE(timer.takeDue());
}

TEST(SleepTimer, ShortenedMinutesShortenTheFade) {
    FakeClock clock;
    // With a minute of 1000 ms, the one minute ends after 1000 ms and the fade covers the last 500
    // ms. At 750 ms, 250 ms remain, so the share is 250/500 = 0.5.
    SleepTimer timer(clock.now(), milliseconds(1000));
    timer.setMinutes(1);
    clock.advance(milliseconds(750));
    EXPECT_NEAR(timer.volumeShare(), 0.5, 1e-9);
    clock.advance(milliseconds(250));
    EXPECT_TRUE(timer.takeDue());
}

}  // namespace
}  // namespace vexa
