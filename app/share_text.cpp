/*
 * Builds the share text and counts its length in halves, two halves to a counted character.
 */
#include "app/share_text.h"

namespace vexa {

std::string shareText(const std::string& title, const std::string& shareUrl) {
    if (title.empty() && shareUrl.empty()) {
        return {};
    }
    return title + ":" + shareUrl + "（分享自@Vexa视频）";
}

int shareTextLength(std::u16string_view text) {
    int halves = 0;
    for (char16_t unit : text) {
        const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
        halves += unit >= 0x800 && !surrogate ? 2 : 1;
    }
    // Rounds up: three Latin letters are 3 halves, giving (3 + 1) / 2 = 2.
    return (halves + 1) / 2;
}

}  // namespace vexa
