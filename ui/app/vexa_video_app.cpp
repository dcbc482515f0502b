/*
 * Builds the window, the five tab screens and the shared ScreenServices in the constructor, and
 * ties the window's, the services' and the platform's callbacks to its own methods. launch() then
 * starts the account, the core launch steps, the download manager, the reachability watch, the
 * upgrade timer and the session-bus services, and shows the window. Reads of stored data run
 * through savedLists_.run and come back with mainQueue_.post, and they act only while a QPointer
 * to the window still holds. Background mode, the player's state and the idle count meet in
 * playerStateChanged. The destructor removes callbacks and helpers before it deletes the window.
 */
#include "ui/app/vexa_video_app.h"

#include <QApplication>
#include <QDBusConnection>
#include <QPointer>
#include <ctime>
#include <iostream>

#include "app/key_map.h"
#include "app/launch_steps.h"
#include "app/launch_video.h"
#include "app/strings.h"
#include "data/offline_answers.h"
#include "downloads/download_helper.h"
#include "platform/log/log.h"
#include "platform/qt/outside_input.h"
#include "platform/qt/toast.h"
#include "platform/services/app_data_folder.h"
#include "platform/services/fake_reachability.h"
#include "platform/services/free_space.h"
#include "platform/services/linux_reachability.h"
#include "store/setting.h"
#include "ui/account/browser_log_in_sheet.h"
#include "ui/app/page_names.h"
#include "ui/browse/channel_view_controller.h"
#include "ui/browse/top_list_view_controller.h"
#include "ui/browse/video_list_view_controller.h"
#include "ui/desktop/desktop_notifications.h"
#include "ui/desktop/mpris_service.h"
#include "ui/detail/video_info_view_controller.h"
#include "ui/live/live_list_view_controller.h"
#include "ui/myspace/my_more_view_controller.h"
#include "ui/myspace/my_space_view_controller.h"
#include "ui/myspace/section_records.h"
#include "ui/player/player_keys.h"
#include "ui/player/player_presenter.h"
#include "ui/player/player_screen.h"
#include "ui/search/search_view_controller.h"
#include "ui/settings/settings_view_controller.h"
#include "ui/share/plumo_controller.h"
#include "ui/shell/phone_window.h"
#include "ui/shell/placeholder_screen.h"
#include "ui/shell/waiting_indicator.h"

namespace vexa {
namespace {

// The tab tags and what they do when selected.
constexpr int kTopTag = 102;
// tabSelected compares tabTag(position) with these tags to choose what a newly selected tab
// reloads.
constexpr int kChannelTag = 1;
constexpr int kLiveTag = 101;
constexpr int kHomeTag = 10;
constexpr int kMySpaceTag = 103;

// Tags given to Alert::show for the upload prompt and the upgrade prompt.
constexpr int kUploadAlertTag = 106;
constexpr int kUpgradeAlertTag = 102;

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// Wall-clock seconds since the epoch, used to record when an upgrade was declined and to decide
// whether the prompt is due.
std::int64_t nowSeconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace

// Members start in their header order, so options_, mainQueue_ and screenAwake_ exist before the
// lambdas below capture them. window_ is still null here, and the free-space alert reads it only
// when it runs.
VexaVideoApp::VexaVideoApp(AppOptions options)
    : options_(std::move(options)),
      idleTimerCount_([this](bool awake) {
          // Downloads change the count on threads of their own; the bus is the GUI thread's.
          mainQueue_.post([this, awake] { screenAwake_.keepAwake(awake); });
      }),
      pageViews_(appDataFolder() / "pageviews.log"),
      freeSpace_(
          mainQueue_,
          [this](const std::string& title, const std::string& message, const std::string& button) {
              // Tag 0 with a single button, whose title comes from the free-space check.
              Alert::show(window_, 0, text(title), text(message), {text(button)});
          },
          options_.freeSpaceQuery ? options_.freeSpaceQuery : freeSpaceBytes),
      images_(mainQueue_),
      savedLists_(mainQueue_),
      services_(mainQueue_, portal_, images_, savedLists_, playList_) {
    // A failed check is not shown: the next timer firing tries again.
    upgradeCheck_.answered = [this](const std::optional<UpgradeOffer>& offer) {
        // An empty answer leaves any earlier offer in place and shows nothing.
        if (offer) {
            upgradeDic_ = offer;
            showUpgradeAlertView();
        }
    };
    NotificationCenter& center = notificationCenter();
    // A status given in the options makes a FakeReachability report that status instead of
    // watching the machine's network.
    if (options_.reachability) {
        internetReach_ = std::make_unique<FakeReachability>(center, *options_.reachability);
    } else {
        internetReach_ = std::make_unique<LinuxReachability>(center);
    }
    // players_ is made further down; these lambdas dereference it only when a screen calls them.
    services_.play = [this](const Video& video) { players_->play(video); };
    services_.playLive = [this](const LiveVideo& video) { players_->play(video); };
    services_.showDetail = [this](const Video& video) {
        auto* detail = new VideoInfoViewController(services_, video);
        window_->pushScreen(detail, detail->windowTitle());
    };
    services_.showChannelType = [this](int channelType) { showChannelType(channelType); };
    topList_ = new TopListViewController(services_);
    channels_ = new ChannelViewController(services_);
    home_ = new VideoListViewController(services_);
    live_ = new LiveListViewController(services_);
    mySpace_ = new MySpaceViewController(services_);
    services_.uploadClicked = [this] { uploadButtonClicked(); };
    services_.watchDownloads = [](DownloadListeners::Listener listener) {
        return DownloadHelper::getInstance().subscribe(std::move(listener));
    };
    services_.upgradeOffer = [this] { return upgradeDic_; };
    services_.setUpgradeOffer = [this](const UpgradeOffer& offer) { upgradeDic_ = offer; };
    // Reads as off until launch has read the setting or the user has chosen.
    services_.backgroundPlay = [this] { return backgroundPlay_.value_or(false); };
    services_.setBackgroundPlay = [this](bool on) {
        backgroundPlay_ = on;
        // The memory copy changes at once and the setting is stored on the worker; a set value
        // also stops launch's late read from overwriting it.
        savedLists_.run([on] { Setting::setBackgroundPlay(on); });
    };
    services_.feedback = &feedback_;
    services_.watchAccount = [this](AccountListeners::Listener listener) {
        return accountEvents_.subscribe(std::move(listener));
    };
    // The order gives each tab its position, 0 to 4, matching kTopListPosition to
    // kMySpacePosition; the names below must follow the same order.
    std::vector<TabScreen> tabs = {
        {topList_, kTopTag, "排行", "icon_top", "icon_top_lighted"},
        {channels_, kChannelTag, "频道", "icon_channel", "icon_channel_lighted"},
        {live_, kLiveTag, "直播", "icon_live", "icon_live_lighted"},
        {home_, kHomeTag, "首页", "icon_index", "icon_index_lighted"},
        {mySpace_, kMySpaceTag, "我的", "icon_mine", "icon_mine_highlight"},
    };
    // The screens' names in the page-view log.
    const char* const names[] = {"TopListViewController", "ChannelViewController",
                                 "LiveListViewController", "VideoListViewController",
                                 "MySpaceViewController"};
    // Index i names tabs[i]: five tabs, five names.
    for (size_t i = 0; i < tabs.size(); ++i) {
        tabs[i].screen->setObjectName(names[i]);
    }
    window_ = new PhoneWindow(std::move(tabs));
    services_.window = window_;
    // shouldSelect runs while the old tab is still selected, so cleanTopViewController cleans the
    // screen being left; didSelect follows for the new one.
    window_->shouldSelect = [this](int position) { cleanTopViewController(position); };
    window_->didSelect = [this](int position) { tabSelected(position); };
    window_->screenInSightChanged = [this](QWidget* screen) { pageInSight(screen); };
    window_->uploadClicked = [this] { uploadButtonClicked(); };
    window_->searchClicked = [this] {
        auto* search = new SearchViewController(services_);
        window_->pushScreen(search, search->windowTitle());
    };
    window_->settingsClicked = [this] {
        auto* settings = new SettingsViewController(services_);
        window_->pushScreen(settings, settings->windowTitle());
    };
    window_->closeRequested = [this] { quit(0); };
    window_->presentedDismissed = [this] {
        // std::exchange clears the flag and reports whether the prompt was waiting;
        // showUpgradeAlertView sets it again if something is still presented.
        if (std::exchange(upgradeHeld_, false)) {
            showUpgradeAlertView();
        }
    };
    window_->minimizedChanged = [this](bool minimized) {
        // Minimising counts as going to the background and restoring as coming back.
        minimized ? didEnterBackground() : willEnterForeground();
    };
    // Platforms that hide or suspend whole applications say so here.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, window_,
                     [this](Qt::ApplicationState state) {
                         // Hidden or suspended means background. Becoming active means foreground
                         // only while the window is not minimised, since a minimised window stays
                         // in the background. ApplicationInactive changes nothing.
                         if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
                             didEnterBackground();
                         } else if (state == Qt::ApplicationActive && !window_->isMinimized()) {
                             willEnterForeground();
                         }
                     });
    // Needs the window and the play list, so it comes after both.
    players_ = std::make_unique<PlayerPresenter>(*window_, mainQueue_, playList_, portal_);
    accountAlerts_ = std::make_unique<AccountAlerts>(
        window_, AccountAlerts::Hooks{
                     [this] { account_->logIn(); },
                     [this] {
                         // Hooks for the account alerts: whether a video's detail screen is on
                         // top, and popping a Plumo screen when it is on top.
                         return dynamic_cast<VideoInfoViewController*>(window_->topScreen()) !=
                                nullptr;
                     },
                     [this] {
                         if (dynamic_cast<PlumoController*>(window_->topScreen()) != nullptr) {
                             window_->popScreen();
                         }
                     }});
    BrowserLogInSheet::OpenBrowser openBrowser = options_.openBrowser;
    // Without a browser from the options, the address goes to openWebAddress.
    if (!openBrowser) {
        openBrowser = [](const std::string& url) {
            return openWebAddress(QString::fromStdString(url));
        };
    }
    logInSheet_ = std::make_unique<BrowserLogInSheet>(window_, mainQueue_, std::move(openBrowser));
}

VexaVideoApp::~VexaVideoApp() {
    // The state callback goes first, so nothing below sets off playerStateChanged while the
    // helpers it uses are taken apart.
    players_->setStateChanged(nullptr);
    mpris_.reset();
    notifications_.reset();
    // The timer and the check's answer go before the window, because an answer would show an alert
    // on it.
    mainQueue_.cancelTimer(checkUpgradeTimer_);
    upgradeCheck_.answered = nullptr;
    observations_.clear();
    playListWatch_.reset();
    // Both post to the main queue and show alerts on the window: they go before either.
    players_.reset();
    // The download singleton made in launch() goes here, after the players and before the account.
    DownloadHelper::destroyInstance();
    services_.account = nullptr;
    account_.reset();
    if (internetReach_) {
        internetReach_->stopNotifier();
    }
    // Deletes the window, and with it the tab screens it owns.
    delete window_;
}

void VexaVideoApp::launch() {
    // Meanwhile, what the player's first picture would make the GUI thread wait for; not when
    // a video opens at once, whose player needs the driver straight away: a second thread
    // starting it as well would only take the processor from the first picture.
    if (options_.playOnLaunch.empty()) {
        // Made only when no video was asked for at launch.
        gpuWarmUp_ = std::make_unique<GpuDriverWarmUp>();
    }
    // The microblog client, given back its saved log-in once the keyring has answered.
    account_ = std::make_unique<MicroblogAccount>(
        options_.microblog, MicroblogAccount::Options{appDataFolder(), options_.keyringTimeout},
        mainQueue_, accountEvents_, *accountAlerts_);
    account_->vexaplumo().setAuthorizePagePresenter(logInSheet_.get());
    services_.account = account_.get();
    // The core's part: schema, first-launch cleaning, downloads left running paused.
    const CoreLaunchResult core = runCoreLaunchSteps();
    DownloadHelper::getInstance(DownloadEnvironment{
        mainQueue_, *internetReach_, [this] { return freeSpace_.checkFreeSpace(); },
        [this](int delta) { idleTimerCount_.change(delta); }, nullptr});
    if (options_.quitWhenPlaying) {
        // Benchmark exits: print once the first frame or the first rows are drawn, then quit the
        // event loop.
        players_->firstFrameShown = [] {
            std::cout << "first frame drawn" << std::endl;
            QApplication::quit();
        };
    }
    if (options_.quitWhenListed) {
        topList_->rowsShown = [](const std::vector<Video>& rows) {
            std::cout << "first " << rows.size() << " rows drawn" << std::endl;
            QApplication::quit();
        };
    }
    // 后台播放 is read off the GUI thread; a choice made before it arrives stands.
    savedLists_.run([this, window = QPointer<PhoneWindow>(window_)] {
        const bool on = Setting::backgroundPlay();
        mainQueue_.post([this, window, on] {
            if (window && !backgroundPlay_) {
                backgroundPlay_ = on;
            }
        });
    });
    // Before the first request, which the cache answers when there is no network.
    observations_.push_back(notificationCenter().addObserver(
        kReachabilityChangedNotification, [this](const Notification&) {
            // The watch may notice a change on a thread of its own.
            mainQueue_.post([this] { updateInterfaceWithReachability(); });
        }));
    // The observer is added first, so no change noticed once the notifier starts is missed.
    internetReach_->startNotifier();
    // Evaluated once directly, so the known-down flag and any alert match the status at start
    // without waiting for a change.
    updateInterfaceWithReachability();

    // The first request of the application: the daily top list.
    topList_->setChannelType(10, 0);
    // The badge text comes from the core launch steps' watch-later count.
    window_->selectTab(kTopListPosition);
    window_->setTabBadge(kMySpacePosition, text(core.watchLaterBadge));
    window_->setNavigationTitle(window_->tabScreen(kTopListPosition)->windowTitle());
    window_->setupTopbar(false);

    // First check after 1 second, then every kUpgradeCheckInterval: 43200 s, which is 12 hours.
    checkUpgradeTimer_ = mainQueue_.scheduleTimer(std::chrono::seconds(1), kUpgradeCheckInterval,
                                                  [this] { startCheckVersion(); });
    window_->show();
    loadKeyMap();

    playListWatch_ = playList_.subscribe([this](const PlayListEvent& event) {
        if (const auto* asked = std::get_if<NeighbourAsked>(&event)) {
            // Asked from inside a player, which the neighbour replaces: not before it returns.
            mainQueue_.post([this, which = asked->which] { players_->playNeighbour(which); });
        } else if (mpris_) {
            // Whether there is a next or previous entry follows the list.
            mpris_->update();
        }
    });
    // Set only now that the window and players are ready; the destructor removes it first.
    players_->setStateChanged([this] { playerStateChanged(); });
    offerOnSessionBus();
    // Last, once the window, the keys and the session bus are set up.
    if (!options_.playOnLaunch.empty()) {
        playOnLaunch(options_.playOnLaunch);
    }
}

void VexaVideoApp::offerOnSessionBus() {
    // Without a bus, mpris_ and notifications_ stay null, and the code that uses them checks for
    // that.
    if (!QDBusConnection::sessionBus().isConnected()) {
        log::info("",
                  "no session bus: a later start reaches this window through a socket; no "
                  "media keys or notifications from the desktop");
        return;
    }
    mpris_ = std::make_unique<MprisService>(MprisService::Hooks{
        [this] { return players_->presentedPlayer(); },
        [this] { return playList_.videoList().size(); },
        [this](Neighbour which) { players_->playNeighbour(which); }, [this] { raiseWindow(); },
        [this] { quit(0); }, [this](const std::string& video) { openFromOutside(video); }});
    // A click on a download notification raises the window, dismisses any player, and opens the
    // downloads section of the my-space tab.
    notifications_ = std::make_unique<DesktopNotifications>(services_.watchDownloads, [this] {
        raiseWindow();
        players_->dismissPresented();
        window_->selectTab(kMySpacePosition);
        mySpace_->openMore(kDownloadsSection);
    });
}

void VexaVideoApp::playerStateChanged() {
    // The screen is kept awake while a picture moves in a window the user can see.
    const PlayerScreen* player = players_->presentedPlayer();
    // Example: a playing video in a minimised window, or in background mode, counts as not moving.
    const bool moving = player != nullptr && !player->paused() && !player->mediaClosed() &&
                        window_->isVisible() && !window_->isMinimized() && !backgroundMode_;
    // Only a change of state moves the count, so the picture adds at most 1; repeated calls with
    // the same state change nothing.
    if (moving != pictureMoving_) {
        pictureMoving_ = moving;
        idleTimerCount_.change(moving ? 1 : -1);
    }
    if (mpris_) {
        mpris_->update();
    }
}

void VexaVideoApp::playOnLaunch(const std::string& video) {
    std::string error;
    const std::optional<LaunchVideo> wanted = parseLaunchVideo(video, &error);
    // An unreadable argument is logged as a warning and nothing plays.
    if (!wanted) {
        log::warning("", error);
        return;
    }
    // What the device keeps of it is read off the GUI thread; the player follows on it.
    savedLists_.run([this, wanted = *wanted, window = QPointer<PhoneWindow>(window_)] {
        Video record = launchRecord(wanted);
        mainQueue_.post([this, window, record = std::move(record)] {
            if (window) {
                players_->play(record);
            }
        });
    });
}

void VexaVideoApp::raiseWindow() {
    // A minimised window is restored first; raising alone would leave it in the task bar.
    if (window_->isMinimized()) {
        window_->showNormal();
    }
    window_->raise();
    window_->activateWindow();
}

void VexaVideoApp::openFromOutside(const std::string& video) {
    raiseWindow();
    // An empty video only brings the window forward.
    if (!video.empty()) {
        playOnLaunch(video);
    }
}

void VexaVideoApp::loadKeyMap() {
    // Read off the GUI thread; the players go by the defaults until it comes.
    // The path is found here: the environment is not for reading beside other threads.
    savedLists_.run([this, window = QPointer<PhoneWindow>(window_), path = KeyMap::defaultPath()] {
        // The error string and the map are shared pointers so that the worker's results can travel
        // to the GUI thread.
        auto error = std::make_shared<std::string>();
        auto map = std::make_shared<const KeyMap>(KeyMap::load(path, error.get()));
        mainQueue_.post([this, window, map, error] {
            if (!window) {
                return;
            }
            auto keys = std::make_shared<const PlayerKeys>(*map);
            // The load error, if any, comes first; the toast joins the problems with "；" and the
            // log with "; ".
            QStringList problems = keys->unreadable();
            if (!error->empty()) {
                problems.prepend(QString::fromStdString(*error));
            }
            if (!problems.isEmpty()) {
                const QString message = "按键设置有误：" + problems.join("；");
                log::warning("", "the key map: " + problems.join("; ").toStdString());
                showToast(window_, message, ToastPlace::kBottom);
            }
            // The keys are set and keyMapRead_ becomes true even when there were problems, so the
            // players go by whatever could be read.
            players_->setKeys(std::move(keys));
            keyMapRead_ = true;
        });
    });
}

void VexaVideoApp::cleanTopViewController(int position) {
    // Only the screen being left gives up its requests: other screens keep theirs.
    QWidget* screen = window_->tabScreen(window_->selectedTab());
    if (screen == topList_) {
        topList_->clean();
    } else if (screen == home_) {
        home_->clean();
    } else if (screen == live_) {
        live_->clean();
    }
    // Hides the waiting view of the screen being left, whichever screen that is.
    showWaitingView(screen, false);
    static_cast<void>(position);
}

void VexaVideoApp::pageInSight(QWidget* screen) {
    // Example: moving from the top list to my space ends the top list's view; my space's name is
    // empty, so no new view begins.
    if (!shownPage_.empty()) {
        pageViews_.endLogPageView(shownPage_);
    }
    shownPage_ = pageNameOf(screen);
    if (!shownPage_.empty()) {
        pageViews_.beginLogPageView(shownPage_);
    }
}

void VexaVideoApp::tabSelected(int position) {
    QWidget* screen = window_->tabScreen(position);
    window_->setupTopbar(position == kMySpacePosition);
    window_->setNavigationTitle(screen->windowTitle());
    // Both the tag and the screen must match; each time such a tab is selected, its list is asked
    // for again.
    if (window_->tabTag(position) == kTopTag && screen == topList_) {
        topList_->setChannelType(10, 0);
    } else if (window_->tabTag(position) == kLiveTag && screen == live_) {
        live_->setChannelType(LiveListViewController::kLiveChannel);
    } else if (window_->tabTag(position) == kMySpaceTag && screen == mySpace_) {
        mySpace_->showMyListview();
    } else if (window_->tabTag(position) == kHomeTag && screen == home_) {
        home_->setChannelType(channel_type::kHome);
    }
}

void VexaVideoApp::showChannelType(int channelType) {
    // Cleans whichever tab is being left, moves to the channel tab and pushes a new list screen.
    // The channel type is set after the push.
    cleanTopViewController(kChannelPosition);
    window_->selectTab(kChannelPosition);
    auto* list = new VideoListViewController(services_);
    list->setObjectName("VideoListViewController");
    window_->pushScreen(list, list->windowTitle());
    list->setChannelType(channelType);
}

void VexaVideoApp::updateInterfaceWithReachability() {
    const NetworkStatus status = internetReach_->currentReachabilityStatus();
    // Tells requests that the network is known to be down only when the status is NotReachable.
    setNetworkKnownDown(status == NetworkStatus::NotReachable);
    // NetworkAlertState decides from the new status whether to dismiss the shown alert and which
    // one, if any, to show.
    const NetworkAlertState::Step step = networkAlertState_.statusChanged(status);
    if (step.dismissShown) {
        networkAlertView_.dismiss();
    }
    if (step.show == NetworkAlertKind::kNone) {
        return;
    }
    const NetworkAlertTexts texts = networkAlertTexts(step.show);
    // The cancel button is always index 0; the optional other button is index 1, and buttonTapped
    // receives that same index.
    QStringList buttons{text(texts.cancelButton)};
    if (!texts.otherButton.empty()) {
        buttons << text(texts.otherButton);
    }
    networkAlertView_ = Alert::show(
        window_, kNetworkAlertTag, text(texts.title), text(texts.message), buttons,
        [this](int index) {
            if (networkAlertState_.buttonTapped(index) == NetworkAlertState::Outcome::kQuit) {
                quit(0);
            }
        });
}

void VexaVideoApp::quit(int status) {
    // The first request wins: a second close or alert tap while the players close does nothing.
    if (quitting_) {
        return;
    }
    quitting_ = true;
    // The players close first; only then does the options' quit or QApplication::exit end the
    // loop.
    players_->closeForQuit(
        [this, status] { options_.quit ? options_.quit(status) : QApplication::exit(status); });
}

void VexaVideoApp::uploadButtonClicked() {
    // The upload app is never installed on this platform: offer its store page.
    Alert::show(window_, kUploadAlertTag, "上传视频", "上传视频需要安装“Vexa拍客”,确定下载吗?",
                {"确定", "取消"}, [page = options_.uploadAppStorePage](int index) {
                    // Index 0 is the first button; an empty store page opens nothing.
                    if (index == 0 && !page.empty()) {
                        openWebAddress(text(page));
                    }
                });
}

void VexaVideoApp::didEnterBackground() {
    // Repeated calls while already in the background do nothing, so downloads and players are told
    // once.
    if (backgroundMode_) {
        return;
    }
    backgroundMode_ = true;
    DownloadHelper::getInstance().setBackgroundMode(true);
    // With 后台播放 the engine's players play on with their sound alone, the one in front and
    // those presented later (the next entry, one the media keys chose); the platform player
    // cannot leave its pictures out, and pauses as every player does without it.
    const bool playsOn = backgroundPlay_.value_or(false) && players_->setPicturesHidden(true);
    if (PlayerScreen* player = players_->presentedPlayer(); player != nullptr && !playsOn) {
        player->setPaused(true);
    }
    // backgroundMode_ is now true, so a moving picture stops counting and the screen may sleep.
    playerStateChanged();
}

void VexaVideoApp::willEnterForeground() {
    if (!backgroundMode_) {
        return;
    }
    backgroundMode_ = false;
    DownloadHelper::getInstance().setBackgroundMode(false);
    // Pictures come back, but a player paused on the way out stays paused.
    players_->setPicturesHidden(false);
    // Something may have been uploaded meanwhile.
    auto* more = dynamic_cast<MyMoreViewController*>(window_->topScreen());
    // Reloads uploads on an uploads screen on top, or refreshes my space when that tab is
    // selected.
    if (more != nullptr && more->getMyKind() == kUploadsSection) {
        more->reloadUploads();
        mySpace_->refreshScrollView(kUploadsSection, false);
    } else if (window_->selectedTab() == kMySpacePosition) {
        mySpace_->refreshScrollView(kUploadsSection, false);
    }
}

void VexaVideoApp::startCheckVersion() {
    upgradeCheck_.check();
}

void VexaVideoApp::showUpgradeAlertView() {
    // Not over a playing video (or one being prepared): it waits until that has gone.
    if (window_->presented() != nullptr) {
        upgradeHeld_ = true;
        return;
    }
    // No offer, or a prompt already on screen, means nothing to do.
    if (!upgradeDic_ || upgradeAlert_.isShowing()) {
        return;
    }
    // When it was last declined is kept in the database: read off the GUI thread.
    savedLists_.run([this, offer = *upgradeDic_, window = QPointer<PhoneWindow>(window_)] {
        const std::optional<std::int64_t> declinedAt = upgradeDeclinedAt();
        mainQueue_.post([this, window, offer, declinedAt] {
            // The decision takes the offer, this client's version, the last decline time (none if
            // never) and the current time.
            if (window &&
                shouldPromptUpgrade(offer, VEXA_CLIENT_VERSION, declinedAt, nowSeconds())) {
                showUpgradeAlert(offer.url);
            }
        });
    });
}

void VexaVideoApp::showUpgradeAlert(const std::string& url) {
    // The offer may have been answered, or a player presented, while the date was read.
    if (upgradeAlert_.isShowing()) {
        return;
    }
    if (window_->presented() != nullptr) {
        upgradeHeld_ = true;
        return;
    }
    upgradeAlert_ =
        Alert::show(window_, kUpgradeAlertTag, kUpgradeAlertTitle, kUpgradeAlertMessage,
                    {kUpgradeAlertCancel, kUpgradeAlertConfirm}, [this, url](int index) {
                        // Index 1 is the confirm button, which opens the offer's address; any
                        // other answer records the decline time on the worker.
                        if (index == 1) {
                            openWebAddress(text(url));
                        } else {
                            savedLists_.run([] { recordUpgradeDeclined(nowSeconds()); });
                        }
                    });
}

}  // namespace vexa
