/*
 * Builds each portal request from the address templates and the caller's arguments. fillAddress
 * fills a template's placeholders with a list of values in order. The filled address is then
 * paired with the data type that picks the answer's reader and, where a reader needs one, a
 * channel type. The functions keep no state of their own, so they can be called in any order. Text
 * a user types is percent-encoded before it goes in; ids, numbers and addresses from earlier
 * answers go in as they are.
 */
#include "data/endpoints.h"

#include <ctime>

#include "data/address_format.h"
#include "data/answer_parsing.h"
#include "data/utility.h"

namespace vexa::endpoint {

namespace {

// Held as int64_t so that it matches the other int64_t values handed to fillAddress, and so that
// the search offset pageIndex × kPageSize is multiplied in 64 bits and cannot overflow int. It is
// evaluated at compile time, so getVideoListPageCount has to stay constexpr.
constexpr int64_t kPageSize = AddressTemplates::getVideoListPageCount();

// Picks the reader for a channel list's answer. The movie, teleplay, cartoon and documentary
// channels share the program list reader, arts has its own, and any other channel type falls to
// the publish list reader.
int ListDataType(int channelType) {
    switch (channelType) {
        case channel_type::kMovie:
        case channel_type::kTeleplay:
        case channel_type::kCartoon:
        case channel_type::kDocumentary:
            return data_type::kProgramList;
        case channel_type::kArts:
            return data_type::kArtsProgramList;
        default:
            return data_type::kPublishList;
    }
}

// One music filter's path segment. An absent filter, or one whose isAll holds, gives the empty
// string, so its slot in the template adds nothing instead of narrowing the list. A filter with
// paraName "ar" and paraValue "3" gives "/ar_3".
std::string MusicPart(const ChannelFilter* filter) {
    if (filter == nullptr || filter->isAll()) {
        return {};
    }
    return fillAddress("/%@_%@", {filter->paraName, filter->paraValue});
}

std::string Today() {
    // std::time gives seconds since 1970, which is the form Date holds; stringFromDate decides how
    // that instant becomes a calendar day.
    const std::time_t now = std::time(nullptr);
    return Utility::stringFromDate(Date(std::chrono::seconds(now)), "yyyy-MM-dd");
}

}  // namespace

std::optional<EndpointRequest> getChannelVideoList(const AddressTemplates& urls, int channelType,
                                                   int sortType, const ChannelFilter* filter,
                                                   int page) {
    // getChannelUrl gives nothing for a channel, filter and sort it has no list address for, and
    // the caller then gets no request rather than an empty address.
    const auto address = urls.getChannelUrl(channelType, filter, sortType);
    if (!address) {
        return std::nullopt;
    }
    // The values go in order: page size, page number, then the random number for the appended rnd
    // field. A template change must keep its own slots in that order.
    return EndpointRequest{
        fillAddress(*address + "&rnd=%qi", {kPageSize, int64_t{page}, randomAddressNumber()}),
        ListDataType(channelType), channelType};
}

EndpointRequest getChannelYYVideoList(const AddressTemplates& urls, const ChannelFilter* st,
                                      const ChannelFilter* ar, const ChannelFilter* ag,
                                      const ChannelFilter* ty, const ChannelFilter* ve,
                                      bool sortType, int page) {
    // First pass: the five filter segments in the parameter order st, ar, ag, ty, ve. Then comes
    // the sort segment, "/or_play_times" when sorting by plays and empty otherwise.
    const std::string address = fillAddress(
        urls.getMusicListUrl(), {MusicPart(st), MusicPart(ar), MusicPart(ag), MusicPart(ty),
                                 MusicPart(ve), sortType ? "/or_play_times" : ""});
    // Second pass: the page number is filled into the address the first pass produced.
    return {fillAddress(address, {int64_t{page}}), data_type::kMusicList, channel_type::kMusic};
}

EndpointRequest getUploadVideoList(const AddressTemplates& urls, int start, int limit,
                                   const std::string& uuid) {
    // start and limit are an item offset and a count, not a page number. The uuid goes in
    // unencoded.
    return {fillAddress(urls.getUploadListUrl(), {int64_t{start}, int64_t{limit}, uuid}),
            data_type::kUploadList, channel_type::kUploadedClip};
}

EndpointRequest getVideoInfo(int dataType, const std::string& url) {
    // The address is used exactly as given, and the channel type keeps the struct's default.
    return {url, dataType};
}

EndpointRequest getReleativeVideoList(const std::string& url, int channelType) {
    return {url, data_type::kRelativeList, channelType};
}

EndpointRequest getCommentInfo(const AddressTemplates& urls, int dataType,
                               const std::string& channel, const std::string& newsId, int page) {
    // Unlike sending a comment, reading one puts channel and newsId in without percent-encoding.
    return {fillAddress(urls.getCommentInfoUrl(), {channel, newsId, int64_t{page}}), dataType};
}

EndpointRequest sendComment(const AddressTemplates& urls, int dataType, const std::string& channel,
                            const std::string& newsId, const std::string& content,
                            const std::string& accessToken) {
    return {
        fillAddress(urls.getSendCommentUrl(),
                    {Utility::URLEncodedString(channel), Utility::URLEncodedString(newsId),
                     Utility::URLEncodedString(content), Utility::URLEncodedString(accessToken)}),
        dataType};
}

EndpointRequest replyComment(const AddressTemplates& urls, int dataType, const std::string& channel,
                             const std::string& newsId, const std::string& parent,
                             const std::string& content, const std::string& accessToken) {
    // content is filled before parent, the reverse of the parameter order, so this list must
    // follow the reply template's slot order.
    return {fillAddress(urls.getReplyCommentUrl(),
                        {Utility::URLEncodedString(channel), Utility::URLEncodedString(newsId),
                         Utility::URLEncodedString(content), Utility::URLEncodedString(parent),
                         Utility::URLEncodedString(accessToken)}),
            dataType};
}

EndpointRequest getRecommendVideoImage(const AddressTemplates& urls) {
    return {urls.getRecommendVideoImageUrl(), data_type::kRecommendImages};
}

EndpointRequest getRecommendVideoList(const AddressTemplates& urls) {
    return {urls.getRecommendVideoListUrl(), data_type::kRecommendList};
}

EndpointRequest getManualRecommendVideoList(const AddressTemplates& urls) {
    return {urls.getManualRecommendVideoListUrl(), data_type::kManualRecommendList};
}

EndpointRequest getPlayList(const AddressTemplates& urls, int videoId) {
    // The random number follows the video id as the template's second value.
    return {fillAddress(urls.getPlayListUrl(), {int64_t{videoId}, randomAddressNumber()}),
            data_type::kPlayList};
}

EndpointRequest searchVideos(const AddressTemplates& urls, const std::string& keyword,
                             int pageIndex, int filterType, int sortType) {
    // The offset is counted in items, not pages. With a page count of 20, pageIndex 2 gives an
    // offset of 40, so pageIndex 0 is the first page.
    return {fillAddress(
                urls.getSearchUrl(filterType, sortType),
                {Utility::URLEncodedString(keyword), kPageSize, int64_t{pageIndex} * kPageSize}),
            data_type::kSearchList};
}

EndpointRequest getLiveVideoList(const AddressTemplates& urls, int page, bool isPreview) {
    // The whole address, page and preview choice included, comes from the templates.
    return {urls.getLiveUrl(page, isPreview), data_type::kLiveList};
}

EndpointRequest getLiveSportsVideoList(const AddressTemplates& urls) {
    // The date is read when the request is built, so a request built just before midnight and sent
    // after it asks for the earlier day.
    return {fillAddress(urls.getLiveSportsUrl(), {Today()}), data_type::kLiveSportsList};
}

EndpointRequest getLiveVideoM3u8(const AddressTemplates& urls, int roomId) {
    return {fillAddress(urls.getLiveVideoM3u8Url(), {int64_t{roomId}}), data_type::kLiveM3u8};
}

EndpointRequest getEpgChannelList(const AddressTemplates& urls) {
    return {urls.getEpgUrl(), data_type::kEpgList};
}

EndpointRequest getSearchKeyword(const AddressTemplates& urls) {
    return {urls.getSearchKeywordsUrl(), data_type::kSearchKeywords};
}

EndpointRequest getTopVideoList(const AddressTemplates& urls, int channelType, int topType,
                                int count) {
    std::string address = urls.getTopUrl(channelType, topType);
    // Only a template with a "%d" slot takes the count. One without it is used as it stands, and
    // an empty address stays empty.
    if (address.find("%d") != std::string::npos) {
        address = fillAddress(address, {int64_t{count}});
    }
    return {address, data_type::kTopList, channelType};
}

std::string getUpgradeUrl(const AddressTemplates& urls, const std::string& guid) {
    return fillAddress(urls.getUpgradeUrl(), {guid});
}

std::string getFeedbackUrl(const AddressTemplates& urls, const std::string& content,
                           const std::string& contact, const std::string& clientVersion) {
    // clientVersion goes in unencoded, unlike the user's content and contact.
    return fillAddress(urls.getFeedbackUrl(), {Utility::URLEncodedString(content),
                                               Utility::URLEncodedString(contact), clientVersion});
}

}  // namespace vexa::endpoint
