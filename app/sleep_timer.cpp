/*
 * Holds either a deadline or an episode count, never both, since each setter cancels first. left,
 * volumeShare and label read the deadline against the injected clock. The caller polls takeDue and
 * episodeEnded, which switch the timer off once the stop is reached.
 */
#include "app/sleep_timer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vexa {

SleepTimer::SleepTimer(Now now, std::chrono::milliseconds minute)
    : now_(std::move(now)), minute_(minute) {}

void SleepTimer::setMinutes(int minutes) {
    cancel();
    // Negative minutes count as 0, giving a deadline of now that takeDue reports at once.
    deadline_ = now_() + minute_ * std::max(minutes, 0);
}

void SleepTimer::setEpisodes(int episodes) {
    cancel();
    episodesLeft_ = std::max(episodes, 0);
}

void SleepTimer::cancel() {
    deadline_.reset();
    episodesLeft_ = 0;
}

std::optional<std::chrono::milliseconds> SleepTimer::left() const {
    if (!deadline_) {
        return std::nullopt;
    }
    // Clamped at zero, so a passed deadline reads as 0 until takeDue clears it.
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - now_()),
                    std::chrono::milliseconds(0));
}

double SleepTimer::volumeShare() const {
    const std::optional<std::chrono::milliseconds> remaining = left();
    if (!remaining) {
        return 1;
    }
    // Shortened minutes shorten the fade with them: half a minute either way.
    const auto fade = std::min<std::chrono::milliseconds>(kFade, minute_ / 2);
    // Example: with real minutes the fade is 30 s, so 15 s left plays at 0.5; with a 10 s minute
    // the fade is 5 s.
    return std::clamp(std::chrono::duration<double>(*remaining) / fade, 0.0, 1.0);
}

bool SleepTimer::takeDue() {
    const std::optional<std::chrono::milliseconds> remaining = left();
    // Due only once the time left has reached 0.
    if (!remaining || remaining->count() > 0) {
        return false;
    }
    cancel();
    return true;
}

bool SleepTimer::episodeEnded() {
    if (episodesLeft_ <= 0) {
        return false;
    }
    // With 3 episodes set, the third call returns true and leaves the count at 0, so the timer is
    // off.
    return --episodesLeft_ == 0;
}

std::string SleepTimer::label() const {
    if (const std::optional<std::chrono::milliseconds> remaining = left()) {
        // Seconds round up: 61.2 s left shows 1:02, and 0:00 shows only at the deadline.
        const long long seconds = (remaining->count() + 999) / 1000;
        char text[32];
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
        return text;
    }
    if (episodesLeft_ == 1) {
        return "播完本集";
    }
    if (episodesLeft_ > 1) {
        return "播完 " + std::to_string(episodesLeft_) + " 集";
    }
    return {};
}

std::chrono::milliseconds SleepTimer::minuteFromEnvironment() {
    if (const char* value = std::getenv("VEXA_SLEEP_MINUTE_MS")) {
        char* end = nullptr;
        const long ms = std::strtol(value, &end, 10);
        // Only a whole decimal number from 1 to 60000 is taken; anything else falls back to a real
        // minute.
        if (end != value && *end == '\0' && ms > 0 && ms <= 60000) {
            return std::chrono::milliseconds(ms);
        }
    }
    return std::chrono::minutes(1);
}

}  // namespace vexa
