/*
 * Picks a row's look in order: hand-picked items first, then the whole-site list, then the
 * channel's catalogue kind.
 */
#include "app/video_row_look.h"

#include <string_view>

#include "app/channel_table.h"
#include "data/channel_filter.h"

namespace vexa {

VideoRowLook channelRowLook(const Video& video, int channelType) {
    using Subtitle = VideoRowLook::Subtitle;
    if (video.isManual()) {
        return {Subtitle::kHidden, false, false};
    }
    if (channelType == kNoChannel) {
        return {Subtitle::kDuration, true, false};
    }
    const char* catalogue = programmeCatalogue(channelType);
    const std::string_view kind = catalogue != nullptr ? catalogue : "";
    if (kind == "teleplay" || kind == "arts" || kind == "cartoon") {
        return {Subtitle::kEpisodes, false, false};
    }
    if (kind == "movie" || kind == "documentary") {
        return {Subtitle::kBlank, false, true};
    }
    // A channel with no catalogue, or another kind, keeps the defaults: a blank line, save
    // buttons, no length on the picture.
    return {};
}

}  // namespace vexa
