/*
 * Counts watch-later rows through a fresh DatabaseHelper; a count above zero becomes its decimal
 * text, otherwise the empty string.
 */
#include "app/watch_later_badge.h"

#include "store/database_helper.h"
#include "store/stored_video.h"

namespace vexa {

std::string watchLaterBadge() {
    DatabaseHelper helper;
    const int count = helper.getVideosNumber(kWatchLater);
    return count > 0 ? std::to_string(count) : std::string();
}

}  // namespace vexa
