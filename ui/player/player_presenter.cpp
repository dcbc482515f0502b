#include "ui/player/player_presenter.h"

#include <QCoreApplication>
#include <QOpenGLWidget>

#include "app/current_play_list.h"
#include "data/media_address.h"
#include "downloads/download_helper.h"
#include "platform/qt/toast.h"
#include "platform/sdl/sdl_audio_output.h"
#include "resolve/play_position.h"
#include "ui/player/engine_player_screen.h"
#include "ui/player/system_player_screen.h"
#include "ui/shell/phone_window.h"
#include "ui/shell/waiting_screen.h"

namespace vexa {
namespace {

// Said when the video after the one that ended cannot be played, instead of leaving a black
// screen without controls.
constexpr const char* kNextUnplayableToast = "下一个视频无法播放";

}  // namespace

PlayerPresenter::PlayerPresenter(PhoneWindow& window, MainQueue& mainQueue,
                                 CurrentPlayList& playList, PortalClient& portal)
    : window_(window),
      mainQueue_(mainQueue),
      portal_(portal),
      playList_(playList),
      sleepTimer_(std::make_shared<SleepTimer>(SleepTimer::Clock::now,
                                               SleepTimer::minuteFromEnvironment())),
      places_(std::make_shared<PlaceKeeper>([](std::function<void()> work) {
          if (QCoreApplication* app = QCoreApplication::instance()) {
              QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
          }
      })) {}

PlayerPresenter::~PlayerPresenter() {
    *stateChanged_ = nullptr;
    if (resolver_) {
        resolver_->cancel();
    }
}

VideoResolver& PlayerPresenter::newResolver() {
    if (resolver_) {
        resolver_->cancel();
    }
    resolver_ = std::make_unique<VideoResolver>(*this, mainQueue_, portal_);
    return *resolver_;
}

void PlayerPresenter::play(const Video& record) {
    waitingForNext_.clear();
    newResolver().initVideo(record);
}

void PlayerPresenter::play(const LiveVideo& record) {
    waitingForNext_.clear();
    newResolver().initVideo(record);
}

void PlayerPresenter::playNeighbour(Neighbour which) {
    const NeighbourChoice choice = playList_.neighbour(which);
    if (!choice.toast.empty()) {
        showToast(choice.toast);
    }
    if (!choice.target) {
        return;
    }
    // A player left up after its video ended waits for this one to replace it.
    QPointer<PlayerScreen> waiting = presentedPlayer();
    VideoResolver& resolver = newResolver();
    waitingForNext_ = waiting;
    if (choice.liveTarget) {
        resolver.initVideo(*choice.liveTarget);
    } else {
        resolver.initVideo(*choice.target);
    }
}

void PlayerPresenter::playEntry(size_t index) {
    std::vector<PlayListEntry> list = playList_.videoList();
    if (index >= list.size()) {
        return;
    }
    const PlayListEntry entry = list[index];
    playList_.setVideoList(std::move(list), static_cast<int>(index));
    if (const auto* download = std::get_if<Downloading>(&entry)) {
        play(videoFromDownload(*download));
    } else if (const auto* live = std::get_if<LiveVideo>(&entry)) {
        play(*live);
    } else {
        play(std::get<Video>(entry));
    }
}

PlayerScreen* PlayerPresenter::presentedPlayer() const {
    return dynamic_cast<PlayerScreen*>(window_.presented());
}

bool PlayerPresenter::setPicturesHidden(bool hidden) {
    picturesHidden_ = hidden;
    PlayerScreen* player = presentedPlayer();
    return player == nullptr || player->setPictureHidden(hidden);
}

void PlayerPresenter::waitView() {
    auto* waiting = new WaitingScreen([this] {
        // Leaving the waiting screen abandons the preparation: whatever the resolver would
        // still have presented stays away.
        if (resolver_) {
            resolver_->cancel();
        }
        window_.dismissPresented();
    });
    waiting->setObjectName("WellcomViewController");
    // The player's picture is an OpenGL widget, and the first one to enter a window makes Qt
    // make the window anew, composed with OpenGL: a tenth of a second on the way to the first
    // picture. A hidden one on the waiting screen has that done while the video is resolved.
    auto* composed = new QOpenGLWidget(waiting);
    composed->hide();
    window_.present(waiting, true);
}

void PlayerPresenter::showToast(const std::string& text) {
    vexa::showToast(&window_, QString::fromStdString(text));
}

void PlayerPresenter::playVideo(const Video& record) {
    // A player reads whatever path it is given and the engine writes its cache beside it: only
    // a web address or a file of our own is handed on, else this fails as a video that
    // cannot be had.
    const MediaSource source = mediaSourceOf(record.m3u8File);
    if (source == MediaSource::kRefused) {
        dismissPresented();
        showToast(kPlayFailedToast);
        return;
    }
    present(record, source == MediaSource::kWeb);
}

void PlayerPresenter::present(const Video& record, bool platformPlayer) {
    waitingForNext_.clear();
    playList_.setPlayVideo(record);
    PlayerScreen* screen = nullptr;
    if (platformPlayer) {
        screen = new SystemPlayerScreen(record);
    } else {
        PlayerSettings settings;
        settings.audio_output = SdlAudioOutput::Factory();
        screen = new EnginePlayerScreen(record, std::move(settings),
                                        DownloadHelper::getInstance().getCatcherPtr().get());
    }
    QPointer<PlayerScreen> guard(screen);
    PlayerScreen::Host host;
    host.playListSize = [this] { return playList_.videoList().size(); };
    host.playNext = [this] { playList_.askNeighbour(Neighbour::kNext); };
    host.dismiss = [this, guard] {
        if (guard && window_.presented() == guard) {
            window_.dismissPresented();
            tellStateChanged();
        }
    };
    host.playVideoNative = [this](const Video& again) { present(again, false); };
    host.playList = [this] { return playList_.videoList(); };
    host.currentIndex = [this] { return playList_.startedIndex(); };
    host.playNeighbour = [this](Neighbour which) { playNeighbour(which); };
    host.playEntry = [this](size_t index) { playEntry(index); };
    host.places = places_;
    host.sleepTimer = sleepTimer_;
    host.keys = keys_;
    host.rate = rate_;
    host.placeStoring = [pending = pendingPlaces_] { ++pending->count; };
    host.placeStored = [pending = pendingPlaces_] {
        if (--pending->count == 0 && pending->whenStored) {
            std::exchange(pending->whenStored, {})();
        }
    };
    host.stateChanged = [changed = stateChanged_] {
        if (*changed) {
            (*changed)();
        }
    };
    screen->setHost(std::move(host));
    screen->firstFrameShown = firstFrameShown;
    window_.present(screen, true);
    // Before the media opens, so not a picture is decoded in the background.
    screen->setPictureHidden(picturesHidden_);
    screen->resume();
    screen->setFrameType(EnginePlayerScreen::kFit);
    tellStateChanged();
}

void PlayerPresenter::tellStateChanged() {
    if (*stateChanged_) {
        (*stateChanged_)();
    }
}

void PlayerPresenter::closeForQuit(std::function<void()> done) {
    if (resolver_) {
        resolver_->cancel();
    }
    if (PlayerScreen* player = presentedPlayer()) {
        player->finish(false);
    }
    if (pendingPlaces_->count == 0) {
        done();
    } else {
        pendingPlaces_->whenStored = std::move(done);
    }
}

void PlayerPresenter::dismissPresented() {
    waitingForNext_.clear();
    window_.dismissPresented();
    tellStateChanged();
}

void PlayerPresenter::nothingToPlay(const std::string& /*reason*/) {
    // A player that ended and waits for the next video goes, and so does the waiting screen,
    // each with a word of why: left up, "正在加载视频…" would spin for ever.
    if (waitingForNext_ && window_.presented() == waitingForNext_) {
        waitingForNext_.clear();
        window_.dismissPresented();
        showToast(kNextUnplayableToast);
    } else if (dynamic_cast<WaitingScreen*>(window_.presented()) != nullptr) {
        window_.dismissPresented();
        showToast(kPlayFailedToast);
    }
}

}  // namespace vexa
