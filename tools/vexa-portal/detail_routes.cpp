// Detail services of the video site (page addresses and programmes), related programmes, the
// home channel's recommendations and hand-picked list, and the pages behind the addresses.
#include <regex>

#include "tools/vexa-portal/gb18030.h"
#include "tools/vexa-portal/record_json.h"
#include "tools/vexa-portal/request_helpers.h"
#include "tools/vexa-portal/service_routes.h"

namespace vexa::portal {
namespace {

// Upper bound on programmes listed by ServeRelated.
constexpr size_t kRelatedCount = 6;
constexpr const char* kDateTime = "%Y-%m-%d %H:%M:%S";

// Maps catalogue channel numbers to Chinese category labels. Any number not listed falls back to
// the generic "视频".
const char* ChannelName(int channel) {
    switch (channel) {
        case 0:
            return "新闻";
        case 1:
            return "体育";
        case 2:
            return "娱乐";
        case 3:
            return "电影";
        case 4:
            return "电视剧";
        case 5:
            return "综艺";
        case 13:
            return "动画";
        case 15:
            return "音乐";
        case 25:
            return "纪录片";
        default:
            return "视频";
    }
}

// Replies 404 with result 0 and a short reason; for example, what = "episode" gives "no such
// episode".
void ReplyNotFound(httplib::Response& response, const std::string& what) {
    response.status = 404;
    ReplyJson(response, {{"result", 0}, {"error", "no such " + what}});
}

// The detail of one page address: a clip's ("/v/b/VID-N.html") or an episode's
// ("/m/NAME_VID.html").
void ServePageDetail(PortalServer& server, const httplib::Request& request,
                     httplib::Response& response) {
    static const std::regex kClipPage(R"(/v/b/([0-9]{1,9})-[^/]*\.html)");
    // The first group is the programme's name_fl and the second is the episode id.
    static const std::regex kEpisodePage(R"(/m/([A-Za-z0-9]+)_([0-9]{1,9})\.html)");
    const std::string url = TextParam(request, "url");
    std::smatch match;
    nlohmann::json detail;
    if (std::regex_search(url, match, kClipPage)) {
        const Clip* clip = server.catalogue().FindClip(std::stoi(match[1].str()));
        if (clip == nullptr) {
            // Unknown ids are answered with result 0 and a normal status, not 404.
            ReplyJson(response, {{"result", 0}});
            return;
        }
        detail = {{"vid", clip->vid},
                  {"title", clip->title},
                  {"desc", clip->description},
                  {"time_length", clip->length_s * 1000},
                  {"category_name", ChannelName(clip->channel)},
                  {"playlink", ClipPageUrl(server, *clip)},
                  {"imagelink", ThumbnailUrl(server, clip->vid, "_1.jpg")},
                  {"nick_name", clip->author},
                  {"pubdate", BeijingDateTime(clip->created, kDateTime)},
                  {"play_times", clip->play_times},
                  {"channel", clip->comment_channel},
                  {"newsid", clip->newsid}};
        // Reading page 1 with a size of 1 is only a way to learn the thread's total.
        const auto comments = server.comments().Read(clip->comment_channel, clip->newsid, 1, 1);
        detail["comment"] = comments ? comments->total : 0;
    } else if (std::regex_search(url, match, kEpisodePage)) {
        const Episode* episode = nullptr;
        const Programme* programme =
            server.catalogue().FindEpisode(std::stoi(match[2].str()), &episode);
        // The episode must belong to the programme named in the address. "/m/other_5.html" fails
        // when episode 5 is in a programme whose name_fl differs.
        if (programme == nullptr || programme->name_fl != match[1].str()) {
            ReplyJson(response, {{"result", 0}});
            return;
        }
        detail = {{"vid", episode->vid},
                  {"title", episode->name},
                  {"desc", programme->description},
                  {"time_length", 45 * 60 * 1000},
                  {"category_name", ChannelName(programme->channel)},
                  {"playlink", EpisodePageUrl(server, *programme, *episode)},
                  {"imagelink", ThumbnailUrl(server, programme->program_id, "_1.jpg")},
                  {"nick_name", programme->director},
                  {"pubdate", BeijingDateTime(programme->created, kDateTime)},
                  {"play_times", programme->play_times},
                  {"channel", programme->comment_channel},
                  {"newsid", programme->newsid}};
        const auto comments =
            server.comments().Read(programme->comment_channel, programme->newsid, 1, 1);
        detail["comment"] = comments ? comments->total : 0;
    } else {
        ReplyJson(response, {{"result", 0}});
        return;
    }
    // result 1 is set only after one of the two address shapes matched a catalogue entry.
    detail["result"] = 1;
    ReplyJson(response, detail);
}

void ServeSingleEpisode(const PortalServer& server, const httplib::Request& request,
                        httplib::Response& response) {
    const Episode* episode = nullptr;
    // The sid range matches the nine-digit ids used in page addresses.
    if (server.catalogue().FindEpisode(IntParam(request, "sid", 0, 0, 999999999), &episode) ==
        nullptr) {
        ReplyNotFound(response, "episode");
        return;
    }
    ReplyJson(response, {{"data", {{"sd_vid", episode->vid}, {"name", episode->name}}}});
}

void ServeProgramme(PortalServer& server, const httplib::Request& request,
                    httplib::Response& response) {
    // program_id takes precedence when present; otherwise the programme is looked up by name_fl.
    const Programme* programme =
        request.has_param("program_id")
            ? server.catalogue().FindProgramme(IntParam(request, "program_id", 0, 0, 999999999))
            : server.catalogue().FindProgramme(TextParam(request, "name_fl"));
    if (programme == nullptr) {
        ReplyNotFound(response, "programme");
        return;
    }
    const auto comments =
        server.comments().Read(programme->comment_channel, programme->newsid, 1, 1);
    nlohmann::json info = {
        {"name", programme->name},
        {"desc", "<p>" + programme->description + "</p>&nbsp;"},
        {"thumb_400300", ThumbnailUrl(server, programme->program_id, "_400300.jpg")},
        {"total_video", std::to_string(programme->episodes.size())},
        {"video_count", std::to_string(programme->episodes.size())},
        {"director", programme->director},
        {"artist", programme->artist},
        {"name_fl", programme->name_fl},
        {"pyear", std::to_string(programme->year)},
        {"score", programme->score},
        {"comment", std::to_string(comments ? comments->total : 0)},
        {"type", GenreNumbers(*programme)},
    };
    nlohmann::json videos = nlohmann::json::array();
    for (const Episode& episode : programme->episodes) {
        videos.push_back(
            {{"name", episode.name}, {"sd_vid", episode.vid}, {"ipad_vid", episode.vid}});
    }
    ReplyJson(response, {{"data", {{"info", info}, {"video", videos}}}});
}

void ServeRelated(const PortalServer& server, const httplib::Request& request,
                  httplib::Response& response) {
    const Programme* programme = server.catalogue().FindProgramme(TextParam(request, "name_fl"));
    if (programme == nullptr) {
        ReplyNotFound(response, "programme");
        return;
    }
    nlohmann::json value = nlohmann::json::array();
    for (const Programme& other : server.catalogue().programmes()) {
        // Picks programmes of the same channel other than this one, in catalogue order, stopping
        // at six. Later matches are still visited but not added.
        if (other.channel == programme->channel && &other != programme &&
            value.size() < kRelatedCount) {
            value.push_back({{"name", other.name},
                             {"name_fl", other.name_fl},
                             {"thumb", ThumbnailUrl(server, other.program_id, "_12090.jpg")}});
        }
    }
    ReplyJson(response, {{"data", {{"value", value}}}});
}

// The recommended items cover every shape of address the client tells apart: a clip page,
// an episode page, bare programme ids of a film, a series and a variety show, and a live
// stream.
struct Recommended {
    // type is the display label the client shows for the item.
    std::string title, url, img, type;
};

std::vector<Recommended> RecommendedItems(const PortalServer& server) {
    const Catalogue& catalogue = server.catalogue();
    std::vector<Recommended> items;
    // Requires at least one clip; the first clip stands for the news item.
    const Clip& news = catalogue.clips().front();
    items.push_back(
        {news.title, ClipPageUrl(server, news), ThumbnailUrl(server, news.vid, "_1.jpg"), "新闻"});
    for (const Programme& programme : catalogue.programmes()) {
        // Programmes are picked by name_fl. A name missing from the catalogue simply drops that
        // item. The series item needs at least one episode.
        if (programme.name_fl == "zhenhuanzhuan") {
            items.push_back({programme.name,
                             EpisodePageUrl(server, programme, programme.episodes.front()),
                             ThumbnailUrl(server, programme.program_id, "_1.jpg"), "电视剧"});
        }
        if (programme.name_fl == "rangzidanfei" || programme.name_fl == "qianfu" ||
            programme.name_fl == "kuailedabenying") {
            // These items carry the bare programme id as their url instead of an address.
            items.push_back({programme.name, std::to_string(programme.program_id),
                             ThumbnailUrl(server, programme.program_id, "_1.jpg"),
                             ChannelName(programme.channel)});
        }
    }
    // The live item points at the root stream URL with rid=1 and uses thumbnail id 1.
    items.push_back({"直播：新闻频道", server.RootUrl("/hls/live.m3u8?rid=1"),
                     ThumbnailUrl(server, 1, "_live.jpg"), "直播"});
    return items;
}

void ServeRecommendImages(const PortalServer& server, const httplib::Request&,
                          httplib::Response& response) {
    nlohmann::json data = nlohmann::json::array();
    for (const Recommended& item : RecommendedItems(server)) {
        data.push_back(
            {{"title", item.title}, {"img", item.img}, {"url", item.url}, {"type", item.type}});
    }
    ReplyJson(response, {{"result", {{"status", {{"code", 0}}}, {"data", data}}}});
}

void ServeRecommendList(const PortalServer& server, const httplib::Request&,
                        httplib::Response& response) {
    // Two groups: the newest clips of news and of entertainment.
    nlohmann::json groups = nlohmann::json::array();
    // Two fixed groups: channel 0 under "热点资讯" and channel 2 under "娱乐推荐".
    for (const auto& [name, channel] : {std::pair{"热点资讯", 0}, std::pair{"娱乐推荐", 2}}) {
        nlohmann::json items = nlohmann::json::array();
        for (const Clip& clip : server.catalogue().clips()) {
            // At most six clips per group, in catalogue order.
            if (clip.channel == channel && items.size() < 6) {
                items.push_back({{"vid", std::to_string(clip.vid)},
                                 {"title", clip.title},
                                 {"pic", ThumbnailUrl(server, clip.vid, "_1.jpg")},
                                 {"url", ClipPageUrl(server, clip)}});
            }
        }
        groups.push_back({{"name", name}, {"data", items}});
    }
    ReplyJson(response, {{"result", 1}, {"data", groups}});
}

void ServeManualList(const PortalServer& server, const httplib::Request&,
                     httplib::Response& response) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"GB18030\"?>\n<DOCUMENT>\n";
    for (const Recommended& item : RecommendedItems(server)) {
        // Items whose url is a bare programme id are left out of the XML list.
        if (item.url.starts_with("http")) {
            // Titles are escaped, while URLs go in CDATA sections as they are.
            xml += "<item>\n<title>" + XmlEscape(item.title) + "</title>\n<url><![CDATA[" +
                   item.url + "]]></url>\n<img><![CDATA[" + item.img + "]]></img>\n</item>\n";
        }
    }
    xml += "</DOCUMENT>\n";
    // The whole document is converted after it is built, so its bytes match the GB18030
    // declaration at the top.
    std::optional<std::string> encoded = Utf8ToGb18030(xml);
    if (!encoded) {
        // A character that GB18030 cannot hold fails the whole list with a 500 and a plain-text
        // reason.
        response.status = 500;
        response.set_content("vexa-portal: cannot encode the list as GB18030\n", "text/plain");
        return;
    }
    response.set_content(*encoded, "text/xml; charset=GB18030");
}

void ReplyPage(httplib::Response& response, const std::string& title, const std::string& text) {
    // A minimal UTF-8 HTML page whose title and text are both escaped.
    response.set_content("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
                             XmlEscape(title) + "</title></head><body><h1>" + XmlEscape(title) +
                             "</h1><p>" + XmlEscape(text) + "</p></body></html>\n",
                         "text/html; charset=utf-8");
}

}  // namespace

void AddDetailRoutes(PortalServer& portal) {
    portal.Get(Service::kVideoSite, "/api/getVideoInfo.php", ServePageDetail);
    portal.Get(Service::kVideoSite, "/interface/movie/openapi/getVideo.php", ServeSingleEpisode);
    portal.Get(Service::kVideoSite, "/interface/movie/openapi/getProgramVideo.php", ServeProgramme);
    portal.Get(Service::kVideoSite, "/interface/movie/openapi/getVideoYouLike.php", ServeRelated);
    portal.Get(Service::kVideoSite, "/517/2011/1215/1.json", ServeRecommendImages);
    portal.Get(Service::kVideoSite, "/517/2012/0312/3.xml", ServeManualList);
    portal.Get(Service::kRecommendation, "/video/videointerface/list.php", ServeRecommendList);
    // Movie detail pages sit under the video site's prefix. An unknown name gets a 404 with an
    // empty body.
    portal.GetPattern(
        std::string(ServicePrefix(Service::kVideoSite)) + "/movie/detail/([A-Za-z0-9]+)",
        [](PortalServer& server, const httplib::Request& request, httplib::Response& response) {
            const Programme* programme = server.catalogue().FindProgramme(request.matches[1].str());
            if (programme == nullptr) {
                response.status = 404;
                return;
            }
            ReplyPage(response, programme->name, programme->description);
        });
    // Serves the same clip address shape at the root that ServePageDetail parses out of its url
    // parameter.
    portal.GetPattern(
        R"(/v/b/([0-9]{1,9})-[^/]*\.html)",
        [](PortalServer& server, const httplib::Request& request, httplib::Response& response) {
            const Clip* clip = server.catalogue().FindClip(std::stoi(request.matches[1].str()));
            if (clip == nullptr) {
                response.status = 404;
                return;
            }
            ReplyPage(response, clip->title, clip->description);
        });
    portal.GetPattern(
        R"(/m/([A-Za-z0-9]+)_([0-9]{1,9})\.html)",
        [](PortalServer& server, const httplib::Request& request, httplib::Response& response) {
            const Episode* episode = nullptr;
            // The episode id picks both the episode and its programme. The page uses the episode's
            // name and the programme's description.
            const Programme* programme =
                server.catalogue().FindEpisode(std::stoi(request.matches[2].str()), &episode);
            if (programme == nullptr) {
                response.status = 404;
                return;
            }
            ReplyPage(response, episode->name, programme->description);
        });
}

}  // namespace vexa::portal
