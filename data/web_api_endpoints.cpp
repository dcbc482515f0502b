// The request operations of WebApi: each builds its endpoint request from the configuration
// in force and sends it through the shared instance.
#include "data/portal_configuration.h"
#include "data/web_api.h"

namespace vexa {

namespace {

// Every operation below goes through this helper, so all of them use the shared instance and
// send's default timeout of 0.
void Send(const EndpointRequest& request, RequestOwner* owner, int context) {
    WebApi::getInstance().send(request, owner, context);
}

// A request that has no address at all.
EndpointRequest Unaddressed(int dataType, int channelType) {
    // The address is left at its default, which is empty, so send fails the request at once
    // instead of sending it.
    EndpointRequest request;
    request.dataType = dataType;
    request.channelType = channelType;
    return request;
}

}  // namespace

void WebApi::getChannelVideoList(int channelType, int sortType, const ChannelFilter* filter,
                                 int page, RequestOwner* owner, int context) {
    // This builder returns an optional and gives no request when the channel has no list address;
    // the fallback keeps the channel type but uses data type 0.
    const auto request =
        endpoint::getChannelVideoList(*portalAddresses(), channelType, sortType, filter, page);
    // A channel without a list address still answers: with a failure, so nobody waits.
    Send(request.value_or(Unaddressed(0, channelType)), owner, context);
}

void WebApi::getChannelYYVideoList(const ChannelFilter* st, const ChannelFilter* ar,
                                   const ChannelFilter* ag, const ChannelFilter* ty,
                                   const ChannelFilter* ve, bool sortType, int page,
                                   RequestOwner* owner, int context) {
    // The five filter pointers may be null. This builder yields a request directly, with no
    // fallback.
    Send(endpoint::getChannelYYVideoList(*portalAddresses(), st, ar, ag, ty, ve, sortType, page),
         owner, context);
}

void WebApi::getUploadVideoList(int start, int limit, const std::string& uuid, RequestOwner* owner,
                                int context) {
    // start, limit and uuid are forwarded unchanged to the builder.
    Send(endpoint::getUploadVideoList(*portalAddresses(), start, limit, uuid), owner, context);
}

void WebApi::getVideoInfo(int dataType, const std::string& url, RequestOwner* owner, int context) {
    // No portal addresses are involved: the address comes from the caller, and dataType alone
    // decides how read parses the answer.
    Send(endpoint::getVideoInfo(dataType, url), owner, context);
}

void WebApi::getReleativeVideoList(const std::string& url, int channelType, RequestOwner* owner,
                                   int context) {
    // Also built only from the caller's address and channel type, without the configuration.
    Send(endpoint::getReleativeVideoList(url, channelType), owner, context);
}

void WebApi::getCommentInfo(int dataType, const std::string& channelType, const std::string& newId,
                            int page, RequestOwner* owner, int context) {
    // The same request serves the list and the count; dataType decides which reader WebApi::read
    // applies.
    Send(endpoint::getCommentInfo(*portalAddresses(), dataType, channelType, newId, page), owner,
         context);
}

void WebApi::getCommentNum(int dataType, const std::string& channelType, const std::string& newId,
                           int page, RequestOwner* owner, int context) {
    // Identical to getCommentInfo; only the dataType passed in differs, so the answer is read as a
    // number instead of comments.
    getCommentInfo(dataType, channelType, newId, page, owner, context);
}

void WebApi::sendComment(int dataType, const std::string& channel, const std::string& newsId,
                         const std::string& content, const std::string& access_token,
                         RequestOwner* owner, int context) {
    // content and access_token are handed to the builder as given.
    Send(
        endpoint::sendComment(*portalAddresses(), dataType, channel, newsId, content, access_token),
        owner, context);
}

void WebApi::replyComment(int dataType, const std::string& channel, const std::string& newsId,
                          const std::string& parent, const std::string& content,
                          const std::string& access_token, RequestOwner* owner, int context) {
    // Like sendComment, with parent added.
    Send(endpoint::replyComment(*portalAddresses(), dataType, channel, newsId, parent, content,
                                access_token),
         owner, context);
}

void WebApi::sendFeedback(int dataType, const std::string& url, RequestOwner* owner, int context) {
    // The address is used verbatim, with no configuration applied, and an empty one fails at once.
    // The channel type keeps EndpointRequest's default.
    Send(EndpointRequest{url, dataType}, owner, context);
}

void WebApi::getCheckUpgrade(int dataType, const std::string& url, RequestOwner* owner,
                             int context) {
    // Same shape as sendFeedback: the caller supplies the full address, normally from
    // getUpgradeUrl.
    Send(EndpointRequest{url, dataType}, owner, context);
}

void WebApi::getRecommendVideoImage(RequestOwner* owner, int context) {
    Send(endpoint::getRecommendVideoImage(*portalAddresses()), owner, context);
}

void WebApi::getRecommendVideoList(RequestOwner* owner, int context) {
    Send(endpoint::getRecommendVideoList(*portalAddresses()), owner, context);
}

void WebApi::getManualRecommendVideoList(RequestOwner* owner, int context) {
    Send(endpoint::getManualRecommendVideoList(*portalAddresses()), owner, context);
}

void WebApi::getPlayList(int videoId, RequestOwner* owner, int context) {
    // videoId goes to the builder as an int.
    Send(endpoint::getPlayList(*portalAddresses(), videoId), owner, context);
}

void WebApi::searchVideos(const std::string& keyword, int pageIndex, int filterType, int sortType,
                          RequestOwner* owner, int context) {
    Send(endpoint::searchVideos(*portalAddresses(), keyword, pageIndex, filterType, sortType),
         owner, context);
}

void WebApi::getLiveVideoList(int page, bool isPreview, RequestOwner* owner, int context) {
    Send(endpoint::getLiveVideoList(*portalAddresses(), page, isPreview), owner, context);
}

void WebApi::getLiveSportsVideoList(RequestOwner* owner, int context) {
    Send(endpoint::getLiveSportsVideoList(*portalAddresses()), owner, context);
}

void WebApi::getLiveVideoM3u8(int roomId, RequestOwner* owner, int context) {
    // roomId goes to the builder as an int.
    Send(endpoint::getLiveVideoM3u8(*portalAddresses(), roomId), owner, context);
}

void WebApi::getEpgChannelList(RequestOwner* owner, int context) {
    Send(endpoint::getEpgChannelList(*portalAddresses()), owner, context);
}

void WebApi::getSearchKeyword(RequestOwner* owner, int context) {
    Send(endpoint::getSearchKeyword(*portalAddresses()), owner, context);
}

void WebApi::getTopVideoList(int channelType, int topType, int count, RequestOwner* owner,
                             int context) {
    // channelType, topType and count are forwarded unchanged.
    Send(endpoint::getTopVideoList(*portalAddresses(), channelType, topType, count), owner,
         context);
}

std::string WebApi::getUpgradeUrl() {
    // The device guid and the addresses are read on every call, so the result follows the current
    // configuration.
    return endpoint::getUpgradeUrl(*portalAddresses(), deviceGuid());
}

std::string WebApi::getFeedbackUrl(const std::string& content, const std::string& contact,
                                   const std::string& clientVersion) {
    // Built from content, contact and clientVersion. WebApi::sendFeedback then sends it unchanged.
    return endpoint::getFeedbackUrl(*portalAddresses(), content, contact, clientVersion);
}

}  // namespace vexa
