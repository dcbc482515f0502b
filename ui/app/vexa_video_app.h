// The application around the screens: it runs the launch sequence, owns the window and the
// tab screens, keeps the current play list for previous and next, and answers the outside
// world with prompts (the network, a newer version, the upload app).
#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/current_play_list.h"
#include "app/idle_timer_count.h"
#include "app/microblog_account.h"
#include "app/network_alert.h"
#include "app/page_view_log.h"
#include "app/saved_lists.h"
#include "app/settings_model.h"
#include "app/upgrade_policy.h"
#include "data/web_portal_client.h"
#include "downloads/free_space_check.h"
#include "platform/qt/alert.h"
#include "platform/qt/image_loader.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/qt/screen_awake.h"
#include "platform/services/notification_center.h"
#include "platform/services/reachability.h"
#include "social/microblog_config.h"
#include "ui/app/account_alerts.h"
#include "ui/player/engine_surface_setup.h"
#include "ui/shell/screen_services.h"

namespace vexa {

class BrowserLogInSheet;
class PhoneWindow;
class ChannelViewController;
class LiveListViewController;
class DesktopNotifications;
class MprisService;
class MySpaceViewController;
class PlayerPresenter;
class TopListViewController;
class VideoListViewController;

struct AppOptions {
    std::optional<NetworkStatus> reachability;  // none: the machine's own network
    // Quits once the first rows of the top list are drawn, printing how long that took
    // (for the start-up benchmark).
    bool quitWhenListed = false;
    // Quits once the first picture of a video is on screen (for the first-frame benchmark).
    bool quitWhenPlaying = false;
    // Ends the process's event loop with the status; the network alert's quit button.
    std::function<void(int status)> quit;
    MicroblogConfig microblog;
    std::chrono::milliseconds keyringTimeout{2000};
    // Where the upload prompt's first button leads; empty leads nowhere.
    std::string uploadAppStorePage;
    // The free bytes of a folder; the machine's own when empty (tests set a figure).
    FreeSpaceCheck::FreeSpaceQuery freeSpaceQuery;
    // A video to open once launched: a portal video id, or a video's detail address.
    std::string playOnLaunch;
    // Opens the user's browser at an address (the microblog log-in page); the desktop's own
    // browser when empty. Tests play the browser here.
    std::function<bool(const std::string& url)> openBrowser;
};

class VexaVideoApp final {
public:
    static constexpr int kTopListPosition = 0;
    static constexpr int kChannelPosition = 1;
    static constexpr int kLivePosition = 2;
    static constexpr int kHomePosition = 3;
    static constexpr int kMySpacePosition = 4;
    static constexpr std::chrono::seconds kUpgradeCheckInterval{43200};

    // The portal must be configured before. The window is made here and shown by launch().
    explicit VexaVideoApp(AppOptions options);
    ~VexaVideoApp();

    void launch();

    PhoneWindow& window() { return *window_; }
    MainQueue& mainQueue() { return mainQueue_; }
    NotificationCenter& notificationCenter() { return NotificationCenter::defaultCenter(); }
    CurrentPlayList& playList() { return playList_; }
    // Resolves and presents videos for every screen.
    PlayerPresenter& players() { return *players_; }
    ScreenServices& screenServices() { return services_; }
    TopListViewController& topListScreen() { return *topList_; }
    VideoListViewController& homeScreen() { return *home_; }
    ChannelViewController& channelScreen() { return *channels_; }
    LiveListViewController& liveScreen() { return *live_; }
    MySpaceViewController& mySpaceScreen() { return *mySpace_; }
    // Opens a channel's list on the channel tab, as the picker does.
    void showChannelType(int channelType);

    // Part of the launch; also the tests' way to re-evaluate.
    void updateInterfaceWithReachability();
    void startCheckVersion();

    // The download manager's guard: true when a download may start. Any thread.
    bool checkFreeSpace() const { return freeSpace_.checkFreeSpace(); }
    // Activities that need the screen awake (running downloads, a moving picture) add 1
    // while they run. Any thread.
    void setIdleTimerCount(int count) { idleTimerCount_.setIdleTimerCount(count); }
    int idleTimerCount() const { return idleTimerCount_.idleTimerCount(); }
    bool screenKeptAwake() const { return screenAwake_.isHeld(); }
    // The microblog account; made by launch().
    MicroblogAccount& microblogAccount() { return *account_; }
    VexaPlumo& vexaplumo() { return account_->vexaplumo(); }
    // What shows the microblog log-in: the user's browser and a sheet that waits for it.
    BrowserLogInSheet& logInSheet() { return *logInSheet_; }

    // Brings the window to the front, out of the task bar when minimised.
    void raiseWindow();
    // A video handed over by a later start (empty: none), as `--play` takes it; the window
    // comes to the front.
    void openFromOutside(const std::string& video);

    // Ends the application with `status` once a playing video has closed as "完成" closes it
    // and its place is stored: the window's close button, the network alert's "退出".
    void quit(int status);

    // The window was minimised or the platform hid the application, and back.
    void didEnterBackground();
    void willEnterForeground();
    bool backgroundMode() const { return backgroundMode_; }
    // The user's key map has been read and the players go by it (the defaults when it was
    // missing or refused).
    bool keyMapRead() const { return keyMapRead_; }
    // Each screen's page views, begun and ended.
    PageViewLog& pageViews() { return pageViews_; }

private:
    void cleanTopViewController(int position);
    void tabSelected(int position);
    // Ends the page view of the screen that was in sight and begins the new one's.
    void pageInSight(QWidget* screen);
    void uploadButtonClicked();
    void showUpgradeAlertView();
    // On the GUI thread, once the offer is known to be due.
    void showUpgradeAlert(const std::string& url);
    // The user's key map, or ours; what is wrong with the user's is said once.
    // Reads the user's key map on a worker; keyMapRead() once the players go by it.
    void loadKeyMap();
    // `--play`: the record this device keeps of the video, or one the resolver completes.
    void playOnLaunch(const std::string& video);
    // The desktop's media controls and the rest of what the session bus offers.
    void offerOnSessionBus();
    // A player was presented or went, paused or played: the media controls and the screen
    // saver follow.
    void playerStateChanged();

    const AppOptions options_;
    QtMainQueue mainQueue_;
    ScreenAwake screenAwake_;
    IdleTimerCount idleTimerCount_;
    std::unique_ptr<Reachability> internetReach_;
    PhoneWindow* window_ = nullptr;              // owned here; deleted in the destructor
    TopListViewController* topList_ = nullptr;   // owned by the window
    ChannelViewController* channels_ = nullptr;  // owned by the window
    VideoListViewController* home_ = nullptr;    // owned by the window
    LiveListViewController* live_ = nullptr;     // owned by the window
    MySpaceViewController* mySpace_ = nullptr;   // owned by the window
    std::unique_ptr<PlayerPresenter> players_;
    std::unique_ptr<GpuDriverWarmUp> gpuWarmUp_;  // made by launch()
    CurrentPlayList playList_;
    PlayListListeners::Subscription playListWatch_;  // made by launch()
    PageViewLog pageViews_;
    std::string shownPage_;  // the page whose view is open; empty: none
    NetworkAlertState networkAlertState_;
    Alert networkAlertView_;
    Alert upgradeAlert_;
    std::optional<UpgradeOffer> upgradeDic_;
    MainQueue::TimerId checkUpgradeTimer_ = 0;
    std::vector<NotificationCenter::Observation> observations_;
    FreeSpaceCheck freeSpace_;
    ImageLoader images_;
    SavedLists savedLists_;
    WebPortalClient portal_{mainQueue_};
    ScreenServices services_;
    std::unique_ptr<AccountAlerts> accountAlerts_;   // made with the window
    std::unique_ptr<BrowserLogInSheet> logInSheet_;  // made with the window; outlives the account
    // What the account tells the screens; outlives it, as screens may subscribe before it is made.
    AccountListeners accountEvents_;
    std::unique_ptr<MicroblogAccount> account_;
    bool backgroundMode_ = false;
    bool keyMapRead_ = false;
    // 后台播放: none until read at launch (off meanwhile), or until the user chose. GUI thread.
    std::optional<bool> backgroundPlay_;
    bool pictureMoving_ = false;  // counted once in idleTimerCount_ while true
    bool quitting_ = false;
    bool upgradeHeld_ = false;             // the upgrade prompt waits for the player in front to go
    std::unique_ptr<MprisService> mpris_;  // with a session bus; made by launch()
    std::unique_ptr<DesktopNotifications> notifications_;  // likewise
    // Last: their calls are given up before the rest goes.
    UpgradeCheck upgradeCheck_{portal_};
    FeedbackSender feedback_{portal_};
};

}  // namespace vexa
