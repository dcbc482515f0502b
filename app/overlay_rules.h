// The playback overlay's rules that need no screen: time texts, the battery image, the
// picture-size cycle, where a tap or a drag on the progress bar seeks, the step buttons, the
// volume swipe, and whether the download button may be used.
#pragma once

#include <optional>
#include <string>

#include "data/video.h"

namespace vexa {

// "mm:ss", with "h:" or "0h:" in front from an hour on: 75 → "01:15", 3725 → "01:02:05",
// 36000 → "10:00:00". Negative times read as 0.
std::string overlayTimeString(int seconds);

// The battery image for a level of 0 … 1 (none when the machine reports none).
std::string batteryImageName(double level, bool charging);

// The picture-size button: its tag now, the tag it takes and the layout it sets
// (fit 0 → own size 2 → fill 1 → fit 0).
struct PictureSizeStep {
    int nextTag;
    int frameType;
    const char* image;
};
PictureSizeStep pictureSizeStep(int tag);

// A tap at `x` of a bar `width` wide holding `maximum` seconds: the place to seek to, held
// within 0 … maximum − 1.
double progressTapTarget(double x, double width, double maximum);
// Whether a drag released at `endPosition` closes the video: only when dragged to the very
// end and the maximum is a whole number of seconds.
bool dragClosesVideo(double endPosition, double maximum);

// The step buttons and the arrow keys move by this much.
inline constexpr double kStepSeconds = 10;
// What a step does: seek to `target`, close the video (a forward step that reaches the end),
// or nothing (a forward step while the length is not known: a live stream, or media that has
// not opened yet, has no end to reach).
struct Step {
    enum class Action { kSeek, kClose, kNothing };
    Action action = Action::kNothing;
    double target = 0;
    bool operator==(const Step&) const = default;
};
Step stepTarget(double position, double duration, bool forward);

// The volume after a vertical swipe from `startY` to `y` on a screen `height` high: the
// percentage moved upwards, added to `volume` within 0 … 100; none while the swipe is too
// short to count (4 % or less).
std::optional<int> swipedVolume(int volume, double startY, double y, double height);

// Whether the player's record can be queued for download: a portal playlist ("…m3u8" but
// not "…/1.m3u8"), not live, not a download already, and not queued yet (`alreadyQueued`).
bool canDownload(const Video& video, bool alreadyQueued);

// A seek ahead that the engine did not carry out would leave its target ahead of every
// report and the bar frozen: the target holds back reports only until the seek ends or
// `kPendingSeekLimit` has gone by.
class PendingSeek {
public:
    static constexpr double kPendingSeekLimit = 2.0;

    void seekStarted(double target, double now) {
        target_ = target;
        since_ = now;
    }
    void seekEnded() { target_.reset(); }
    // Whether a position report at `position` may move the bar; a report at or after the
    // target ends the wait.
    bool reportShown(double position, double now);
    std::optional<double> target() const { return target_; }

private:
    std::optional<double> target_;
    double since_ = 0;
};

}  // namespace vexa
