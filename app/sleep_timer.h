// The sleep timer: playback stops after a number of minutes, or once this episode or the next
// few have played out. Over the last seconds of a timed stop the sound fades out. The clock is
// injected, so a test (or a user trying it with shortened minutes) need not wait.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace vexa {

class SleepTimer {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // The sound fades out over this long before a timed stop (half a timer minute).
    static constexpr std::chrono::seconds kFade{30};

    // `minute` is how long a minute of the timer lasts (shortened for trying it out).
    explicit SleepTimer(Now now = Clock::now,
                        std::chrono::milliseconds minute = std::chrono::minutes(1));

    // Stops after that many minutes from now.
    void setMinutes(int minutes);
    // Stops when the episode playing now has ended (1), or after that many episodes.
    void setEpisodes(int episodes);
    void cancel();
    bool isSet() const { return deadline_.has_value() || episodesLeft_ > 0; }

    // Time left of a timed stop; none for none.
    std::optional<std::chrono::milliseconds> left() const;
    // The share of the volume to play at: 1 until the fade, then down to 0 at the stop.
    double volumeShare() const;
    // A timed stop is due: the caller pauses and the timer is off again.
    bool takeDue();
    // An episode played to its end: true when playback stops here (the timer is then off).
    bool episodeEnded();

    // What the overlay shows: "12:34" left, "播完本集", "播完 3 集"; empty when off.
    std::string label() const;

    // The minute length the environment asks for in VEXA_SLEEP_MINUTE_MS (for trying the
    // timer out), else a real minute.
    static std::chrono::milliseconds minuteFromEnvironment();

private:
    Now now_;
    std::chrono::milliseconds minute_;
    std::optional<Clock::time_point> deadline_;
    int episodesLeft_ = 0;
};

}  // namespace vexa
