// A portal client for model tests: it records every call made, and the test answers or fails
// each one when it likes, as the portal would later. Nothing goes on the network and nothing
// waits: an answer runs the caller's reply at once, on the test's thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "data/portal_client.h"

namespace vexa::test {

class FakePortalClient final : public PortalClient {
public:
    struct Made {
        PortalCall call;
        // The endpoint and its arguments, e.g. "channelPage 5 sort=1 filter=- page=2".
        std::string what;
        bool stopped = false;  // cancelled, or its caller went
        bool answered = false;
    };

    const std::vector<Made>& made() const { return made_; }
    // What was asked, in order; `waitingOnly` leaves out the answered and cancelled calls.
    std::vector<std::string> asked(bool waitingOnly = false) const;
    // The latest call whose text starts with `prefix`; fails the test when there is none.
    PortalCall last(const std::string& prefix) const;
    bool waiting(PortalCall call) const;
    void forgetMade() { made_.clear(); }

    // Run the call's reply (when the call still waits); false when it did not.
    template <typename T>
    bool answer(PortalCall call, T value,
                std::optional<std::chrono::system_clock::time_point> keptFrom = {}) {
        markAnswered(call);
        return deliver(call, PortalAnswer<T>{std::move(value), {}, keptFrom});
    }
    // A failure must name the record type of the call: fail<std::vector<Video>>(call, "...").
    template <typename T>
    bool fail(PortalCall call, std::string failure) {
        markAnswered(call);
        return deliver(call, PortalAnswer<T>{std::nullopt, std::move(failure), std::nullopt});
    }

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
    template <typename T>
    PortalCall record(PortalCaller& caller, PortalReply<T> reply, std::string what) {
        const PortalCall call = open(caller, std::move(reply));
        made_.push_back({call, std::move(what)});
        return call;
    }
    void stop(PortalCall call) override;
    void markAnswered(PortalCall call);

    std::vector<Made> made_;
};

}  // namespace vexa::test
