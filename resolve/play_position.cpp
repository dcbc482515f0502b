#include "resolve/play_position.h"

#include <climits>
#include <cmath>

#include "store/database_helper.h"

namespace vexa {
namespace {

constexpr double kEndMarginMs = 5000.0;

}  // namespace

std::optional<int> playPositionToStore(double mediaPosition, double duration) {
    const double positionMs = std::trunc(mediaPosition * 1000.0);
    // A position that is no number or beyond what the table keeps is not one to resume from.
    if (!std::isfinite(positionMs) || positionMs < INT_MIN || positionMs > INT_MAX) {
        return std::nullopt;
    }
    const auto position = static_cast<int>(positionMs);
    if (position == static_cast<int>(kPositionNotAvailable * 1000.0)) {
        return std::nullopt;
    }
    const double durationMs = duration * 1000.0;
    if (durationMs <= position || durationMs - position <= kEndMarginMs) {
        return kWatchedToTheEnd;
    }
    return position;
}

std::optional<int> recordPlayPosition(int videoId, double mediaPosition, double duration) {
    const std::optional<int> position = playPositionToStore(mediaPosition, duration);
    if (!position) {
        return std::nullopt;
    }
    DatabaseHelper helper;
    if (!helper.updateVideo(videoId, *position)) {
        return std::nullopt;
    }
    return position;
}

}  // namespace vexa
