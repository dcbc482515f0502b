// The portal client of the app and the tools: each call is a WebApi request made for one
// request owner, its answer read into the call's record by the request's reader.
#pragma once

#include <functional>
#include <map>

#include "data/async_request_delegate.h"
#include "data/portal_client.h"
#include "data/request_owner.h"

namespace vexa {

class MainQueue;

// Implements PortalClient on top of the WebApi request owner. AsyncRequestDelegate is inherited
// privately, so only code with access to this class, such as requests_, can deliver answers
// through its completion methods.
class WebPortalClient final : public PortalClient, private AsyncRequestDelegate {
public:
    // Answers come on `mainQueue`, which must outlive the client.
    explicit WebPortalClient(MainQueue& mainQueue);
    ~WebPortalClient() override;

    // Each public call returns a PortalCall, the value that stop() later receives, and answers
    // through the PortalReply typed for its record: a list of videos, a detail, comments, a count,
    // a string or raw JSON.
    PortalCall channelPage(PortalCaller& caller, int channelType, int sort,
                           const std::optional<ChannelFilter>& filter, int page,
                           PortalReply<std::vector<Video>> reply) override;
    PortalCall musicPage(PortalCaller& caller, const MusicFilters& filters, bool byPopularity,
                         int page, PortalReply<std::vector<Video>> reply) override;
    PortalCall focusItems(PortalCaller& caller, PortalReply<std::vector<Video>> reply) override;
    PortalCall handPicked(PortalCaller& caller, PortalReply<std::vector<Video>> reply) override;
    PortalCall recommended(PortalCaller& caller, PortalReply<std::vector<Video>> reply) override;
    PortalCall topList(PortalCaller& caller, int channelType, int topType, int count,
                       PortalReply<std::vector<Video>> reply) override;
    PortalCall uploads(PortalCaller& caller, int start, int limit, const std::string& user,
                       PortalReply<std::vector<Video>> reply) override;
    PortalCall videoDetail(PortalCaller& caller, DetailKind kind, const std::string& url,
                           PortalReply<VideoDetail> reply) override;
    PortalCall relatedVideos(PortalCaller& caller, const std::string& url, int channelType,
                             PortalReply<std::vector<Video>> reply) override;
    PortalCall comments(PortalCaller& caller, const std::string& channel, const std::string& newsId,
                        int page, PortalReply<std::vector<Comment>> reply) override;
    PortalCall commentCount(PortalCaller& caller, const std::string& channel,
                            const std::string& newsId, PortalReply<int> reply) override;
    // The comment and feedback calls carry their text in the request address; web_request.cpp then
    // sends those addresses as POST bodies.
    PortalCall sendComment(PortalCaller& caller, const std::string& channel,
                           const std::string& newsId, const std::string& text,
                           const std::string& accessToken, PortalReply<int> reply) override;
    PortalCall replyComment(PortalCaller& caller, const std::string& channel,
                            const std::string& newsId, const std::string& parent,
                            const std::string& text, const std::string& accessToken,
                            PortalReply<int> reply) override;
    PortalCall playList(PortalCaller& caller, int videoId,
                        PortalReply<std::vector<PlayItem>> reply) override;
    PortalCall searchVideos(PortalCaller& caller, const std::string& keyword, int page,
                            int filterType, int sortType,
                            PortalReply<std::vector<Video>> reply) override;
    PortalCall searchKeywords(PortalCaller& caller,
                              PortalReply<std::vector<std::string>> reply) override;
    PortalCall liveVideos(PortalCaller& caller, int page, bool preview,
                          PortalReply<std::vector<LiveVideo>> reply) override;
    PortalCall liveSports(PortalCaller& caller, PortalReply<std::vector<LiveVideo>> reply) override;
    PortalCall liveStreamAddress(PortalCaller& caller, int roomId,
                                 PortalReply<std::string> reply) override;
    PortalCall epgChannels(PortalCaller& caller,
                           PortalReply<std::vector<EpgChannel>> reply) override;
    PortalCall checkUpgrade(PortalCaller& caller, PortalReply<nlohmann::json> reply) override;
    PortalCall sendFeedback(PortalCaller& caller, const std::string& content,
                            const std::string& contact, const std::string& clientVersion,
                            PortalReply<std::string> reply) override;

private:
    // What the request owner hands back for one call: a reader's result or a failure.
    struct Outcome {
        // Set when a reader produced a result; stays null when the request failed.
        const RequestResult* result = nullptr;  // none on failure
        // The error text passed to requestError; used only when result is null.
        std::string failure;
        // Set only for an answer taken from the answer cache, with the time the portal originally
        // gave it.
        std::optional<std::chrono::system_clock::time_point> keptFrom;
    };
    using Reader = std::function<void(Outcome)>;

    // Opens the call and has `request` make its WebApi request under the call's context.
    template <typename T>
    PortalCall send(PortalCaller& caller, PortalReply<T> reply,
                    const std::function<void(RequestOwner*, int context)>& request);
    // Receives a PortalCall that one of the public calls returned.
    void stop(PortalCall call) override;
    // The three delegate callbacks match the three shapes of Outcome: a fresh result, a failure
    // text, and a result with the time it was kept. Each callback carries the context its request
    // was made with.
    void requestComplete(const RequestResult& result, int context) override;
    void requestError(const std::string& error, int context) override;
    void requestCompleteFromCache(const RequestResult& result,
                                  std::chrono::system_clock::time_point fetchedAt,
                                  int context) override;
    // Hands the Outcome to the Reader that readers_ holds under this context.
    void answered(int context, Outcome outcome);

    // A context is the only link between a WebApi answer and its call, so each entry must be keyed
    // by the context its request was made with.
    std::map<int, Reader> readers_;  // main thread only; by the context of each call's request
    RequestOwner requests_;          // last: detached first, so no answer reaches a freed map
};

}  // namespace vexa
