// The data facade: every request to the portal's services goes through its queue, and its
// answers are read into records before the receiver gets them.
#pragma once

#include <memory>
#include <string>

#include "data/async_request_delegate.h"
#include "data/channel_filter.h"
#include "data/endpoints.h"
#include "data/request_facade.h"
#include "data/request_owner.h"

namespace vexa {

class WebApi : public RequestFacade {
public:
    // The shared instance, created on first use; it lives for the whole process.
    static WebApi& getInstance();
    ~WebApi() override;

    // Registers a request made for `owner` (none: nobody waits for the answer) and returns
    // its registry key. The entry stays until its answer or error is in, or the owner
    // cancels it.
    int makeRequestContext(const std::string& url, int dataType, int channelType,
                           RequestOwner* owner, int context);
    int makeRequestContext(const std::string& url, int dataType, RequestOwner* owner, int context);
    void queue(const std::string& url, int registryKey);
    void queue(const std::string& url, int registryKey, int timeout);

    // Registers and queues one endpoint request. One with an empty address is not sent: it
    // fails at once, and the owner gets that failure like any other.
    void send(const EndpointRequest& request, RequestOwner* owner, int context, int timeout = 0);

    // Cancels the owner's outstanding data requests, and nobody else's.
    static void cancelAll(RequestOwner& owner);

    // The request operations of the portal's services.
    static void getChannelVideoList(int channelType, int sortType, const ChannelFilter* filter,
                                    int page, RequestOwner* owner, int context);
    static void getChannelYYVideoList(const ChannelFilter* st, const ChannelFilter* ar,
                                      const ChannelFilter* ag, const ChannelFilter* ty,
                                      const ChannelFilter* ve, bool sortType, int page,
                                      RequestOwner* owner, int context);
    static void getUploadVideoList(int start, int limit, const std::string& uuid,
                                   RequestOwner* owner, int context);
    static void getVideoInfo(int dataType, const std::string& url, RequestOwner* owner,
                             int context);
    static void getReleativeVideoList(const std::string& url, int channelType, RequestOwner* owner,
                                      int context);
    static void getCommentInfo(int dataType, const std::string& channelType,
                               const std::string& newId, int page, RequestOwner* owner,
                               int context);
    static void getCommentNum(int dataType, const std::string& channelType,
                              const std::string& newId, int page, RequestOwner* owner, int context);
    static void sendComment(int dataType, const std::string& channel, const std::string& newsId,
                            const std::string& content, const std::string& access_token,
                            RequestOwner* owner, int context);
    static void replyComment(int dataType, const std::string& channel, const std::string& newsId,
                             const std::string& parent, const std::string& content,
                             const std::string& access_token, RequestOwner* owner, int context);
    // `url` from getFeedbackUrl; the feedback screen sends it without a receiver.
    static void sendFeedback(int dataType, const std::string& url, RequestOwner* owner,
                             int context);
    // `url` from getUpgradeUrl.
    static void getCheckUpgrade(int dataType, const std::string& url, RequestOwner* owner,
                                int context);
    static void getRecommendVideoImage(RequestOwner* owner, int context);
    static void getRecommendVideoList(RequestOwner* owner, int context);
    static void getManualRecommendVideoList(RequestOwner* owner, int context);
    static void getPlayList(int videoId, RequestOwner* owner, int context);
    static void searchVideos(const std::string& keyword, int pageIndex, int filterType,
                             int sortType, RequestOwner* owner, int context);
    static void getLiveVideoList(int page, bool isPreview, RequestOwner* owner, int context);
    static void getLiveSportsVideoList(RequestOwner* owner, int context);
    static void getLiveVideoM3u8(int roomId, RequestOwner* owner, int context);
    static void getEpgChannelList(RequestOwner* owner, int context);
    static void getSearchKeyword(RequestOwner* owner, int context);
    static void getTopVideoList(int channelType, int topType, int count, RequestOwner* owner,
                                int context);

    // The upgrade service's address with this device's guid.
    static std::string getUpgradeUrl();
    static std::string getFeedbackUrl(const std::string& content, const std::string& contact,
                                      const std::string& clientVersion);

protected:
    std::optional<RequestResult> read(const std::string& answer,
                                      const RequestContext& record) override;
    // What a screen shows: lists, details, comments, the live schedule and search keywords.
    // Not the upgrade offer, play lists or live stream addresses, which are only good while
    // the portal gives them, nor what a submission answers.
    bool keepsAnswer(const RequestContext& record) const override;

private:
    WebApi() = default;
};

}  // namespace vexa
