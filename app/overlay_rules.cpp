/*
 * Pure functions, and one small class, behind the playback overlay: each takes the player's
 * numbers and returns what to show or do. PendingSeek alone keeps state, its target and start
 * time.
 */
#include "app/overlay_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vexa {

std::string overlayTimeString(int seconds) {
    const int t = std::max(seconds, 0);
    const int hours = t / 3600;
    char text[32];
    if (hours > 0) {
        // Minutes here are those past the hour: 7384 gives 2 hours, 123 − 120 = 3 minutes and 4
        // seconds, so "02:03:04".
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, t / 60 - 60 * hours, t % 60);
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d", t / 60, t % 60);
    }
    return text;
}

std::string batteryImageName(double level, bool charging) {
    if (charging) {
        return "power_recharge";
    }
    // The level is truncated: 0.899 gives 89, so power_8per; below 5, any negative level included,
    // gives power_empty.
    const int percent = static_cast<int>(level * 100);
    if (percent >= 90) {
        return "power_full";
    }
    if (percent > 64) {
        return "power_8per";
    }
    if (percent > 34) {
        return "power_half";
    }
    if (percent < 5) {
        return "power_empty";
    }
    return "power_low";
}

PictureSizeStep pictureSizeStep(int tag) {
    switch (tag) {
        case 103:
            return {105, 2, "size_center"};
        case 105:
            return {104, 1, "size_strech"};
        default:
            return {103, 0, "size_fit"};
    }
}

double progressTapTarget(double x, double width, double maximum) {
    if (width <= 0) {
        return 0;
    }
    // A bar 200 wide over 600 s: x = 50 gives 150; x = 250 gives 750, which is held to 599.
    const double target = maximum * x / width;
    if (target < 0) {
        return 0;
    }
    if (target > maximum) {
        return std::max(maximum - 1, 0.0);
    }
    return target;
}

bool dragClosesVideo(double endPosition, double maximum) {
    return maximum > 0 && endPosition == maximum && std::floor(maximum) == maximum;
}

Step stepTarget(double position, double duration, bool forward) {
    if (!forward) {
        return {Step::Action::kSeek, std::max(position - kStepSeconds, 0.0)};
    }
    // The negation makes a NaN duration, like 0 or less, do nothing.
    if (!(duration > 0)) {
        return {Step::Action::kNothing, position};
    }
    const double target = position + kStepSeconds;
    // At 95 of 100 s the target 105 passes the end, so the video closes.
    if (target >= duration) {
        return {Step::Action::kClose, duration};
    }
    return {Step::Action::kSeek, target};
}

std::optional<int> swipedVolume(int volume, double startY, double y, double height) {
    if (height <= 0) {
        return std::nullopt;
    }
    // On a screen 800 high, moving from 400 up to 360 gives 5, which counts; the cast truncates
    // toward zero.
    const double moved = -(y - startY) * 100 / height;
    if (std::abs(moved) <= 4) {
        return std::nullopt;
    }
    return std::clamp(volume + static_cast<int>(moved), 0, 100);
}

bool canDownload(const Video& video, bool alreadyQueued) {
    const std::string& path = video.m3u8File;
    const bool live = video.rid != 0 || video.livecastId != 0;
    const bool download = path.find("__ignore") != std::string::npos;
    return !live && !download && !alreadyQueued && path.ends_with("m3u8") &&
           !path.ends_with("/1.m3u8");
}

bool PendingSeek::reportShown(double position, double now) {
    if (!target_) {
        return true;
    }
    // After a seek to 300 at time 10, a report of 250 at time 11 is held back; one at 12 is shown
    // whatever its position, and the target is dropped.
    if (now - since_ >= kPendingSeekLimit || position >= *target_) {
        target_.reset();
        return true;
    }
    return false;
}

}  // namespace vexa
