// Records as the list screens make them, for the play-list tests.
#pragma once

#include <string>

#include "data/video.h"

namespace vexa::test {

// A portal video with its id and detail address.
inline Video portal(int id, const std::string& title) {
    Video video;
    video.videoId = id;
    video.title = title;
    video.videoInfoUrl = "http://portal.test/detail/" + title;
    return video;
}

}  // namespace vexa::test
