/*
 * Builds the service address templates from the configured hosts, mostly by appending a fixed path
 * to one host, and leaves placeholders for the callers to fill. Channel lists come from the
 * news-roll list service, built by NewsRoll or NewsRollWithValue, or else from the programme
 * catalogue on the video site. Top lists come from a table of ranking categories keyed by channel
 * type. Where a template is partly filled here, the placeholders that must stay open are written
 * as "%%d", so that one fillAddress pass leaves them as "%d".
 */
#include "data/address_templates.h"

#include <algorithm>

#include "data/address_format.h"
#include "store/setting.h"

namespace vexa {

namespace {

// Concatenates rather than fills, so both "%d" (page size, page) stay open, and the arguments,
// with `extra` after the tag, go in unchanged.
std::string NewsRoll(std::string_view channel, std::string_view cat1, std::string_view tag,
                     std::string_view extra = {}) {
    return std::string("/zt_list?channel=") + std::string(channel) + "&cat_1=" + std::string(cat1) +
           "&cat_2=&show_num=%d&show_all=1&page=%d&format=json&tag=" + std::string(tag) +
           std::string(extra);
}

// The news-roll list with a second category chosen by the filter.
std::string NewsRollWithValue(std::string_view cat1, std::string_view value) {
    // Fills the two categories now while "%%d" becomes the "%d" for page size and page: "xwzx" and
    // "a" give "...cat_1=xwzx&cat_2=a&show_num=%d&show_all=1&page=%d...".
    return fillAddress(
        "/zt_list?channel=video&cat_1=%@&cat_2=%@&show_num=%%d&show_all=1&page=%%d&format=json&tag="
        "1",
        {cat1, value});
}

// Second category for the unfiltered short-video lists; every type other than kFunny and
// kReporter, kMicroVideo among them, gets "yc3".
const char* ShortVideoCategory(int channelType) {
    switch (channelType) {
        case channel_type::kFunny:
            return "gx1";
        case channel_type::kReporter:
            return "pk";
        default:
            return "yc3";
    }
}

// One row of the top-list table: the category of the daily list, whether that daily list is on the
// second ranking host, and the category of the forwarding list.
struct TopCategories {
    int channelType;
    const char* daily;  // nullptr: no daily list
    bool dailyOnB;
    const char* forwarding;
};

// Searched linearly by getTopUrl; a channel type without a row has no top list of either kind.
const TopCategories kTopCategories[] = {
    {0, "sp_xw_pdpx", false, "plrmzfxw"},  {1, "tysp", false, "plrmzfty"},
    {2, "sp_yl_pdpx1", false, "plrmzfyl"}, {6, "gx", true, "plrmzfgx"},
    {7, "pk", true, "plrmzfpk"},           {14, "sphhzpx", false, "plrmzf"},
    {15, nullptr, false, "plrmzfyl1"},     {16, "yc", true, "plrmzfyc"},
    {17, nullptr, false, "plrmzfjy"},      {18, "sp_kj_pdpx", false, "plrmzfkj"},
    {19, "sp_cj_pdpx", false, "plrmzfcj"}, {20, "sp_qc_pdpx", false, "plrmzfqc"},
    {21, "sp_nx_pdpx", false, "plrmzfnx"}, {22, "yxsp", false, "plrmzfyx"},
    {23, "yesp", false, "plrmzfye"},
};

}  // namespace

std::optional<std::string> AddressTemplates::getVideoInfoUrl(int dataType) const {
    if (dataType == 3) {
        return config_.videoSite + "/api/getVideoInfo.php?url=%@";
    }
    if (dataType == 4) {
        return config_.videoSite + "/interface/movie/openapi/getProgramVideo.php?name_fl=%@";
    }
    return std::nullopt;
}

std::string AddressTemplates::videoInfoUrlFor(int dataType, std::string_view value) const {
    const auto address = getVideoInfoUrl(dataType);
    // Any data type other than 3 and 4 gives the empty text rather than an address.
    return address ? fillAddress(*address, {value}) : std::string();
}

std::string AddressTemplates::getVideoInfoUrlWithVideoId() const {
    return config_.videoSite + "/interface/movie/openapi/getProgramVideo.php?program_id=%@";
}

std::string AddressTemplates::getRelativeVideoUrl() const {
    return config_.videoSite + "/interface/movie/openapi/getVideoYouLike.php?name_fl=%@";
}

std::string AddressTemplates::getShareUrl() const {
    return config_.videoSite + "/movie/detail/%@";
}

std::string AddressTemplates::getPlayUrl() const {
    return config_.playAddressService + "/v_play_ipad.php?vid=%d";
}

std::string AddressTemplates::getSingleEpisodeUrl() const {
    return config_.videoSite + "/interface/movie/openapi/getVideo.php?sid=%@";
}

// Already complete: the clip id goes between brackets with no placeholder left, so "abc" gives the
// host plus "/stream/[abc].mp4".
std::string AddressTemplates::getUploadUrl(std::string_view clipId) const {
    return config_.uploadPartnerService + "/stream/[" + std::string(clipId) + "].mp4";
}

std::string AddressTemplates::getFeedbackUrl() const {
    return config_.hostedAdminService + "/admin/page/feedback-iphone.php?c=%@&e=%@&v=%@";
}

std::string AddressTemplates::getUpgradeUrl() const {
    return config_.upgradeService + "/js/5/20120202/13.json?guid=%@";
}

std::string AddressTemplates::getRecommendVideoImageUrl() const {
    return config_.videoSite + "/517/2011/1215/1.json";
}

std::string AddressTemplates::getRecommendVideoListUrl() const {
    return config_.recommendationService + "/video/videointerface/list.php?dpc=1&not_info=1";
}

std::string AddressTemplates::getManualRecommendVideoListUrl() const {
    return config_.videoSite + "/517/2012/0312/3.xml";
}

std::string AddressTemplates::getPlayListUrl() const {
    // Two placeholders in order: "%d" for the video id and "%qi" for the 64-bit rnd value.
    return config_.openPlatform + "/playurl/v_play?app_key=" + config_.playListAppKey +
           "&vid=%d&rnd=%qi";
}

std::string AddressTemplates::getLiveUrl(int, bool) const {
    return config_.openPlatform +
           "/video_pc_client/program_list?app_key=" + config_.liveListAppKey + "&ios=1";
}

std::string AddressTemplates::getLiveSportsUrl() const {
    return config_.openPlatform + "/sports_all/client_api?app_key=" + config_.liveSportsAppKey +
           "&_sport_t_=livecast&_sport_a_=dateMatches&begin=%@";
}

std::string AddressTemplates::getLiveVideoM3u8Url() const {
    return config_.liveService + "/client4/port/get_m3u8.json?rid=%d";
}

std::string AddressTemplates::getEpgUrl() const {
    return config_.hostedAdminService + "/webservice/askliveprogram.php";
}

std::string AddressTemplates::getSearchKeywordsUrl() const {
    return config_.hostedStorage + "/hotkey.json";
}

std::string AddressTemplates::getSearchUrl(int filterType, int sortType) const {
    // The search clauses are filled here but must stay encoded through the caller's fill: "%%%%"
    // becomes "%%" now and "%" later, so filterType 3 appends "%%20x_where:type==3", which is sent
    // as "%20x_where:type==3".
    std::string address = config_.searchService + "/intravideo/srm.php?qjson=%@";
    if (filterType != 0) {
        address += fillAddress("%%%%20x_where:type==%d", {int64_t{filterType}});
    }
    // Indexed by sortType - 1, so only 1 to 4 choose a key and any other value adds no sort
    // clause; 2 gives "videolength".
    static const char* const kSortKeys[] = {"playtimes", "videolength", "comments", "digitst"};
    if (sortType >= 1 && sortType <= 4) {
        address += fillAddress("%%%%20x_sort:%@", {std::string_view(kSortKeys[sortType - 1])});
    }
    // Left for the caller in this order: the query text for "%@", then the count and the start
    // offset.
    return address + "&num=%d&start=%d";
}

std::string AddressTemplates::getMusicListUrl() const {
    // The six "%@" are filled first; the doubled "%%d" survives that fill as the "%d" for the
    // page, so the template takes two fills.
    return config_.musicService + "/api/music%@%@%@%@%@%@?page=%%d";
}

std::string AddressTemplates::getUploadListUrl() const {
    // The port goes between host and path as decimal text.
    return config_.uploadPartnerService + ":" + std::to_string(config_.uploadListPort) +
           "/vexa_videos.php?start=%d&limit=%d&mode=vilko&vilkoapp=1&id=%@";
}

std::string AddressTemplates::getCommentInfoUrl() const {
    return config_.commentService +
           "/page/info?oe=utf-8&format=json&jsvar=pagedata&channel=%@&newsid=%@&group=0&page=%d"
           "&list=all";
}

std::string AddressTemplates::getSendCommentUrl() const {
    return getCommentSubmitAddress() +
           "?usertype=vexaVideo&from=vexaVideo_iphone&oe=utf-8&ie=utf-8&format=json&&channel=%@"
           "&newsid=%@&content=%@&source=" +
           config_.commentSourceKey + "&access_token=%@";
}

std::string AddressTemplates::getReplyCommentUrl() const {
    return getCommentSubmitAddress() +
           "?usertype=vexaVideo&from=vexaVideo_iphone&oe=utf-8&ie=utf-8&format=json&channel=%@"
           "&newsid=%@&content=%@&parent=%@&source=" +
           config_.commentSourceKey + "&access_token=%@";
}

std::optional<std::string> AddressTemplates::getChannelUrl(int channelType,
                                                           const ChannelFilter* filter,
                                                           int sortType) const {
    // Only a present filter that is not the "all" entry counts as a choice; the news, sports and
    // entertainment channels use the filter even when it is "all".
    const bool chosen = filter != nullptr && !filter->isAll();
    std::string path;
    switch (channelType) {
        case channel_type::kNews:
            // Without a filter the news list falls back to the "xwzx" category and an empty second
            // category.
            path = NewsRollWithValue(filter ? std::string_view(filter->paraName) : "xwzx",
                                     filter ? std::string_view(filter->paraValue) : "");
            break;
        case channel_type::kSports:
            path = NewsRollWithValue("vqty", filter ? std::string_view(filter->paraValue) : "");
            break;
        case channel_type::kEntertainment:
            path = NewsRollWithValue("yyyl", filter ? std::string_view(filter->paraValue) : "");
            break;
        case channel_type::kHome:
            path = NewsRollWithValue("xwzx", "");
            break;
        case channel_type::kFinance:
            path = NewsRoll("video", "cj3", "1");
            break;
        case channel_type::kFashion:
            path = chosen ? NewsRollWithValue("nxpd", filter->paraValue)
                          : NewsRoll("video", "nxpd", "1");
            break;
        case channel_type::kParenting:
            path = NewsRoll("video", "vqbb", "1");
            break;
        case channel_type::kOpenCourse:
            path = NewsRoll("edu", "sjdjmxspgkk", "2");
            break;
        case channel_type::kMilitary:
            path = NewsRoll("video", "jczs3", "1");
            break;
        case channel_type::kFunny:
        case channel_type::kReporter:
        case channel_type::kMicroVideo:
            // A chosen filter's value becomes the first category; without one, ShortVideoCategory
            // supplies the fourth category and the "%d" are written directly.
            path = chosen ? fillAddress(
                                "/zt_list?channel=v&cat_1=%@&show_num=%%d&show_all=1&page=%%d"
                                "&format=json&tag=1&show_ext=1",
                                {std::string_view(filter->paraValue)})
                          : std::string("/zt_list?channel=v&cat_4=") +
                                ShortVideoCategory(channelType) +
                                "&show_num=%d&show_all=1&page=%d&format=json&tag=1&show_ext=1";
            break;
        default:
            break;
    }
    // Only the channels handled by the switch set a path; every other type goes on to the
    // programme catalogue.
    if (!path.empty()) {
        return config_.listService + path;
    }
    const char* category = programmeCatalogue(channelType);
    // A null category from programmeCatalogue means the channel has no list address at all.
    if (category == nullptr) {
        return std::nullopt;
    }
    // sortType 1 maps to topid 2, sortType 2 to topid 3, and any other value to topid 1.
    const int64_t topid = sortType == 1 ? 2 : sortType == 2 ? 3 : 1;
    // Built with "%%d" for page size and page but a single "%d" for topid, so the one fill below
    // puts in topid and leaves the two "%d" the header promises: topid 2 gives
    // "...pagesize=%d&page=%d&liststyle=1&topid=2&leftid=".
    const std::string base = std::string("/interface/movie/category.php?category=") + category +
                             "&pagesize=%%d&page=%%d&liststyle=1&topid=%d&leftid=";
    // With a filter, leftid is paraName-paraValue; without one it is the category followed by
    // "-index".
    if (filter != nullptr) {
        return config_.videoSite +
               fillAddress(base + "%@-%@", {topid, filter->paraName, filter->paraValue});
    }
    return config_.videoSite + fillAddress(base + category + "-index", {topid});
}

std::string AddressTemplates::getTopUrl(int channelType, int topType) const {
    // Top type 0 selects the row's daily category and 1 its forwarding category; any other value
    // has no list.
    if (topType != 0 && topType != 1) {
        return {};
    }
    const auto* entry =
        std::find_if(std::begin(kTopCategories), std::end(kTopCategories),
                     [&](const TopCategories& c) { return c.channelType == channelType; });
    if (entry == std::end(kTopCategories)) {
        return {};
    }
    // Checked after the table lookup, so this address is used only when the music channel's type
    // has a row; it has no count placeholder.
    if (topType == 0 && channelType == channel_type::kMusic) {
        return config_.musicService + "/api/music/or_play_times/?page=1";
    }
    // Rows with a null daily category, such as channel types 15 and 17, give an empty daily top
    // while their forwarding top still exists.
    const char* category = topType == 0 ? entry->daily : entry->forwarding;
    if (category == nullptr) {
        return {};
    }
    // Only the daily list of a row marked dailyOnB goes to the second ranking host; forwarding
    // lists use the first host for every row.
    const std::string& host =
        topType == 0 && entry->dailyOnB ? config_.rankingServiceB : config_.rankingServiceA;
    // The category appears twice, as top_cat and as the prefix of the js_var name; the single "%d"
    // is the count.
    return host + "/ws/GetTopDataList.php?top_type=day&top_cat=" + category +
           "&top_time=today&top_show_num=%d&top_order=DESC&js_var=" + category +
           "_1_data&data_type=json";
}

std::string AddressTemplates::getCommentSubmitAddress() const {
    return config_.commentService + "/cmnt/submit_client";
}

std::string AddressTemplates::getFeedbackPrefix() const {
    return config_.hostedAdminService + "/admin/page/feedback-iphone.";
}

std::string AddressTemplates::getFeedbackPageAddress() const {
    return config_.hostedAdminService + "/admin/page/feedback-iphone.php";
}

// The rule belongs to the settings store; the readers reach it through here.
bool AddressTemplates::isLiveVideoUrl(std::string_view url) {
    // Copies the view into a std::string for the settings store's check.
    return Setting::isLiveVideoUrl(std::string(url));
}

}  // namespace vexa
