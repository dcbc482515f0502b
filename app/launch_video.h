// The video the app is asked to open (`vexavideo --play VIDEO`, or a link handed to it), made into
// the record a tap on a row would have given.
#pragma once

#include <optional>
#include <string>

#include "data/video.h"

namespace vexa {

struct LaunchVideo {
    int videoId = 0;            // a portal video id, or
    std::string detailAddress;  // a video's detail address (http or https)
};

// A decimal video id, an http(s) detail address or a link vexavideo://play/ID; none, with the
// reason in `error`, for anything else.
std::optional<LaunchVideo> parseLaunchVideo(const std::string& text, std::string* error);

// What this device keeps of the video: a finished download of it (which plays offline), else
// its newest history entry, else its favourite or watch-later row; a record of the id alone
// when it keeps none. A detail address gives a record of that address, which the resolver
// completes from the detail. Reads the database: not for the GUI thread.
Video launchRecord(const LaunchVideo& wanted);

}  // namespace vexa
