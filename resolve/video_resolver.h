// Works out what can be played for a record before any player screen is shown: a local
// playlist built from the portal's play list, a downloaded file, a live stream or an uploaded
// clip, asking the portal's services and the viewing history on the way, and hands the
// result to its host. One resolver per record, held by whoever waits for it; dropping it or
// cancelling it ends the work, and the host hears nothing more.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/live_video.h"
#include "data/play_item.h"
#include "data/portal_client.h"
#include "data/video.h"
#include "platform/services/main_queue.h"
#include "platform/services/serial_worker.h"
#include "resolve/play_list_lookup.h"
#include "resolve/resolver_host.h"

namespace vexa {

inline constexpr const char* kLiveEndedToast = "直播已结束";
inline constexpr const char* kPlayFailedToast = "视频播放失败";

class VideoResolver final {
public:
    // The host, the main queue and the portal must outlive the resolver. Make it, start it
    // and end it on the main thread; what it reads and writes on the device happens on a
    // worker of its own, and it calls the portal on the main thread.
    VideoResolver(ResolverHost& host, MainQueue& mainQueue, PortalClient& portal);
    // cancel().
    ~VideoResolver();
    VideoResolver(const VideoResolver&) = delete;
    VideoResolver& operator=(const VideoResolver&) = delete;

    void initVideo(const Video& record);
    // A live programme: on air it plays its live playlist at once.
    void initVideo(const LiveVideo& record);

    // After this returns the host is never called again for this record: the requests are
    // cancelled, and the host calls already on the main queue are dropped. From another
    // thread it waits for a host call in progress to return.
    void cancel();

    // The record as resolved so far.
    Video video();

private:
    // Whether the resolver still speaks to its host; shared with the host calls on their way
    // to the main queue, which may outlive the resolver.
    struct HostGuard {
        std::recursive_mutex lock;  // held while a host call runs; cancel() takes it too
        bool cancelled = false;     // guarded by lock
    };

    void resolve(const Video& record, const LiveVideo* live);
    // Runs `work` off the main thread (it reads the history, writes the play list file), in
    // the order asked, unless the resolver was cancelled before it starts.
    void offMain(std::function<void()> work);
    // The play list's answer made into a file and a history entry, then played. Off main.
    void playListArrived(const std::vector<PlayItem>& items);
    void liveStreamArrived(const std::string& url);
    // Makes a portal call on the main thread, unless the resolver was cancelled first.
    void askOnMain(std::function<void(PortalCaller&)> ask);
    // The answers, on the main thread; none reaches a cancelled resolver.
    template <typename T>
    PortalReply<T> reply(void (VideoResolver::*answered)(PortalAnswer<T>));
    void liveStreamAnswered(PortalAnswer<std::string> answer);
    // Starts the lookup of the record's play list on the main thread, unless the resolver was
    // cancelled first; its result reaches lookedUp, there, likewise.
    void lookUpOnMain(const Video& record);
    void lookedUp(PlayListLookup::Result result);
    // Runs `call` with the host on the main thread, unless the resolver was cancelled first.
    void onMain(std::function<void(ResolverHost&)> call);
    // Presents the player for the record, or fails when its address may not be played.
    void playOnMain(const Video& record, bool wait);
    // Dismisses what is presented and says the video cannot be played.
    void failOnMain();
    void toastOnMain(const std::string& text);
    void nothingToPlayOnMain(const std::string& reason);

    // Fixed at creation.
    ResolverHost& host_;
    MainQueue& mainQueue_;
    const std::shared_ptr<HostGuard> guard_ = std::make_shared<HostGuard>();

    std::mutex lock_;  // video() may be read from any thread
    Video video_;      // guarded by lock_

    // Made anywhere, but used and given up on the main thread only (cancel() from another
    // thread hands it there), as the portal's bookkeeping has no lock.
    std::shared_ptr<PortalCaller> calls_;
    std::shared_ptr<PlayListLookup> lookup_;  // likewise
    SerialWorker disk_;                       // last: ends first, so its work still finds the rest
};

// What the record does not say yet, taken from its detail: a record named only by its detail
// address (a link, `--play`) then plays, is kept in the history and downloads as one tapped
// in a list does, with its title and picture. What the record says already stays.
void completeFromDetail(Video& record, const Video& detail);

// The stream end written in a live stream address: the seconds after "end=" in the first
// "&"-separated part that begins with it; none without such a part.
std::optional<Date> liveStreamEnd(const std::string& url);

// The detail that names the portal's video id of a record without one: a hand-picked
// programme's play address read as a single video, a programme's detail, or a single video's;
// none without a detail address.
struct DetailAddress {
    DetailKind kind;
    std::string url;
};
std::optional<DetailAddress> detailAddressOf(const Video& record);

}  // namespace vexa
