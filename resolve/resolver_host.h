// What the resolver asks of the screens that use it. Every call comes on the main thread.
#pragma once

#include <string>

#include "data/video.h"

namespace vexa {

class ResolverHost {
public:
    virtual ~ResolverHost() = default;
    // Presents the waiting screen.
    virtual void waitView() = 0;
    // A short message in the middle of the screen.
    virtual void showToast(const std::string& text) = 0;
    // Presents the player for a record whose m3u8File is set (a local playlist, a downloaded
    // file, or a stream address; one that mediaSourceOf accepts); its playPosition is the
    // resume position.
    virtual void playVideo(const Video& record) = 0;
    // Dismisses whatever is presented over the navigation (the waiting screen or a player
    // left up for the next video) after a failed request.
    virtual void dismissPresented() = 0;
    // The record cannot be resolved (no stream, no detail address, no video id in the
    // detail, no play list, no address that may be played). The app takes its waiting
    // screen away with a word of why; a command-line client reports the reason.
    virtual void nothingToPlay(const std::string& reason) { static_cast<void>(reason); }
};

}  // namespace vexa
