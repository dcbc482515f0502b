// The share composer's text: what the detail screen prepares, and how long the microblog
// service counts it (a Chinese character one, a Latin letter half).
#pragma once

#include <string>
#include <string_view>

namespace vexa {

inline constexpr int kShareTextLimit = 140;

// "title:url（分享自@Vexa视频）"; empty when both are empty.
std::string shareText(const std::string& title, const std::string& shareUrl);

// Over the UTF-16 code units: 1 for a unit whose UTF-8 form takes three bytes, 0.5 for any
// other (one- and two-byte characters, each half of a surrogate pair), rounded up.
int shareTextLength(std::u16string_view text);

}  // namespace vexa
