// The data facade: every request to the portal's services goes through its queue, and its
// answers are read into records before the receiver gets them.
#pragma once

#include <memory>
#include <string>

#include "data/async_request_delegate.h"
#include "data/channel_filter.h"
#include "data/endpoints.h"
#include "data/request_facade.h"

namespace vexa {

using DelegatePtr = std::shared_ptr<AsyncRequestDelegate>;

class WebApi : public RequestFacade {
public:
    // The shared instance, created on first use; it lives for the whole process.
    static WebApi& getInstance();
    ~WebApi() override;

    // Registers a request and returns its registry key. The receiver is held until its
    // answer or error has been delivered, or until the registry is emptied.
    int makeRequestContext(const std::string& url, int dataType, int channelType,
                           DelegatePtr delegate, int context);
    int makeRequestContext(const std::string& url, int dataType, DelegatePtr delegate, int context);
    void queue(const std::string& url, int registryKey);
    void queue(const std::string& url, int registryKey, int timeout);

    // Registers and queues one endpoint request. An empty address is not sent and not
    // registered: no answer could ever arrive for it.
    void send(const EndpointRequest& request, DelegatePtr delegate, int context, int timeout = 0);

    static void cancelAll();

    // The request operations of the portal's services.
    static void getChannelVideoList(int channelType, int sortType, const ChannelFilter* filter,
                                    int page, DelegatePtr delegate, int context);
    static void getChannelYYVideoList(const ChannelFilter* st, const ChannelFilter* ar,
                                      const ChannelFilter* ag, const ChannelFilter* ty,
                                      const ChannelFilter* ve, bool sortType, int page,
                                      DelegatePtr delegate, int context);
    static void getUploadVideoList(int start, int limit, const std::string& uuid,
                                   DelegatePtr delegate, int context);
    static void getVideoInfo(int dataType, const std::string& url, DelegatePtr delegate,
                             int context);
    static void getReleativeVideoList(const std::string& url, int channelType, DelegatePtr delegate,
                                      int context);
    static void getCommentInfo(int dataType, const std::string& channelType,
                               const std::string& newId, int page, DelegatePtr delegate,
                               int context);
    static void getCommentNum(int dataType, const std::string& channelType,
                              const std::string& newId, int page, DelegatePtr delegate,
                              int context);
    static void sendComment(int dataType, const std::string& channel, const std::string& newsId,
                            const std::string& content, const std::string& access_token,
                            DelegatePtr delegate, int context);
    static void replyComment(int dataType, const std::string& channel, const std::string& newsId,
                             const std::string& parent, const std::string& content,
                             const std::string& access_token, DelegatePtr delegate, int context);
    // `url` from getFeedbackUrl; the feedback screen sends it without a receiver.
    static void sendFeedback(int dataType, const std::string& url, DelegatePtr delegate,
                             int context);
    // `url` from getUpgradeUrl.
    static void getCheckUpgrade(int dataType, const std::string& url, DelegatePtr delegate,
                                int context);
    static void getRecommendVideoImage(DelegatePtr delegate, int context);
    static void getRecommendVideoList(DelegatePtr delegate, int context);
    static void getManualRecommendVideoList(DelegatePtr delegate, int context);
    static void getPlayList(int videoId, DelegatePtr delegate, int context);
    static void searchVideos(const std::string& keyword, int pageIndex, int filterType,
                             int sortType, DelegatePtr delegate, int context);
    static void getLiveVideoList(int page, bool isPreview, DelegatePtr delegate, int context);
    static void getLiveSportsVideoList(DelegatePtr delegate, int context);
    static void getLiveVideoM3u8(int roomId, DelegatePtr delegate, int context);
    static void getEpgChannelList(DelegatePtr delegate, int context);
    static void getSearchKeyword(DelegatePtr delegate, int context);
    static void getTopVideoList(int channelType, int topType, int count, DelegatePtr delegate,
                                int context);

    // The upgrade service's address with this device's guid.
    static std::string getUpgradeUrl();
    static std::string getFeedbackUrl(const std::string& content, const std::string& contact,
                                      const std::string& clientVersion);

protected:
    void deliver(const std::string& answer, const RequestContext& record) override;

private:
    WebApi() = default;
};

}  // namespace vexa
