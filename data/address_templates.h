// The address templates of the portal's services, on the hosts the configuration names.
// Templates are returned with their placeholders (see address_format.h); the request
// operations of WebApi fill them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/channel_filter.h"
#include "data/config.h"

namespace vexa {

class AddressTemplates {
public:
    explicit AddressTemplates(DataConfig config) : config_(std::move(config)) {}

    const DataConfig& config() const { return config_; }

    // Entries per page of every paged list and of the top lists.
    static constexpr int getVideoListPageCount() { return 20; }

    // Detail service by data type: 3 takes a page address, 4 a programme short name; none for
    // other data types.
    std::optional<std::string> getVideoInfoUrl(int dataType) const;
    std::string getVideoInfoUrlWithVideoId() const;
    std::string getRelativeVideoUrl() const;
    std::string getShareUrl() const;
    std::string getPlayUrl() const;
    std::string getSingleEpisodeUrl() const;
    std::string getUploadUrl(std::string_view clipId) const;  // filled
    std::string getFeedbackUrl() const;
    std::string getUpgradeUrl() const;
    std::string getRecommendVideoImageUrl() const;
    std::string getRecommendVideoListUrl() const;
    std::string getManualRecommendVideoListUrl() const;
    std::string getPlayListUrl() const;
    std::string getLiveUrl(int page, bool isPreview) const;
    std::string getLiveSportsUrl() const;
    std::string getLiveVideoM3u8Url() const;
    std::string getEpgUrl() const;
    std::string getSearchKeywordsUrl() const;
    std::string getSearchUrl(int filterType, int sortType) const;
    std::string getMusicListUrl() const;
    std::string getUploadListUrl() const;
    std::string getCommentInfoUrl() const;
    std::string getSendCommentUrl() const;
    std::string getReplyCommentUrl() const;
    // None for a channel without a list address; otherwise two "%d" remain: page size, page.
    std::optional<std::string> getChannelUrl(int channelType, const ChannelFilter* filter,
                                             int sortType) const;
    // The empty text for a channel or top type without a top list; one "%d": the count.
    std::string getTopUrl(int channelType, int topType) const;

    // The addresses that are sent as POST, with the body after their last "?".
    std::string getCommentSubmitAddress() const;  // comment host + "/cmnt/submit_client"
    std::string getFeedbackPrefix() const;        // feedback host + "/admin/page/feedback-iphone."
    std::string getFeedbackPageAddress() const;   // the page the feedback is posted to

    // An "http:" address (in any letter case) of a live playlist or the live proxy.
    static bool isLiveVideoUrl(std::string_view url);

    // url(3) and url(4) of the records: the detail address for a page address or short name.
    std::string videoInfoUrlFor(int dataType, std::string_view value) const;

private:
    DataConfig config_;
};

}  // namespace vexa
