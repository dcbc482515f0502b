// The request operations of WebApi: each builds its endpoint request from the configuration
// in force and sends it through the shared instance.
#include "data/portal_configuration.h"
#include "data/web_api.h"

namespace vexa {

namespace {

void Send(const EndpointRequest& request, DelegatePtr delegate, int context) {
    WebApi::getInstance().send(request, std::move(delegate), context);
}

}  // namespace

void WebApi::getChannelVideoList(int channelType, int sortType, const ChannelFilter* filter,
                                 int page, DelegatePtr delegate, int context) {
    if (const auto request = endpoint::getChannelVideoList(*portalAddresses(), channelType,
                                                           sortType, filter, page)) {
        Send(*request, std::move(delegate), context);
    }
}

void WebApi::getChannelYYVideoList(const ChannelFilter* st, const ChannelFilter* ar,
                                   const ChannelFilter* ag, const ChannelFilter* ty,
                                   const ChannelFilter* ve, bool sortType, int page,
                                   DelegatePtr delegate, int context) {
    Send(endpoint::getChannelYYVideoList(*portalAddresses(), st, ar, ag, ty, ve, sortType, page),
         std::move(delegate), context);
}

void WebApi::getUploadVideoList(int start, int limit, const std::string& uuid, DelegatePtr delegate,
                                int context) {
    Send(endpoint::getUploadVideoList(*portalAddresses(), start, limit, uuid), std::move(delegate),
         context);
}

void WebApi::getVideoInfo(int dataType, const std::string& url, DelegatePtr delegate, int context) {
    Send(endpoint::getVideoInfo(dataType, url), std::move(delegate), context);
}

void WebApi::getReleativeVideoList(const std::string& url, int channelType, DelegatePtr delegate,
                                   int context) {
    Send(endpoint::getReleativeVideoList(url, channelType), std::move(delegate), context);
}

void WebApi::getCommentInfo(int dataType, const std::string& channelType, const std::string& newId,
                            int page, DelegatePtr delegate, int context) {
    Send(endpoint::getCommentInfo(*portalAddresses(), dataType, channelType, newId, page),
         std::move(delegate), context);
}

void WebApi::getCommentNum(int dataType, const std::string& channelType, const std::string& newId,
                           int page, DelegatePtr delegate, int context) {
    getCommentInfo(dataType, channelType, newId, page, std::move(delegate), context);
}

void WebApi::sendComment(int dataType, const std::string& channel, const std::string& newsId,
                         const std::string& content, const std::string& access_token,
                         DelegatePtr delegate, int context) {
    Send(
        endpoint::sendComment(*portalAddresses(), dataType, channel, newsId, content, access_token),
        std::move(delegate), context);
}

void WebApi::replyComment(int dataType, const std::string& channel, const std::string& newsId,
                          const std::string& parent, const std::string& content,
                          const std::string& access_token, DelegatePtr delegate, int context) {
    Send(endpoint::replyComment(*portalAddresses(), dataType, channel, newsId, parent, content,
                                access_token),
         std::move(delegate), context);
}

void WebApi::sendFeedback(int dataType, const std::string& url, DelegatePtr delegate, int context) {
    Send(EndpointRequest{url, dataType}, std::move(delegate), context);
}

void WebApi::getCheckUpgrade(int dataType, const std::string& url, DelegatePtr delegate,
                             int context) {
    Send(EndpointRequest{url, dataType}, std::move(delegate), context);
}

void WebApi::getRecommendVideoImage(DelegatePtr delegate, int context) {
    Send(endpoint::getRecommendVideoImage(*portalAddresses()), std::move(delegate), context);
}

void WebApi::getRecommendVideoList(DelegatePtr delegate, int context) {
    Send(endpoint::getRecommendVideoList(*portalAddresses()), std::move(delegate), context);
}

void WebApi::getManualRecommendVideoList(DelegatePtr delegate, int context) {
    Send(endpoint::getManualRecommendVideoList(*portalAddresses()), std::move(delegate), context);
}

void WebApi::getPlayList(int videoId, DelegatePtr delegate, int context) {
    Send(endpoint::getPlayList(*portalAddresses(), videoId), std::move(delegate), context);
}

void WebApi::searchVideos(const std::string& keyword, int pageIndex, int filterType, int sortType,
                          DelegatePtr delegate, int context) {
    Send(endpoint::searchVideos(*portalAddresses(), keyword, pageIndex, filterType, sortType),
         std::move(delegate), context);
}

void WebApi::getLiveVideoList(int page, bool isPreview, DelegatePtr delegate, int context) {
    Send(endpoint::getLiveVideoList(*portalAddresses(), page, isPreview), std::move(delegate),
         context);
}

void WebApi::getLiveSportsVideoList(DelegatePtr delegate, int context) {
    Send(endpoint::getLiveSportsVideoList(*portalAddresses()), std::move(delegate), context);
}

void WebApi::getLiveVideoM3u8(int roomId, DelegatePtr delegate, int context) {
    Send(endpoint::getLiveVideoM3u8(*portalAddresses(), roomId), std::move(delegate), context);
}

void WebApi::getEpgChannelList(DelegatePtr delegate, int context) {
    Send(endpoint::getEpgChannelList(*portalAddresses()), std::move(delegate), context);
}

void WebApi::getSearchKeyword(DelegatePtr delegate, int context) {
    Send(endpoint::getSearchKeyword(*portalAddresses()), std::move(delegate), context);
}

void WebApi::getTopVideoList(int channelType, int topType, int count, DelegatePtr delegate,
                             int context) {
    Send(endpoint::getTopVideoList(*portalAddresses(), channelType, topType, count),
         std::move(delegate), context);
}

std::string WebApi::getUpgradeUrl() {
    return endpoint::getUpgradeUrl(*portalAddresses(), deviceGuid());
}

std::string WebApi::getFeedbackUrl(const std::string& content, const std::string& contact,
                                   const std::string& clientVersion) {
    return endpoint::getFeedbackUrl(*portalAddresses(), content, contact, clientVersion);
}

}  // namespace vexa
