#include "engine/subtitle/subtitle_display.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/base/os_time.h"
#include "engine/subtitle/subtitle_player.h"
#include "tests/engine/subtitle/subtitle_test_doubles.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_media.h"

namespace {

using namespace vexa::test;

// Waits (up to 30 s) until the display thread has ended; it rings the clock's doorbell then.
bool WaitForEnd(const SubtitleDisplay& display, SubtitleClock& clock) {
    const uint64_t until = os_clock_us() + 30000000;
    for (;;) {
        const uint64_t seen = clock.Changes()->Count();
        if (display.finished()) {
            return true;
        }
        if (!clock.Changes()->WaitPastUntil(seen, until)) {
            return display.finished();
        }
    }
}

struct Expected {
    std::string text;
    int duration_ms;
    double start;  // seconds; the text must not arrive before the clock shows this
};

void ExpectDeliveries(const std::vector<Delivery>& got, const std::vector<Expected>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].text, expected[i].text);
        EXPECT_EQ(got[i].duration_ms, expected[i].duration_ms);
        EXPECT_GE(got[i].clock, expected[i].start - 0.005);
    }
}

struct FileCase {
    const char* file;
    std::vector<Expected> shown;
};

void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.file;
}

class SubtitleDisplayFile : public testing::TestWithParam<FileCase> {};

TEST_P(SubtitleDisplayFile, EntriesArriveInOrderAtTheirTimesThenTheThreadEnds) {
    TestSubtitleClock clock(0.8);
    RecordingTarget target(&clock);
    auto display = SubtitleDisplay::StartFile(
        MediaPath(std::string("subtitles/") + GetParam().file), 0, &clock, &target);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(WaitForEnd(*display, clock));
    ExpectDeliveries(target.Taken(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Generated, SubtitleDisplayFile,
    testing::Values(FileCase{"subrip-utf16le.srt",
                             {{"Grüße, café crème\n你好，世界\n", 2000, 1.0},
                              {"Third entry\n", 2500, 4.0}}},
                    FileCase{"ass-v4plus.ass",
                             {{"Italic word\nnext line", 2000, 1.0}, {"Later line", 1000, 3.5}}}),
    [](const testing::TestParamInfo<FileCase>& p) { return p.index == 0 ? "SubRip" : "Ass"; });

// A seek back and a seek forward: each clears the text on screen and goes on with the
// first entry that starts (or still runs) after the new position.
TEST(SubtitleDisplay, ResynchronisesAfterSeeks) {
    TestSubtitleClock clock(0.5);
    RecordingTarget target(&clock);
    auto display =
        SubtitleDisplay::StartFile(MediaPath("subtitles/subrip-utf8.srt"), 0, &clock, &target);
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(target.WaitFor(1).size(), 1u);
    clock.Jump(0, true);
    ASSERT_EQ(target.WaitFor(3).size(), 3u);
    clock.Jump(3.2, true);
    ASSERT_TRUE(WaitForEnd(*display, clock));
    const std::string first = "Grüße, café crème\n你好，世界\n";
    ExpectDeliveries(target.Taken(), {{first, 2000, 1.0},
                                      {" ", 2000, 0},
                                      {first, 2000, 1.0},
                                      {" ", 2000, 3.2},
                                      {"Third entry\n", 2500, 4.0}});
}

TEST(SubtitleDisplay, StartPositionSkipsWhatIsOverAndShowsWhatStillRuns) {
    TestSubtitleClock clock(5.0);
    RecordingTarget target(&clock);
    auto display =
        SubtitleDisplay::StartFile(MediaPath("subtitles/subrip-utf8.srt"), 5.0, &clock, &target);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(WaitForEnd(*display, clock));
    // Entry 1 ended at 3 s; entry 3 runs until 6.5 s and is shown at once.
    ExpectDeliveries(target.Taken(), {{"Third entry\n", 2500, 5.0}});
}

TEST(SubtitleDisplay, FilesThatDoNotPlayEndTheThreadQuietly) {
    TempDir temp;
    for (const std::string& path :
         {MediaPath("subtitles/microdvd.sub"), MediaPath("subtitles/sami.smi"),
          temp.WriteFile("garbage.srt", std::string("\x00\x01\x02\xff\xfe junk", 10)),
          temp.path() + "/missing.srt"}) {
        SCOPED_TRACE(path);
        TestSubtitleClock clock(0);
        RecordingTarget target(&clock);
        auto display = SubtitleDisplay::StartFile(path, 0, &clock, &target);
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(WaitForEnd(*display, clock));
        EXPECT_TRUE(target.Taken().empty());
    }
}

TEST(SubtitleDisplay, ClosingOrEndingWhileAnEntryIsFarAheadReturns) {
    TempDir temp;
    const std::string path =
        temp.WriteFile("late.srt", "1\n01:00:00,000 --> 01:00:02,000\nAn hour in\n");
    TestSubtitleClock clock(0.1);
    RecordingTarget target(&clock);
    {
        auto display = SubtitleDisplay::StartFile(path, 0, &clock, &target);
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(clock.WaitForLooks(1));
    }  // the destructor stops and joins the thread waiting for the entry
    auto display = SubtitleDisplay::StartFile(path, 0, &clock, &target);
    ASSERT_NE(display, nullptr);
    clock.End();
    ASSERT_TRUE(WaitForEnd(*display, clock));
    EXPECT_TRUE(target.Taken().empty());
}

// The subtitle-only player follows the owner's clock: the first report with the flag starts
// it, a later one with the flag is a seek.
TEST(SubtitlePlayer, FollowsAnOutsideClockAndItsSeeks) {
    TestSubtitleClock recorder_clock(0);  // only stamps the deliveries
    RecordingTarget target(&recorder_clock);
    SubtitlePlayer* player =
        subtitle_player_open(MediaPath("subtitles/subviewer.sub").c_str(), 0, &target);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(subtitle_player_sync_clock(player, 0.7, 1), 1);
    EXPECT_EQ(subtitle_player_sync_clock(player, 0.7, 0), 0);
    ASSERT_EQ(target.WaitFor(2).size(), 2u);
    // A seek while paused shows nothing until play; play wakes the display thread, asleep on
    // the pause with no time-out.
    subtitle_player_pause(player);
    EXPECT_EQ(subtitle_player_sync_clock(player, 3.6, 1), 0);
    ASSERT_TRUE(target.WaitForParked());
    EXPECT_EQ(target.Taken().size(), 2u) << "nothing shows while paused";
    subtitle_player_play(player);
    ASSERT_EQ(target.WaitFor(4).size(), 4u);
    subtitle_player_close(player);
    const auto got = target.Taken();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].text, " ");
    EXPECT_EQ(got[1].text, "First line\nsecond line\n");
    EXPECT_EQ(got[2].text, " ");
    EXPECT_EQ(got[3].text, "Third entry\n");
    EXPECT_EQ(got[3].duration_ms, 2500);
}

// A pause holds the entry the display already waits for: it comes when the clock, stopped for
// the pause, reaches it, not at the moment it was due when the wait began.
TEST(SubtitlePlayer, APauseHoldsTheEntryWaitedFor) {
    TempDir dir("vexa-subtitle-pause");
    const std::string path =
        dir.WriteFile("pause.srt", "1\n00:00:01,000 --> 00:00:02,000\nat one second\n\n");
    TestSubtitleClock since_start(0);  // stamps the deliveries with the time since the start
    RecordingTarget target(&since_start);
    SubtitlePlayer* player = subtitle_player_open(path.c_str(), 0, &target);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(subtitle_player_sync_clock(player, 0, 1), 1);
    ASSERT_EQ(target.WaitFor(1).size(), 1u);  // the clearing text of the start
    // Wall time played and paused is what the entry's arrival is measured against.
    usleep(300000);
    subtitle_player_pause(player);
    usleep(1000000);
    subtitle_player_play(player);
    const auto got = target.WaitFor(2);
    subtitle_player_close(player);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].text, "at one second\n");
    // Due at 1 s of media time plus the second spent paused.
    EXPECT_GE(got[1].clock, 1.99);
    EXPECT_LT(got[1].clock, 3.0);
}

// Between reports the clock runs at the owner's rate: at 2 an entry at 2 s of media comes a
// second after the start, for half its second. A rate that is no positive number changes
// nothing.
TEST(SubtitlePlayer, RunsOnAtTheOwnersRate) {
    TempDir dir("vexa-subtitle-rate");
    const std::string path =
        dir.WriteFile("rate.srt", "1\n00:00:02,000 --> 00:00:03,000\nat two seconds\n\n");
    TestSubtitleClock since_start(0);
    RecordingTarget target(&since_start);
    SubtitlePlayer* player = subtitle_player_open(path.c_str(), 0, &target);
    ASSERT_NE(player, nullptr);
    subtitle_player_set_rate(player, 2.0);
    subtitle_player_set_rate(player, 0);
    subtitle_player_set_rate(player, -1);
    subtitle_player_set_rate(player, NAN);
    since_start.Jump(0, false);
    EXPECT_EQ(subtitle_player_sync_clock(player, 0, 1), 1);
    const auto got = target.WaitFor(2);
    subtitle_player_close(player);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].text, "at two seconds\n");
    EXPECT_EQ(got[1].duration_ms, 500);
    EXPECT_GE(got[1].clock, 0.99);
    EXPECT_LT(got[1].clock, 1.5);
}

TEST(SubtitlePlayer, ClosesWhileWaitingAndRefusesNothingToShow) {
    RecordingTarget target(nullptr);
    EXPECT_EQ(subtitle_player_open(nullptr, 0, &target), nullptr);
    SubtitlePlayer* player =
        subtitle_player_open(MediaPath("subtitles/subrip-utf8.srt").c_str(), 0, &target);
    ASSERT_NE(player, nullptr);
    subtitle_player_pause(player);
    subtitle_player_close(player);
    EXPECT_TRUE(target.Taken().empty());
}

}  // namespace
