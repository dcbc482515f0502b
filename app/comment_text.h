// What a comment row shows beyond the comment's own text: how old it is, in the row's words
// ("59秒前", "3小时前"), and the commenter's picture address.
#pragma once

#include <ctime>
#include <string>

namespace vexa {

// `commentTime` is "yyyy-MM-dd HH:mm:ss" in Beijing time, as the portal writes it. Up to 59 s:
// seconds; below 61 min: minutes; below 1500 min: hours; else days; the distance counts either way,
// so a clock that runs behind the portal's still gives a sensible text. A time that does
// not read gives "" rather than a made-up age.
std::string commentAgeText(const std::string& commentTime, std::time_t now);

// The comment service sends picture addresses escaped once or twice; this undoes the
// escapes of ':' and '/' only ("%253A", "%252F", "%2F", "%3A", in that order).
std::string getPicUrl(std::string url);

}  // namespace vexa
