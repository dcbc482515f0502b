// What every screen reaches of the application: the window, the main queue, the portal,
// pictures, the saved lists, the play list, the downloads' and the account's events, the ways
// to play a video, open its detail or a channel, and the microblog account. The application
// owns all of it and outlives its screens.
#pragma once

#include <functional>
#include <optional>

#include "app/current_play_list.h"
#include "app/upgrade_policy.h"
#include "data/live_video.h"
#include "data/video.h"
#include "downloads/download_events.h"
#include "social/account_events.h"

namespace vexa {

class FeedbackSender;
class ImageLoader;
class MainQueue;
class MicroblogAccount;
class PhoneWindow;
class PortalClient;
class SavedLists;

struct ScreenServices {
    ScreenServices(MainQueue& queue, PortalClient& portalClient, ImageLoader& pictures,
                   SavedLists& lists, CurrentPlayList& plays)
        : mainQueue(queue),
          portal(portalClient),
          images(pictures),
          savedLists(lists),
          playList(plays) {}

    MainQueue& mainQueue;
    // The portal's services; a screen's model calls them through a PortalCaller of its own.
    PortalClient& portal;
    ImageLoader& images;
    SavedLists& savedLists;
    // The list a screen showed last: a screen hands it over as it shows it, before it plays
    // from it, so that previous and next walk it.
    CurrentPlayList& playList;
    // Set once the window exists, before any screen is shown.
    PhoneWindow* window = nullptr;
    std::function<void(const Video&)> play;
    std::function<void(const LiveVideo&)> playLive;
    // Pushes the detail screen of a video.
    std::function<void(const Video&)> showDetail;
    // Opens a channel's list in the channel tab, as the picker does.
    std::function<void(int channelType)> showChannelType;
    // The upload button's prompt.
    std::function<void()> uploadClicked;
    // The newer version the upgrade service last offered, kept by the application.
    std::function<std::optional<UpgradeOffer>()> upgradeOffer;
    std::function<void(const UpgradeOffer&)> setUpgradeOffer;
    // 后台播放 as the application holds it (no disk is read), and a change of it, which the
    // application stores.
    std::function<bool()> backgroundPlay;
    std::function<void(bool on)> setBackgroundPlay;
    // What the download manager says changed.
    WatchDownloads watchDownloads;
    // The microblog account; set once the application has launched.
    MicroblogAccount* account = nullptr;
    // What happens to the account: log-ins and log-outs, the user's name, an expired log-in.
    // Set with the services, before the account is made.
    WatchAccount watchAccount;
    // Sends what the user wrote as feedback. The application's, not a screen's: a text sent
    // stays sent whichever screens the user leaves before the portal answers.
    FeedbackSender* feedback = nullptr;
};

}  // namespace vexa
