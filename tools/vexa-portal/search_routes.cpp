// Video search and the hot search keywords.
#include <algorithm>
#include <array>
#include <vector>

#include "tools/vexa-portal/record_json.h"
#include "tools/vexa-portal/request_helpers.h"
#include "tools/vexa-portal/service_routes.h"

namespace vexa::portal {
namespace {

// Upper bound for `num` in `ServeSearch`.
constexpr int kMaxResults = 100;
// Markers are matched with their leading space. A keyword is therefore separated from them by
// exactly one space.
constexpr const char* kWhereMarker = " x_where:type==";
constexpr const char* kSortMarker = " x_sort:";
constexpr const char* kHotKeywords =
    "甄嬛传;NBA;舌尖上的中国;快乐大本营;海贼王;让子弹飞;非诚勿扰;英超";

struct SearchQuery {
    std::string keyword;
    int type = 0;      // 0: every kind
    std::string sort;  // "", playtimes, videolength, comments, digitst
};

// qjson is "KEYWORD[ x_where:type==N][ x_sort:KEY]" once the address is decoded.
SearchQuery ParseQuery(const std::string& qjson) {
    SearchQuery query;
    // Trace: "NBA x_where:type==5 x_sort:comments" gives keyword "NBA", type 5 and sort
    // "comments".
    const size_t where = qjson.find(kWhereMarker);
    const size_t sort = qjson.find(kSortMarker);
    // The keyword ends at whichever marker comes first. With neither marker, `min(npos, npos)`
    // keeps the whole text.
    query.keyword = qjson.substr(0, std::min(where, sort));
    if (where != std::string::npos) {
        const size_t start = where + std::string_view(kWhereMarker).size();
        // When x_sort comes after the type, the number stops at it. Otherwise the number runs to
        // the end of the text.
        const std::string number =
            qjson.substr(start, sort > start ? sort - start : std::string::npos);
        // At most two digits keeps `stoi` from overflowing. A number no kind returns, such as 99,
        // passes here and simply matches nothing.
        if (number.empty() || number.size() > 2 ||
            !std::all_of(number.begin(), number.end(), ::isdigit)) {
            throw BadRequest("x_where:type== needs a small number");
        }
        query.type = std::stoi(number);
    }
    if (sort != std::string::npos) {
        // The key is all the text after the marker, so it must equal one of the four words
        // exactly. A trailing space is refused.
        query.sort = qjson.substr(sort + std::string_view(kSortMarker).size());
        static const std::array<const char*, 4> kSorts = {"playtimes", "videolength", "comments",
                                                          "digitst"};
        if (std::find(kSorts.begin(), kSorts.end(), query.sort) == kSorts.end()) {
            throw BadRequest("unknown x_sort '" + query.sort.substr(0, 40) + "'");
        }
    }
    return query;
}

// The search service's kinds: 1 series, 2 films, 3 news, 5 TV shows, 6 talk shows,
// 7 documentaries, 8 cartoons, 9 user-made.
int ClipKind(const Clip& clip) {
    // Channels 0, 18, 19 and 27 map to news, and 6, 7, 8 and 28 to user-made. Every other channel
    // counts as a TV show.
    switch (clip.channel) {
        case 0:
        case 18:
        case 19:
        case 27:
            return 3;
        case 6:
        case 7:
        case 8:
        case 28:
            return 9;
        default:
            return 5;
    }
}

int ProgrammeKind(const Programme& programme) {
    switch (programme.channel) {
        case 4:
            return 1;
        case 3:
            return 2;
        case 25:
            return 7;
        case 13:
            return 8;
        default:
            // Other channels are talk shows when genre 2 is among the programme's genres, else TV
            // shows.
            return std::find(programme.genres.begin(), programme.genres.end(), 2) !=
                           programme.genres.end()
                       ? 6
                       : 5;
    }
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The needle must already be lowered. Lowering works byte by byte, so "nba" matches "NBA".
bool Contains(const std::string& haystack, const std::string& lowered_needle) {
    return Lower(haystack).find(lowered_needle) != std::string::npos;
}

// Marks the keyword the way the search service highlights hits; the client strips the tags.
std::string Highlight(const std::string& title, const std::string& keyword) {
    // The search is case-sensitive and uses the keyword as typed. A hit found case-insensitively
    // may therefore stay unmarked, and only the first occurrence is wrapped.
    const size_t at = title.find(keyword);
    if (keyword.empty() || at == std::string::npos) {
        return title;
    }
    return title.substr(0, at) + "<span class=\"hl\">" + keyword + "</span>" +
           title.substr(at + keyword.size());
}

// Holds the sort keys beside the finished JSON item, so the comparator reads plain ints.
struct Hit {
    nlohmann::json item;
    int play_times, length, comments, forwards;
};

void ServeSearch(PortalServer& server, const httplib::Request& request,
                 httplib::Response& response) {
    // `qjson` is read raw so that "type==5" keeps both '=' signs.
    const SearchQuery query = ParseQuery(RawParam(request, "qjson"));
    const int count = IntParam(request, "num", 20, 1, kMaxResults);
    const int start = IntParam(request, "start", 0, 0, 1000000);
    const std::string needle = Lower(query.keyword);
    std::vector<Hit> hits;
    // An empty keyword matches nothing, and the answer reports total 0.
    if (!needle.empty()) {
        for (const Clip& clip : server.catalogue().clips()) {
            if ((query.type != 0 && ClipKind(clip) != query.type) ||
                !(Contains(clip.title, needle) || Contains(clip.description, needle) ||
                  Contains(clip.artist, needle))) {
                continue;
            }
            // Only the page's total is used. A missing page counts as zero comments.
            auto page = server.comments().Read(clip.comment_channel, clip.newsid, 1, 1);
            hits.push_back({{{"vid", clip.vid},
                             {"videoname", Highlight(clip.title, query.keyword)},
                             {"videoinfo", clip.description},
                             {"thumburl", ThumbnailUrl(server, clip.vid, "_1.jpg")},
                             {"videolength", std::to_string(clip.length_s)},
                             {"videonum", "1"},
                             {"actor", clip.artist},
                             {"url", ClipPageUrl(server, clip)}},
                            clip.play_times,
                            clip.length_s,
                            page ? page->total : 0,
                            clip.forwards});
        }
        for (const Programme& programme : server.catalogue().programmes()) {
            if ((query.type != 0 && ProgrammeKind(programme) != query.type) ||
                !(Contains(programme.name, needle) || Contains(programme.description, needle) ||
                  Contains(programme.artist, needle))) {
                continue;
            }
            const Episode& first = programme.episodes.front();
            // The hit points at the programme's first episode. Its length uses the same 45-minute
            // rule as `ProgrammeListItem`.
            auto page = server.comments().Read(programme.comment_channel, programme.newsid, 1, 1);
            hits.push_back({{{"vid", first.vid},
                             {"videoname", Highlight(programme.name, query.keyword)},
                             {"videoinfo", "<p>" + programme.description + "</p>"},
                             {"thumburl", ThumbnailUrl(server, programme.program_id, "_1.jpg")},
                             {"videolength", std::to_string(programme.episodes.size() * 45 * 60)},
                             {"videonum", std::to_string(programme.episodes.size())},
                             {"actor", programme.artist},
                             {"url", EpisodePageUrl(server, programme, first)}},
                            programme.play_times,
                            static_cast<int>(programme.episodes.size()) * 45 * 60,
                            page ? page->total : 0,
                            programme.forwards});
        }
    }
    // The stable sort keeps catalogue order among equal keys, with clips first and then
    // programmes. With no sort key, the comparator is always false, so that order stays unchanged.
    std::stable_sort(hits.begin(), hits.end(), [&query](const Hit& a, const Hit& b) {
        if (query.sort == "playtimes") {
            return a.play_times > b.play_times;
        }
        if (query.sort == "videolength") {
            return a.length > b.length;
        }
        if (query.sort == "comments") {
            return a.comments > b.comments;
        }
        if (query.sort == "digitst") {
            return a.forwards > b.forwards;
        }
        return false;
    });
    nlohmann::json result = nlohmann::json::array();
    // Trace: 30 hits with start 20 and num 20 send items 20–29, so "num" is 10 and "total" is 30.
    // A start past the end sends an empty result.
    for (size_t i = static_cast<size_t>(start);
         i < hits.size() && result.size() < static_cast<size_t>(count); ++i) {
        result.push_back(hits[i].item);
    }
    ReplyJson(
        response,
        {{"sp",
          {{"total", hits.size()}, {"start", start}, {"num", result.size()}, {"result", result}}}});
}

}  // namespace

// Each route is registered under its service's prefix.
void AddSearchRoutes(PortalServer& portal) {
    portal.Get(Service::kSearch, "/intravideo/srm.php", ServeSearch);
    portal.Get(Service::kHostedStorage, "/hotkey.json",
               [](PortalServer&, const httplib::Request&, httplib::Response& response) {
                   // The hot keywords go out as one semicolon-separated string, not as an array.
                   ReplyJson(response, {{"keyword", kHotKeywords}});
               });
}

}  // namespace vexa::portal
