// The portal's services as screens see them: one call per endpoint, each answered with the
// record it reads (or why there is none) on the main thread, for a caller that can cancel
// what it asked. A model holds one PortalCaller; once that goes, its late answers are dropped.
//
// Everything here is made, called and answered on the main thread: the bookkeeping has no
// lock because nothing else touches it.
#pragma once

#include <any>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/channel_filter.h"
#include "data/comment.h"
#include "data/epg_channel.h"
#include "data/live_video.h"
#include "data/play_item.h"
#include "data/video.h"
#include "data/video_detail.h"

namespace vexa {

// What a call brings back: the record, or the text of why there is none.
template <typename T>
struct PortalAnswer {
    std::optional<T> value;  // none when the call failed
    std::string failure;     // why it failed; empty when it did not
    // The portal could not be reached, and this is what it answered to the same call then.
    std::optional<std::chrono::system_clock::time_point> keptFrom;

    bool failed() const { return !value.has_value(); }
};

template <typename T>
using PortalReply = std::function<void(PortalAnswer<T>)>;

// One call, to cancel it by. Never kNoCall once made.
enum class PortalCall : std::uint64_t {};
inline constexpr PortalCall kNoCall{0};

// The two readings of a video's detail address.
enum class DetailKind {
    kSimple,     // a single video
    kProgramme,  // a programme with its episodes
};

// The music channel's five catalogue rows: 风格, 地区, 年代, 类别, 版本; none is "全部".
using MusicFilters = std::array<std::optional<ChannelFilter>, 5>;

class PortalClient;

// A model's own side of the portal: the calls it made and still waits for.
class PortalCaller {
public:
    explicit PortalCaller(PortalClient& portal) : portal_(portal) {}
    // cancelAll(): no answer reaches a caller that is gone.
    ~PortalCaller() { cancelAll(); }
    PortalCaller(const PortalCaller&) = delete;
    PortalCaller& operator=(const PortalCaller&) = delete;

    PortalClient& portal() const { return portal_; }
    // Its answer never comes; a call already answered or cancelled is ignored.
    void cancel(PortalCall call);
    void cancelAll();
    bool waitsFor(PortalCall call) const { return waiting_.contains(call); }
    bool idle() const { return waiting_.empty(); }

private:
    friend class PortalClient;
    PortalClient& portal_;
    std::set<PortalCall> waiting_;
};

class PortalClient {
public:
    virtual ~PortalClient() = default;

    // One call per endpoint. `reply` runs once on the main thread, unless the call is
    // cancelled first (or its caller goes). Callers must not outlive the client.

    // A channel's list page (from 1), sorted by `sort` (0 newest, 1 hottest, 2 rated).
    virtual PortalCall channelPage(PortalCaller& caller, int channelType, int sort,
                                   const std::optional<ChannelFilter>& filter, int page,
                                   PortalReply<std::vector<Video>> reply) = 0;
    // The music channel's page; `byPopularity` is its second sort.
    virtual PortalCall musicPage(PortalCaller& caller, const MusicFilters& filters,
                                 bool byPopularity, int page,
                                 PortalReply<std::vector<Video>> reply) = 0;
    // The home channel's three parts: the focus gallery, the hand-picked rows and its list.
    virtual PortalCall focusItems(PortalCaller& caller, PortalReply<std::vector<Video>> reply) = 0;
    virtual PortalCall handPicked(PortalCaller& caller, PortalReply<std::vector<Video>> reply) = 0;
    virtual PortalCall recommended(PortalCaller& caller, PortalReply<std::vector<Video>> reply) = 0;
    virtual PortalCall topList(PortalCaller& caller, int channelType, int topType, int count,
                               PortalReply<std::vector<Video>> reply) = 0;
    // A user's uploads, `limit` from the `start`th.
    virtual PortalCall uploads(PortalCaller& caller, int start, int limit, const std::string& user,
                               PortalReply<std::vector<Video>> reply) = 0;
    virtual PortalCall videoDetail(PortalCaller& caller, DetailKind kind, const std::string& url,
                                   PortalReply<VideoDetail> reply) = 0;
    virtual PortalCall relatedVideos(PortalCaller& caller, const std::string& url, int channelType,
                                     PortalReply<std::vector<Video>> reply) = 0;
    // A video's comments by its comment channel and news id, page from 1.
    virtual PortalCall comments(PortalCaller& caller, const std::string& channel,
                                const std::string& newsId, int page,
                                PortalReply<std::vector<Comment>> reply) = 0;
    virtual PortalCall commentCount(PortalCaller& caller, const std::string& channel,
                                    const std::string& newsId, PortalReply<int> reply) = 0;
    // The comment service's status code (1 when it gave none).
    virtual PortalCall sendComment(PortalCaller& caller, const std::string& channel,
                                   const std::string& newsId, const std::string& text,
                                   const std::string& accessToken, PortalReply<int> reply) = 0;
    virtual PortalCall replyComment(PortalCaller& caller, const std::string& channel,
                                    const std::string& newsId, const std::string& parent,
                                    const std::string& text, const std::string& accessToken,
                                    PortalReply<int> reply) = 0;
    virtual PortalCall playList(PortalCaller& caller, int videoId,
                                PortalReply<std::vector<PlayItem>> reply) = 0;
    virtual PortalCall searchVideos(PortalCaller& caller, const std::string& keyword, int page,
                                    int filterType, int sortType,
                                    PortalReply<std::vector<Video>> reply) = 0;
    virtual PortalCall searchKeywords(PortalCaller& caller,
                                      PortalReply<std::vector<std::string>> reply) = 0;
    virtual PortalCall liveVideos(PortalCaller& caller, int page, bool preview,
                                  PortalReply<std::vector<LiveVideo>> reply) = 0;
    virtual PortalCall liveSports(PortalCaller& caller,
                                  PortalReply<std::vector<LiveVideo>> reply) = 0;
    virtual PortalCall liveStreamAddress(PortalCaller& caller, int roomId,
                                         PortalReply<std::string> reply) = 0;
    virtual PortalCall epgChannels(PortalCaller& caller,
                                   PortalReply<std::vector<EpgChannel>> reply) = 0;
    // The upgrade service's offer for this device.
    virtual PortalCall checkUpgrade(PortalCaller& caller, PortalReply<nlohmann::json> reply) = 0;
    // The feedback page's answer text.
    virtual PortalCall sendFeedback(PortalCaller& caller, const std::string& content,
                                    const std::string& contact, const std::string& clientVersion,
                                    PortalReply<std::string> reply) = 0;

protected:
    // The implementations' side. Registers a call of `caller` waiting for `reply`.
    template <typename T>
    PortalCall open(PortalCaller& caller, PortalReply<T> reply) {
        const PortalCall call{++lastCall_};
        waiting_.emplace(call, Waiting{&caller, std::any(std::move(reply))});
        caller.waiting_.insert(call);
        return call;
    }
    // Hands the answer to the call's reply when it still waits; false when it was cancelled
    // (or answered) before. The reply may call, cancel or destroy its caller.
    template <typename T>
    bool deliver(PortalCall call, PortalAnswer<T> answer) {
        const auto entry = waiting_.find(call);
        if (entry == waiting_.end()) {
            return false;
        }
        auto* reply = std::any_cast<PortalReply<T>>(&entry->second.reply);
        if (reply == nullptr) {
            // An implementation answered with another record than its call reads.
            std::abort();
        }
        PortalReply<T> taken = std::move(*reply);
        entry->second.caller->waiting_.erase(call);
        waiting_.erase(entry);
        if (taken) {
            taken(std::move(answer));
        }
        return true;
    }
    // The call no longer waits: whatever is under way for it must not be answered.
    virtual void stop(PortalCall call) = 0;

private:
    friend class PortalCaller;
    void cancel(PortalCall call);

    struct Waiting {
        PortalCaller* caller;
        std::any reply;  // the PortalReply<T> of the call's record
    };
    std::uint64_t lastCall_ = 0;
    std::map<PortalCall, Waiting> waiting_;
};

}  // namespace vexa
