// What a video's row in a channel's list shows besides its title and picture: the line under
// the title, the save buttons and the length on the picture. Programmes with episodes count
// them, films and documentaries carry their length on the picture, and hand-picked items are
// links that cannot be saved.
#pragma once

#include "data/video.h"

namespace vexa {

struct VideoRowLook {
    enum class Subtitle {
        kHidden,    // no line at all
        kBlank,     // the line is there, empty
        kDuration,  // the video's length
        kEpisodes,  // the programme's episode count
    };
    Subtitle subtitle = Subtitle::kBlank;
    bool saveButtons = true;       // 稍后看 and 收藏
    bool lengthOnPicture = false;  // the video's length over the picture's corner
};

// The row of `video` in the list of channel `channelType` (kNoChannel: the whole site).
VideoRowLook channelRowLook(const Video& video, int channelType);

}  // namespace vexa
