/*
 * Classifies a recommended item's address and fills the Video from it. PathComponents splits the
 * address on slashes and drops the last extension; applyRecommendedAddress matches the component
 * count and fixed words to pick one of three page shapes. LeadingNumber turns the id part into an
 * int for the first shape.
 */
#include "data/recommended_address.h"

#include <string>
#include <vector>

#include "data/address_format.h"

namespace vexa {

namespace {

// The address's components with the extension of the last one taken off; the scheme
// ("http:") and the host are the first two.
std::vector<std::string_view> PathComponents(std::string_view url) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= url.size()) {
        size_t end = url.find('/', start);
        if (end == std::string_view::npos) {
            end = url.size();
        }
        if (end > start) {
            parts.push_back(url.substr(start, end - start));
        }
        start = end + 1;
    }
    if (!parts.empty()) {
        auto& last = parts.back();
        const size_t dot = last.rfind('.');
        // A dot at position 0 is kept, so a last component such as ".html" stays whole instead of
        // becoming empty.
        if (dot != std::string_view::npos && dot > 0) {
            last = last.substr(0, dot);
        }
    }
    return parts;
}

// Reads an optional sign and then digits up to the first non-digit, clamping the magnitude at
// 2147483647; "123abc" gives 123, "-7" gives -7, and an empty or non-numeric text gives 0.
int LeadingNumber(std::string_view text) {
    long long value = 0;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 2147483647) {
            value = 2147483647;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

void applyRecommendedAddress(Video& video, std::string_view url, const AddressTemplates& urls) {
    if (AddressTemplates::isLiveVideoUrl(url)) {
        video.playUrl = std::string(url);
        return;
    }
    video.shareUrl = std::string(url);
    const auto parts = PathComponents(url);
    if (parts.size() == 5 && parts[2] == "v" && parts[3] == "b") {
        const size_t dash = parts[4].find('-');
        if (dash != std::string_view::npos && dash > 0 && dash + 1 < parts[4].size()) {
            video.videoId = LeadingNumber(parts[4].substr(0, dash));
            video.videoInfoUrl = urls.videoInfoUrlFor(3, url);
        }
    } else if (parts.size() == 4 && parts[2] == "m") {
        const size_t underscore = parts[3].find('_');
        if (underscore != std::string_view::npos && underscore > 0 &&
            underscore + 1 < parts[3].size()) {
            // E.g. ".../m/A_B.html": the detail service gets "A", and the single-episode template
            // is filled with "B"; the underscore must have text on both sides.
            video.videoInfoUrl = urls.videoInfoUrlFor(4, parts[3].substr(0, underscore));
            video.playUrl =
                fillAddress(urls.getSingleEpisodeUrl(), {parts[3].substr(underscore + 1)});
        }
    } else if (parts.size() == 8 && parts[2] == "p" && parts[3] == "news" && parts[4] == "s" &&
               parts[5] == "v") {
        // This shape sets only the detail service, from the whole address; videoId and playUrl are
        // left as they were.
        video.videoInfoUrl = urls.videoInfoUrlFor(3, url);
    }
}

}  // namespace vexa
