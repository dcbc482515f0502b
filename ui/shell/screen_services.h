// What every screen reaches of the application: the window, the main queue, pictures, the
// notification centre, the saved lists, the ways to play a video, open its detail or a
// channel, and the microblog account. The application owns all of it and outlives its screens.
#pragma once

#include <functional>

#include "data/live_video.h"
#include "data/video.h"

namespace vexa {

class ImageLoader;
class MainQueue;
class MicroblogAccount;
class NotificationCenter;
class PhoneWindow;
class SavedLists;

struct ScreenServices {
    MainQueue& mainQueue;
    ImageLoader& images;
    NotificationCenter& center;
    SavedLists& savedLists;
    // Set once the window exists, before any screen is shown.
    PhoneWindow* window = nullptr;
    std::function<void(const Video&)> play;
    std::function<void(const LiveVideo&)> playLive;
    // Pushes the detail screen of a video.
    std::function<void(const Video&)> showDetail;
    // Opens a channel's list in the channel tab, as the picker does.
    std::function<void(int channelType)> showChannelType;
    // The microblog account; set by the launch, before any screen can ask for it.
    MicroblogAccount* microblog = nullptr;
};

}  // namespace vexa
