// Works out what can be played for a record before any player screen is shown: a local
// playlist built from the portal's play list, a downloaded file, a live stream or an uploaded
// clip, asking the portal's services and the viewing history on the way, and hands the
// result to its host. One resolver per record; a pending request keeps it alive until its
// answer has arrived.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "resolve/resolver_host.h"
#include "data/async_request_delegate.h"
#include "data/live_video.h"
#include "data/video.h"
#include "platform/services/main_queue.h"

namespace vexa {

inline constexpr const char* kLiveEndedToast = "直播已结束";
inline constexpr const char* kPlayFailedToast = "视频播放失败";

// The request contexts, equal to the data types of the requests.
inline constexpr int kResolveLiveStreamContext = 27;
inline constexpr int kResolveSimpleInfoContext = 3;
inline constexpr int kResolveProgramInfoContext = 4;
inline constexpr int kResolvePlayListContext = 18;

class VideoResolver : public AsyncRequestDelegate,
                      public std::enable_shared_from_this<VideoResolver> {
public:
    // The host and the main queue must outlive every resolver made with them.
    static std::shared_ptr<VideoResolver> create(ResolverHost& host, MainQueue& mainQueue);

    void initVideo(const Video& record);
    // A live programme: on air it plays its live playlist at once.
    void initVideo(const LiveVideo& record);

    void requestComplete(const RequestResult& result, int context) override;
    void requestError(const std::string& error, int context) override;

    // The record as resolved so far.
    Video video();

private:
    VideoResolver(ResolverHost& host, MainQueue& mainQueue) : host_(host), mainQueue_(mainQueue) {}

    void resolve(const Video& record, const LiveVideo* live);
    void liveStreamArrived(const std::string& url);
    void playOnMain(const Video& record, bool wait);
    void toastOnMain(const std::string& text);
    void nothingToPlayOnMain(const std::string& reason);

    // Fixed at creation.
    ResolverHost& host_;
    MainQueue& mainQueue_;

    std::mutex lock_;  // the caller's thread and the request queue's worker meet here
    Video video_;      // guarded by lock_
};

// The stream end written in a live stream address: the seconds after "end=" in the first
// "&"-separated part that begins with it; none without such a part.
std::optional<Date> liveStreamEnd(const std::string& url);

}  // namespace vexa
