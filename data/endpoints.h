// What each request operation of WebApi asks: the filled address, the data type that selects
// the reader of the answer and the channel type handed to it. Pure functions of the
// configuration and the arguments, so every address can be checked without a network.
#pragma once

#include <optional>
#include <string>

#include "data/address_templates.h"
#include "data/channel_filter.h"

namespace vexa {

struct EndpointRequest {
    std::string url;
    int dataType = 0;
    int channelType = 12;
};

namespace endpoint {

// None for a channel without a list address.
std::optional<EndpointRequest> getChannelVideoList(const AddressTemplates& urls, int channelType,
                                                   int sortType, const ChannelFilter* filter,
                                                   int page);
// Each music filter adds "/<paraName>_<paraValue>" unless absent or "全部".
EndpointRequest getChannelYYVideoList(const AddressTemplates& urls, const ChannelFilter* st,
                                      const ChannelFilter* ar, const ChannelFilter* ag,
                                      const ChannelFilter* ty, const ChannelFilter* ve,
                                      bool sortType, int page);
EndpointRequest getUploadVideoList(const AddressTemplates& urls, int start, int limit,
                                   const std::string& uuid);
EndpointRequest getVideoInfo(int dataType, const std::string& url);
EndpointRequest getReleativeVideoList(const std::string& url, int channelType);
EndpointRequest getCommentInfo(const AddressTemplates& urls, int dataType,
                               const std::string& channel, const std::string& newsId, int page);
// The values are percent-encoded: the text a user typed must not add or change fields of
// the submission.
EndpointRequest sendComment(const AddressTemplates& urls, int dataType, const std::string& channel,
                            const std::string& newsId, const std::string& content,
                            const std::string& accessToken);
EndpointRequest replyComment(const AddressTemplates& urls, int dataType, const std::string& channel,
                             const std::string& newsId, const std::string& parent,
                             const std::string& content, const std::string& accessToken);
EndpointRequest getRecommendVideoImage(const AddressTemplates& urls);
EndpointRequest getRecommendVideoList(const AddressTemplates& urls);
EndpointRequest getManualRecommendVideoList(const AddressTemplates& urls);
EndpointRequest getPlayList(const AddressTemplates& urls, int videoId);
EndpointRequest searchVideos(const AddressTemplates& urls, const std::string& keyword,
                             int pageIndex, int filterType, int sortType);
EndpointRequest getLiveVideoList(const AddressTemplates& urls, int page, bool isPreview);
// Today's date in the device's time zone.
EndpointRequest getLiveSportsVideoList(const AddressTemplates& urls);
EndpointRequest getLiveVideoM3u8(const AddressTemplates& urls, int roomId);
EndpointRequest getEpgChannelList(const AddressTemplates& urls);
EndpointRequest getSearchKeyword(const AddressTemplates& urls);
// The empty address for a channel or top type without a top list.
EndpointRequest getTopVideoList(const AddressTemplates& urls, int channelType, int topType,
                                int count);

// The upgrade service's address with the device's guid (empty when unknown).
std::string getUpgradeUrl(const AddressTemplates& urls, const std::string& guid);
// The feedback page's address with the percent-encoded text and contact.
std::string getFeedbackUrl(const AddressTemplates& urls, const std::string& content,
                           const std::string& contact, const std::string& clientVersion);

}  // namespace endpoint
}  // namespace vexa
