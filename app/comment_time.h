// How old a comment is, in the words the comment rows use ("59秒前", "3小时前").
#pragma once

#include <ctime>
#include <string>

namespace vexa {

// `commentTime` is "yyyy-MM-dd HH:mm:ss" in the device's time zone. Up to 59 s: seconds;
// below 61 min: minutes; below 1500 min: hours; else days; the distance counts either way,
// so a clock that runs behind the portal's still gives a sensible text. A time that does
// not read gives "" rather than a made-up age.
std::string commentAgeText(const std::string& commentTime, std::time_t now);

}  // namespace vexa
