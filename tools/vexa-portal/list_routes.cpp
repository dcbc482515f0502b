// Channel lists of the list service, programme lists of the video site, music lists and the
// daily top lists.
#include <algorithm>
#include <array>
#include <vector>

#include "tools/vexa-portal/record_json.h"
#include "tools/vexa-portal/request_helpers.h"
#include "tools/vexa-portal/service_routes.h"

namespace vexa::portal {
namespace {

// Upper bound for the page-size parameters of all three list kinds and for the top list's count,
// so one request never returns more than 100 records.
constexpr int kMaxPageSize = 100;
// Caps the page number; together with kMaxPageSize this keeps (page - 1) * page_size in PageOf far
// below the range of size_t.
constexpr int kMaxPage = 100000;
// Music lists take no page-size parameter and always page by 20, which also drives their
// total_page figure.
constexpr int kMusicPageSize = 20;
constexpr const char* kDateTime = "%Y-%m-%d %H:%M:%S";

// Returns the page'th slice of page_size items, counting pages from 1. For 45 items, page 3 of
// size 20 skips 40 and yields items 40 to 44, while page 4 skips 60 and yields an empty vector.
// page must be 1 or more.
template <typename T>
std::vector<T> PageOf(const std::vector<T>& all, int page, int page_size) {
    const size_t skip = static_cast<size_t>(page - 1) * static_cast<size_t>(page_size);
    if (skip >= all.size()) {
        return {};
    }
    // The end is clipped to the vector's size, so a last, partial page comes back short.
    return {all.begin() + static_cast<ptrdiff_t>(skip),
            all.begin() + static_cast<ptrdiff_t>(
                              std::min(all.size(), skip + static_cast<size_t>(page_size)))};
}

// Answers a channel list: clips whose list_keys contain a key built from the request, newest
// first, one page at a time; total counts all matches, not just the page.
void ServeChannelList(const PortalServer& server, const httplib::Request& request,
                      httplib::Response& response) {
    const int page_size = IntParam(request, "show_num", 20, 1, kMaxPageSize);
    const int page = IntParam(request, "page", 1, 1, kMaxPage);
    // cat_4 wins over cat_1 when both are given.
    const std::string category = !TextParam(request, "cat_4").empty() ? TextParam(request, "cat_4")
                                                                      : TextParam(request, "cat_1");
    // The key is channel/category, with /cat_2 appended only when cat_2 is set, e.g. channel a,
    // cat_1 b and cat_2 c give "a/b/c". It must equal a list key exactly, so a request without
    // cat_2 never matches a three-part key.
    std::string key = TextParam(request, "channel") + "/" + category;
    if (!TextParam(request, "cat_2").empty()) {
        key += "/" + TextParam(request, "cat_2");
    }
    std::vector<const Clip*> matching;
    for (const Clip& clip : server.catalogue().clips()) {
        if (std::find(clip.list_keys.begin(), clip.list_keys.end(), key) != clip.list_keys.end()) {
            matching.push_back(&clip);
        }
    }
    // Newest first by created; the sort is stable, so clips with the same time keep their
    // catalogue order and paging stays repeatable.
    std::stable_sort(matching.begin(), matching.end(),
                     [](const Clip* a, const Clip* b) { return a->created > b->created; });
    nlohmann::json data = nlohmann::json::array();
    for (const Clip* clip : PageOf(matching, page, page_size)) {
        data.push_back({
            {"vid", std::to_string(clip->vid)},
            {"title", clip->title},
            {"url", ClipPageUrl(server, *clip)},
            {"img", ThumbnailUrl(server, clip->vid, "_1.jpg")},
            {"createtime", std::to_string(clip->created)},
            {"length", std::to_string(clip->length_s)},
        });
    }
    // Status code 0 with an empty msg marks success; a page past the end still answers this way,
    // with an empty data array and the full total.
    ReplyJson(response, {{"result",
                          {{"status", {{"code", 0}, {"msg", ""}}},
                           {"total", matching.size()},
                           {"page", page},
                           {"data", data}}}});
}

// Maps the category parameter onto the catalogue channel its programmes carry. An unknown or
// missing category is a bad request, and the echoed name is cut to 40 characters.
int ProgrammeChannel(const std::string& category) {
    static const std::array<std::pair<const char*, int>, 5> kCategories = {
        {{"movie", 3}, {"teleplay", 4}, {"arts", 5}, {"cartoon", 13}, {"documentary", 25}}};
    for (const auto& [name, channel] : kCategories) {
        if (category == name) {
            return channel;
        }
    }
    throw BadRequest("unknown category '" + category.substr(0, 40) + "'");
}

// leftid is "<category>-index" for everything, else "type-N", "area-N", "year-YYYY" or
// "year-earlier" (before 2008).
bool MatchesLeftId(const Programme& programme, const std::string& left_id,
                   const std::string& category) {
    // An empty leftid, or the category's own index id, lets every programme of the channel
    // through.
    if (left_id.empty() || left_id == category + "-index") {
        return true;
    }
    // Only the first dash splits, so "year-2011" gives name "year" and value "2011". With no dash
    // the whole id is the name and the value is empty, which then fails the number parse below.
    const size_t dash = left_id.find('-');
    const std::string name = left_id.substr(0, dash);
    const std::string value = dash == std::string::npos ? "" : left_id.substr(dash + 1);
    // Checked before the parse because "earlier" is the one value that is not a number.
    if (name == "year" && value == "earlier") {
        return programme.year < 2008;
    }
    int number = 0;
    try {
        size_t used = 0;
        // stoi accepts a numeric prefix, so the used count is compared with the length to reject
        // ids like "type-12x"; stoi's own invalid and out-of-range errors land in the same catch.
        number = std::stoi(value, &used);
        if (used != value.size()) {
            throw std::invalid_argument(value);
        }
    } catch (const std::exception&) {
        throw BadRequest("leftid '" + left_id.substr(0, 40) + "' needs a number after '-'");
    }
    // A programme can carry several genres; any one equal to the number is a match.
    if (name == "type") {
        return std::find(programme.genres.begin(), programme.genres.end(), number) !=
               programme.genres.end();
    }
    if (name == "area") {
        return programme.area == number;
    }
    if (name == "year") {
        return programme.year == number;
    }
    // Reached only with a well-formed number, so "foo-3" is rejected here, while "foo-x" has
    // already failed as a missing number.
    throw BadRequest("unknown leftid '" + left_id.substr(0, 40) + "'");
}

// Answers a programme list for one category: programmes of its channel that pass leftid, sorted by
// topid and paged. The category is checked first, so an unknown one fails before any other
// parameter is read.
void ServeProgrammeList(const PortalServer& server, const httplib::Request& request,
                        httplib::Response& response) {
    const std::string category = TextParam(request, "category");
    const int channel = ProgrammeChannel(category);
    const int page_size = IntParam(request, "pagesize", 20, 1, kMaxPageSize);
    const int page = IntParam(request, "page", 1, 1, kMaxPage);
    const int top_id = IntParam(request, "topid", 1, 1, 3);
    const std::string left_id = TextParam(request, "leftid");
    std::vector<const Programme*> matching;
    for (const Programme& programme : server.catalogue().programmes()) {
        if (programme.channel == channel && MatchesLeftId(programme, left_id, category)) {
            matching.push_back(&programme);
        }
    }
    // topid 1: newest first, 2: most played, 3: best rated.
    std::stable_sort(matching.begin(), matching.end(),
                     [top_id](const Programme* a, const Programme* b) {
                         // Each branch sorts in descending order; the stable sort keeps catalogue
                         // order among equal values, such as two programmes of the same year.
                         if (top_id == 2) {
                             return a->play_times > b->play_times;
                         }
                         if (top_id == 3) {
                             return a->score > b->score;
                         }
                         // topid 1, the default, sorts by year.
                         return a->year > b->year;
                     });
    nlohmann::json data = nlohmann::json::array();
    for (const Programme* programme : PageOf(matching, page, page_size)) {
        data.push_back(ProgrammeListItem(server, *programme));
    }
    // Unlike the other lists, this reply has no result/status wrapper; total is the count before
    // paging.
    ReplyJson(
        response,
        {{"total", matching.size()}, {"page", page}, {"pagesize", page_size}, {"data", data}});
}

// Formats one music clip; pubdate is rendered by BeijingDateTime with the full date-and-time
// pattern.
nlohmann::json MusicItem(const PortalServer& server, const Clip& clip) {
    return {
        {"vid", std::to_string(clip.vid)},
        {"title", clip.title},
        {"artist", clip.artist},
        {"playlink", ClipPageUrl(server, clip)},
        {"imagelink", ThumbnailUrl(server, clip.vid, "_1.jpg")},
        {"time_length", std::to_string(clip.length_s)},
        {"pubdate", BeijingDateTime(clip.created, kDateTime)},
    };
}

// The music path carries its filters as "/name_value" parts and the sort as "/or_play_times".
void ServeMusicList(const PortalServer& server, const httplib::Request& request,
                    httplib::Response& response, const std::string& filter_path) {
    // When a filter name repeats, the last value wins, as each part overwrites the map entry.
    std::map<std::string, std::string> filters;
    bool by_plays = false;
    size_t start = 0;
    // Splits filter_path on '/'. For "/ar_2/or_play_times" the parts are "", "ar_2" and
    // "or_play_times", giving filters {ar: "2"} and by_plays set.
    while (start < filter_path.size()) {
        size_t end = filter_path.find('/', start);
        if (end == std::string::npos) {
            end = filter_path.size();
        }
        const std::string part = filter_path.substr(start, end - start);
        // Steps past the slash; after the last part, start becomes size + 1 and ends the loop.
        start = end + 1;
        // Leading, trailing or doubled slashes produce empty parts, which are skipped.
        if (part.empty()) {
            continue;
        }
        if (part == "or_play_times") {
            by_plays = true;
            continue;
        }
        // The name is cut at the first underscore, so the value keeps any further underscores,
        // e.g. "ty_a_b" filters ty on "a_b".
        const size_t underscore = part.find('_');
        const std::string name = part.substr(0, underscore);
        // Only the five names st, ar, ag, ty and ve are accepted; a part without an underscore is
        // rejected too.
        if (underscore == std::string::npos ||
            (name != "st" && name != "ar" && name != "ag" && name != "ty" && name != "ve")) {
            throw BadRequest("unknown music filter '" + part.substr(0, 40) + "'");
        }
        filters[name] = part.substr(underscore + 1);
    }
    // The page comes from the query string, not from the path.
    const int page = IntParam(request, "page", 1, 1, kMaxPage);
    std::vector<const Clip*> matching;
    for (const Clip& clip : server.catalogue().clips()) {
        // Only clips of channel 15 are listed here.
        if (clip.channel != 15) {
            continue;
        }
        // The decade filter ("198") and the year filter ("2011") both match the year's start.
        bool match = std::all_of(filters.begin(), filters.end(), [&clip](const auto& filter) {
            // Every filter must hold for the clip to match; with no filters, all_of is true and
            // every channel-15 clip matches.
            const std::string& value = clip.music.at(filter.first);
            return filter.first == "ag" ? value.starts_with(filter.second) : value == filter.second;
        });
        if (match) {
            matching.push_back(&clip);
        }
    }
    // Without or_play_times, the clips stay in catalogue order.
    if (by_plays) {
        std::stable_sort(matching.begin(), matching.end(), [](const Clip* a, const Clip* b) {
            return a->play_times > b->play_times;
        });
    }
    nlohmann::json items = nlohmann::json::array();
    for (const Clip* clip : PageOf(matching, page, kMusicPageSize)) {
        items.push_back(MusicItem(server, *clip));
    }
    // Ceiling division: 45 matches give (45 + 19) / 20 = 3 pages, and no matches give 0.
    const size_t pages = (matching.size() + kMusicPageSize - 1) / kMusicPageSize;
    // page, total_page and total are all sent as strings.
    ReplyJson(response, {{"result",
                          {{"status", {{"code", 0}}},
                           {"data",
                            {{"data", items},
                             {"pageStr",
                              {{"page", std::to_string(page)},
                               {"total_page", std::to_string(pages)},
                               {"total", std::to_string(matching.size())}}}}}}}});
}

// One daily top-list entry, found by its name together with the ranking service that serves it.
struct TopCategory {
    const char* name;
    Service service;
    bool by_forwards;           // the microblog-forwarding list, else the daily one
    std::vector<int> channels;  // empty: the whole site
};

// Built once on first use. A name is found only under the service given beside it, and each
// channel list names the clip channels that the entry ranks.
const std::vector<TopCategory>& TopCategories() {
    static const std::vector<TopCategory> kTop = {
        {"sp_xw_pdpx", Service::kRankingA, false, {0}},
        {"tysp", Service::kRankingA, false, {1}},
        {"sp_yl_pdpx1", Service::kRankingA, false, {2}},
        {"gx", Service::kRankingB, false, {6}},
        {"pk", Service::kRankingB, false, {7}},
        {"sphhzpx", Service::kRankingA, false, {}},
        {"yc", Service::kRankingB, false, {8}},
        {"sp_kj_pdpx", Service::kRankingA, false, {18}},
        {"sp_cj_pdpx", Service::kRankingA, false, {19}},
        {"sp_qc_pdpx", Service::kRankingA, false, {20}},
        {"sp_nx_pdpx", Service::kRankingA, false, {21}},
        {"yxsp", Service::kRankingA, false, {22}},
        {"yesp", Service::kRankingA, false, {23}},
        {"plrmzfxw", Service::kRankingA, true, {0}},
        {"plrmzfty", Service::kRankingA, true, {1}},
        {"plrmzfyl", Service::kRankingA, true, {2}},
        {"plrmzfgx", Service::kRankingA, true, {6}},
        {"plrmzfpk", Service::kRankingA, true, {7}},
        {"plrmzf", Service::kRankingA, true, {}},
        {"plrmzfyl1", Service::kRankingA, true, {15}},
        {"plrmzfyc", Service::kRankingA, true, {8}},
        {"plrmzfjy", Service::kRankingA, true, {17}},
        {"plrmzfkj", Service::kRankingA, true, {18}},
        {"plrmzfcj", Service::kRankingA, true, {19}},
        {"plrmzfqc", Service::kRankingA, true, {20}},
        {"plrmzfnx", Service::kRankingA, true, {21}},
        {"plrmzfyx", Service::kRankingA, true, {22}},
        {"plrmzfye", Service::kRankingA, true, {23}},
    };
    return kTop;
}

// Accepts 1 to 64 ASCII letters, digits and underscores; an empty name, or one with punctuation or
// spaces, fails.
bool IsScriptName(const std::string& name) {
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

// Answers a top list as a script that assigns the result to a variable: clips of the entry's
// channels, ranked by forwards or by plays and cut to top_show_num.
void ServeTopList(const PortalServer& server, Service service, const httplib::Request& request,
                  httplib::Response& response) {
    const std::string category = TextParam(request, "top_cat");
    const int count = IntParam(request, "top_show_num", 10, 1, kMaxPageSize);
    // The variable name goes into the script text, so only a plain identifier is taken.
    const std::string variable = TextParam(request, "js_var", category + "_1_data");
    if (!IsScriptName(variable)) {
        throw BadRequest("js_var must be letters, digits and '_'");
    }
    // Looks up by name and by the service the request came in on, so a name that belongs to the
    // other service counts as unknown.
    auto top = std::find_if(
        TopCategories().begin(), TopCategories().end(),
        [&](const TopCategory& c) { return c.name == category && c.service == service; });
    std::vector<const Clip*> ranked;
    if (top != TopCategories().end()) {
        for (const Clip& clip : server.catalogue().clips()) {
            // An entry with no channels takes every clip except those of channel 28; otherwise the
            // clip's channel must be in the entry's list.
            const bool in_channel = top->channels.empty()
                                        ? clip.channel != 28
                                        : std::find(top->channels.begin(), top->channels.end(),
                                                    clip.channel) != top->channels.end();
            if (in_channel) {
                ranked.push_back(&clip);
            }
        }
    }
    // An unknown category ranks nothing and falls back to play counts, leaving data empty.
    const bool by_forwards = top != TopCategories().end() && top->by_forwards;
    std::stable_sort(ranked.begin(), ranked.end(), [by_forwards](const Clip* a, const Clip* b) {
        return by_forwards ? a->forwards > b->forwards : a->play_times > b->play_times;
    });
    // Keeps only the first count clips after sorting; a shorter list is kept whole.
    ranked.resize(std::min(ranked.size(), static_cast<size_t>(count)));
    nlohmann::json data = nlohmann::json::array();
    for (const Clip* clip : ranked) {
        data.push_back({
            {"title", clip->title},
            {"url", ClipPageUrl(server, *clip)},
            {"img", ThumbnailUrl(server, clip->vid, "_1.jpg")},
            {"top_num", std::to_string(by_forwards ? clip->forwards : clip->play_times)},
            {"create_date", BeijingDateTime(clip->created, "%Y-%m-%d")},
        });
    }
    // data sits beside result rather than inside it, unlike the other lists in this file.
    nlohmann::json body = {{"result", {{"status", {{"code", 0}, {"msg", ""}}}}}, {"data", data}};
    // An unknown top_cat still answers with a script, carrying code 1 in place of success.
    if (top == TopCategories().end()) {
        body["result"]["status"] = {{"code", 1}, {"msg", "unknown top_cat"}};
    }
    ReplyScript(response, variable, body);
}

}  // namespace

// Registers the list handlers; each one is bound to its service's base address or, for music, to a
// pattern under the music prefix.
void AddListRoutes(PortalServer& portal) {
    portal.Get(Service::kList, "/zt_list", ServeChannelList);
    portal.Get(Service::kVideoSite, "/interface/movie/category.php", ServeProgrammeList);
    // Group 1 takes everything after /api/music up to a '?'. When the path ends at /api/music, the
    // group is unmatched and its string is empty, so no filters are parsed.
    portal.GetPattern(
        std::string(ServicePrefix(Service::kMusic)) + "/api/music(/[^?]*)?",
        [](PortalServer& server, const httplib::Request& request, httplib::Response& response) {
            ServeMusicList(server, request, response,
                           request.matches.size() > 1 ? request.matches[1].str() : "");
        });
    // The same path is served under both ranking services; the captured service limits
    // ServeTopList to that service's table entries.
    for (Service ranking : {Service::kRankingA, Service::kRankingB}) {
        portal.Get(ranking, "/ws/GetTopDataList.php",
                   [ranking](PortalServer& server, const httplib::Request& request,
                             httplib::Response& response) {
                       ServeTopList(server, ranking, request, response);
                   });
    }
}

}  // namespace vexa::portal
