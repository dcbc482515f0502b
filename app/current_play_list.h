// The list a screen showed last and the video playing from it, so that previous, next and the
// follow-on at the end of a video keep working after the player screens close.
//
// Portal ids alone cannot place the playing video in its list: programme, hand-picked and
// live entries carry id 0 until the resolver finds their real id, so every one of them looks
// like every other. The list therefore also remembers which entry was started (its index in
// the list it came from) and moves that index along as neighbours are opened; matching by id
// is only the fallback when no index is known.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "data/live_video.h"
#include "data/video.h"
#include "downloads/downloading.h"
#include "platform/services/listeners.h"

namespace vexa {

using PlayListEntry = std::variant<Video, LiveVideo, Downloading>;

enum class Neighbour { kPrevious, kNext };

inline constexpr const char* kNoNextVideoToast = "没有下一个视频";
inline constexpr const char* kNoPreviousVideoToast = "没有上一个视频";

// What opening a neighbour comes to. Nothing set: nothing to do.
struct NeighbourChoice {
    // The record to resolve and play. A download becomes the record that plays its local
    // playlist.
    std::optional<Video> target;
    // Set as well when the target is a live programme: resolve this one, so a programme on
    // air plays its live playlist.
    std::optional<LiveVideo> liveTarget;
    // Shown instead when there is nothing to move to.
    std::string toast;
};

// What the play list tells its listeners.
//
// A screen handed over the list it shows; `startedIndex` is the entry playing from it, when
// known.
struct PlayListReplaced {
    std::size_t size = 0;
    std::optional<int> startedIndex;
};
// A video started playing; `startedIndex` is where the list now places it, when it can.
struct PlayingVideoChanged {
    Video video;
    std::optional<int> startedIndex;
};
// The previous or next entry was asked for (the player at the end of its video): whoever
// plays videos moves to it.
struct NeighbourAsked {
    Neighbour which = Neighbour::kNext;
};

using PlayListEvent = std::variant<PlayListReplaced, PlayingVideoChanged, NeighbourAsked>;
using PlayListListeners = Listeners<PlayListEvent>;

// Threads: the list may be read and changed from any thread (the lock). Its listeners are
// called on the thread that made the change, outside the lock, and subscribe on that thread:
// in the app, the main thread, where the screens and the player make every change.
class CurrentPlayList {
public:
    // The list a screen showed, and the index of the entry the user started from it when
    // the caller knows it. Without an index, the one remembered is kept only when the new
    // list holds the same entry at that place (a page re-posted or grown by a further page).
    void setVideoList(std::vector<PlayListEntry> list,
                      std::optional<int> startedIndex = std::nullopt);
    // The video whose playback started. When it cannot be the remembered entry (a video
    // started from elsewhere), the index follows the entry it matches by id, or is
    // forgotten.
    void setPlayVideo(const Video& video);

    std::optional<Video> playVideo() const;
    std::vector<PlayListEntry> videoList() const;
    // The index of the entry playing now, when known.
    std::optional<int> startedIndex() const;

    // The previous or next entry, round the ends of the list; the index moves to it.
    NeighbourChoice neighbour(Neighbour which);
    // Asks whoever plays videos to move to the previous or next entry.
    void askNeighbour(Neighbour which) const { listeners_.notify(NeighbourAsked{which}); }

    [[nodiscard]] PlayListListeners::Subscription subscribe(PlayListListeners::Listener listener) {
        return listeners_.subscribe(std::move(listener));
    }

private:
    mutable std::mutex lock_;  // guards every field below; each call may come from any thread
    std::optional<std::vector<PlayListEntry>> list_;
    std::optional<Video> video_;
    std::optional<int> index_;     // into list_; none when not known
    PlayListListeners listeners_;  // not guarded: see the class's threads
};

}  // namespace vexa
