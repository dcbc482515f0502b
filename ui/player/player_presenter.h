// The app's side of resolving and presenting a video: the waiting screen while a record is
// resolved, toasts, the player presented over everything in landscape (replacing one already
// up), and dismissing. One record is resolved at a time; starting another, or leaving the
// waiting screen, cancels the one before, so nothing it would have shown appears later.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "app/current_play_list.h"
#include "app/place_keeper.h"
#include "app/sleep_timer.h"
#include "data/live_video.h"
#include "data/video.h"
#include "platform/services/main_queue.h"
#include "resolve/resolver_host.h"
#include "resolve/video_resolver.h"
#include "ui/player/player_keys.h"

namespace vexa {

class PlayerScreen;
class PhoneWindow;

class PlayerPresenter final : public ResolverHost {
public:
    // None is owned; all outlive the presenter. GUI thread only.
    // `portal` is the resolvers'.
    PlayerPresenter(PhoneWindow& window, MainQueue& mainQueue, CurrentPlayList& playList,
                    PortalClient& portal);
    ~PlayerPresenter() override;

    // Resolves and plays a record, as a tapped row does.
    void play(const Video& record);
    void play(const LiveVideo& record);
    // The previous or next entry of the current play list.
    void playNeighbour(Neighbour which);
    // An entry of the current play list, chosen in the player's list panel.
    void playEntry(size_t index);

    // Runs when a presented player draws its first picture.
    std::function<void()> firstFrameShown;

    // Runs on the GUI thread when a player is presented or goes, pauses or plays, learns its
    // length or changes its speed; never after the presenter has gone.
    void setStateChanged(std::function<void()> changed) { *stateChanged_ = std::move(changed); }

    // The player presented now, if any.
    PlayerScreen* presentedPlayer() const;
    // Players leave their pictures out while their sound plays on (the background with
    // 后台播放), the one in front and those presented from now on; or show them again. False
    // when the one in front cannot (the platform's).
    bool setPicturesHidden(bool hidden);
    // Which keys do what in every player, those already presented too.
    void setKeys(std::shared_ptr<const PlayerKeys> keys) { keys_->set(std::move(keys)); }
    // Closes the player in front as "完成" does and runs `done` once the places of every
    // closed player are in the database (at once when none is on its way): the application
    // quits only then.
    void closeForQuit(std::function<void()> done);

    void waitView() override;
    void showToast(const std::string& text) override;
    void playVideo(const Video& record) override;
    void dismissPresented() override;
    void nothingToPlay(const std::string& reason) override;

private:
    VideoResolver& newResolver();
    void tellStateChanged();
    // The engine's screen for local paths, the platform's for stream addresses.
    void present(const Video& record, bool platformPlayer);

    PhoneWindow& window_;
    MainQueue& mainQueue_;
    PortalClient& portal_;
    CurrentPlayList& playList_;
    std::unique_ptr<VideoResolver> resolver_;
    // A player left up by the end of its video while the next one is resolved.
    QPointer<PlayerScreen> waitingForNext_;
    // Places of closed players on their way to the database, and what waits for them. Shared
    // with the players' hooks, which may run after the presenter has gone. GUI thread only.
    struct PendingPlaces {
        int count = 0;
        std::function<void()> whenStored;
    };
    std::shared_ptr<PendingPlaces> pendingPlaces_ = std::make_shared<PendingPlaces>();
    std::shared_ptr<SleepTimer> sleepTimer_;  // shared by the players it stops
    const std::shared_ptr<CurrentKeys> keys_ = std::make_shared<CurrentKeys>();
    std::shared_ptr<double> rate_ = std::make_shared<double>(1.0);  // the speed last chosen
    bool picturesHidden_ = false;  // the players presented now open with their pictures off
    // Shared with the players, whose media may close after the presenter has gone.
    std::shared_ptr<PlaceKeeper> places_;
    // Shared with the players' hooks for the same reason; emptied by the destructor.
    std::shared_ptr<std::function<void()>> stateChanged_ =
        std::make_shared<std::function<void()>>();
};

}  // namespace vexa
