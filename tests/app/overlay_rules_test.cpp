/*
 * Checks the overlay's rules: the time text, the battery image for a charge level, the cycle of
 * the picture-size button, and where a tap on the progress bar seeks. It also covers skip steps,
 * volume swipes, which videos may be downloaded, and how a pending seek holds back position
 * reports. Each rule is a free function or a small value type, so it is called directly with
 * numbers and no player or view.
 */
#include "app/overlay_rules.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

TEST(OverlayRules, TimeTexts) {
    // Under an hour the text is minutes and seconds; from an hour on, hours come first. For
    // example, 3725 s is 1 h 2 min 5 s, giving "01:02:05". A negative time reads as zero.
    const std::pair<int, const char*> cases[] = {
        {0, "00:00"},       {59, "00:59"},      {75, "01:15"},       {3599, "59:59"},
        {3600, "01:00:00"}, {3725, "01:02:05"}, {36000, "10:00:00"}, {-5, "00:00"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(overlayTimeString(seconds), text) << seconds;
    }
}

TEST(OverlayRules, BatteryImages) {
    // Charging picks the recharge image whatever the level. Otherwise 0.90 is full, 0.65 down to
    // 0.64 crosses into half, 0.34 and 0.05 are low, and 0.04 is empty.
    EXPECT_EQ(batteryImageName(0.95, true), "power_recharge");
    EXPECT_EQ(batteryImageName(0.90, false), "power_full");
    EXPECT_EQ(batteryImageName(0.65, false), "power_8per");
    EXPECT_EQ(batteryImageName(0.64, false), "power_half");
    EXPECT_EQ(batteryImageName(0.34, false), "power_low");
    EXPECT_EQ(batteryImageName(0.05, false), "power_low");
    EXPECT_EQ(batteryImageName(0.04, false), "power_empty");
}

TEST(OverlayRules, PictureSizeCyclesFitOwnFill) {
    int tag = 104;  // the button as it starts: showing fit
    std::vector<int> layouts;
    for (int press = 0; press < 4; ++press) {
        // Each step gives the layout to apply and the tag the button takes next. From tag 104 the
        // layouts run 0, 2, 1, then 0 again, a cycle of three.
        const PictureSizeStep step = pictureSizeStep(tag);
        layouts.push_back(step.frameType);
        tag = step.nextTag;
    }
    EXPECT_EQ(layouts, (std::vector<int>{0, 2, 1, 0}));
}

TEST(OverlayRules, ProgressBarTapsAndDrags) {
    // A tap 100 of 400 points along a 120 s video seeks to 30 s. Taps are clamped to zero before
    // the start and to one second short of the end past it.
    EXPECT_DOUBLE_EQ(progressTapTarget(100, 400, 120), 30);
    EXPECT_DOUBLE_EQ(progressTapTarget(-3, 400, 120), 0);
    EXPECT_DOUBLE_EQ(progressTapTarget(410, 400, 120), 119) << "beyond the end: a second before";
    // Dragging to the very end closes the video only when the duration is whole.
    EXPECT_TRUE(dragClosesVideo(120, 120));
    EXPECT_FALSE(dragClosesVideo(120.5, 120.5)) << "a fractional duration only seeks";
    EXPECT_FALSE(dragClosesVideo(119, 120));
}

TEST(OverlayRules, StepsAndSwipes) {
    using enum Step::Action;
    const struct {
        double position, duration;
        bool forward;
        Step step;
    } steps[] = {
        {25, 100, false, {kSeek, 15}},
        {4, 100, false, {kSeek, 0}},
        {25, 100, true, {kSeek, 35}},
        {95, 100, true, {kClose, 100}},  // past the end closes the video
        // No length yet (media not open) or none at all (a live stream): there is no end to
        // step past, and the video stays.
        {5, 0, true, {kNothing, 5}},
        {5, -1, true, {kNothing, 5}},
        {0, 0, false, {kSeek, 0}},
    };
    for (const auto& c : steps) {
        EXPECT_EQ(stepTarget(c.position, c.duration, c.forward), c.step)
            << c.position << " of " << c.duration << (c.forward ? " forward" : " back");
    }
    // Moving 10 of 320 points (about 3 %) changes nothing. Moving up 160 of 320, half the height,
    // takes 50 to 100. Moving down 64, a fifth, takes 50 to 30. Moving down the full height takes
    // 10 to 0 rather than below.
    EXPECT_EQ(swipedVolume(50, 300, 290, 320), std::nullopt) << "3 % is no swipe";
    EXPECT_EQ(swipedVolume(50, 300, 140, 320), 100);
    EXPECT_EQ(swipedVolume(50, 100, 164, 320), 30);
    EXPECT_EQ(swipedVolume(10, 0, 320, 320), 0);
}

TEST(OverlayRules, WhatMayBeDownloaded) {
    Video portal;
    // A portal video whose play list lies under the temp folder may be downloaded unless it is
    // already queued. A record with `rid` set, one already under the download folder, or a remote
    // clip may not.
    portal.m3u8File = "/data/temp/7/7.m3u8";
    EXPECT_TRUE(canDownload(portal, false));
    EXPECT_FALSE(canDownload(portal, true)) << "queued already";
    Video live = portal;
    live.rid = 3;
    EXPECT_FALSE(canDownload(live, false));
    Video download;
    download.m3u8File = "/data/__ignore/Download/4/1.m3u8";
    EXPECT_FALSE(canDownload(download, false));
    Video clip;
    clip.m3u8File = "http://example.test/clip.mp4";
    EXPECT_FALSE(canDownload(clip, false));
}

// A seek the engine ignored must not freeze the bar: the target holds reports back until
// one reaches it, the seek ends, or two seconds pass.
TEST(OverlayRules, APendingSeekHoldsReportsBackOnlyForAWhile) {
    PendingSeek seek;
    // With no seek pending, every report is shown.
    EXPECT_TRUE(seek.reportShown(5, 0));
    seek.seekStarted(60, 10);
    // After a seek to 60 at time 10, a report of 5.2 is held back, and one of 60.1 reaches the
    // target, is shown and clears it.
    EXPECT_FALSE(seek.reportShown(5.2, 10.5));
    EXPECT_TRUE(seek.reportShown(60.1, 10.8));
    EXPECT_FALSE(seek.target());

    seek.seekStarted(60, 20);
    // At 1.9 s after the seek began the report is still held. At exactly 2 s it is shown, though
    // the engine never reached 60.
    EXPECT_FALSE(seek.reportShown(5.4, 21.9));
    EXPECT_TRUE(seek.reportShown(5.6, 22.0)) << "the engine never went there";

    seek.seekStarted(60, 30);
    // Ending the seek releases reports at once.
    seek.seekEnded();
    EXPECT_TRUE(seek.reportShown(5.8, 30.1));
}

}  // namespace
}  // namespace vexa
