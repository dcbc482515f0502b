/*
 * Formats how old a comment is and undoes the escapes in its picture address.
 */
#include "app/comment_text.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "data/utility.h"

namespace vexa {

std::string commentAgeText(const std::string& commentTime, std::time_t now) {
    // The comment service writes Beijing time, as the portal writes all its times.
    const std::optional<Date> written = Utility::dateFromString(commentTime, "yyyy-MM-dd HH:mm:ss");
    if (!written) {
        // A time that does not parse gives an empty string rather than an age.
        return {};
    }
    // The absolute difference, so a time ahead of now gives the same text as one behind it by as
    // much.
    const long long seconds =
        std::llabs(static_cast<long long>(now) -
                   static_cast<long long>(std::chrono::system_clock::to_time_t(*written)));
    char text[48];
    if (seconds <= 59) {
        std::snprintf(text, sizeof text, "%lld秒前", seconds);
    } else if (const long long minutes = seconds / 60; minutes < 61) {
        std::snprintf(text, sizeof text, "%lld分钟前", minutes);
    } else if (minutes < 1500) {
        std::snprintf(text, sizeof text, "%lld小时前", minutes / 60);
    } else {
        std::snprintf(text, sizeof text, "%lld天前", minutes / 1440);
    }
    return text;
}

std::string getPicUrl(std::string url) {
    for (const auto& [escaped, plain] : {std::pair{"%253A", ":"}, std::pair{"%252F", "/"},
                                         std::pair{"%2F", "/"}, std::pair{"%3A", ":"}}) {
        // Resuming at at + 1 skips the one character just inserted, and every occurrence of the
        // escape is replaced.
        for (size_t at = url.find(escaped); at != std::string::npos;
             at = url.find(escaped, at + 1)) {
            url.replace(at, std::string_view(escaped).size(), plain);
        }
    }
    return url;
}

}  // namespace vexa
