#include "app/comment_text.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace vexa {

std::string commentAgeText(const std::string& commentTime, std::time_t now) {
    std::tm parts{};
    char tail = 0;
    if (std::sscanf(commentTime.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &parts.tm_year, &parts.tm_mon,
                    &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &tail) != 6) {
        return {};
    }
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    parts.tm_isdst = -1;
    const std::time_t written = std::mktime(&parts);
    if (written == static_cast<std::time_t>(-1)) {
        return {};
    }
    const long long seconds = std::llabs(static_cast<long long>(now) - written);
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
        for (size_t at = url.find(escaped); at != std::string::npos;
             at = url.find(escaped, at + 1)) {
            url.replace(at, std::string_view(escaped).size(), plain);
        }
    }
    return url;
}

}  // namespace vexa
