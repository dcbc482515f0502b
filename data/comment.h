// One user comment on a video.
#pragma once

#include <string>

namespace vexa {

struct Comment {
    std::string commentTime;
    std::string thumbnailUrl;    // the commenter's picture
    std::string commentInfoUrl;  // no reader fills it
    std::string commentUsername;
    std::string commentDetail;
    std::string commentMid;  // the parent when replying
};

}  // namespace vexa
