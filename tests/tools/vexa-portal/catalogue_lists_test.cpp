// Channel lists, programme lists, music lists and top lists, asked with the addresses the
// client builds.
#include <set>

#include "tests/tools/vexa-portal/portal_fixture.h"

namespace vexa::portal::test {
namespace {

// Checks the portal's list endpoints through the PortalTest fixture: channel lists under
// /list/zt_list, programme lists under category.php, music lists under /music/api/music and
// script-wrapped top lists under GetTopDataList.php. Small helpers build each address from the
// parts a test varies; every other parameter is fixed, and ListAddress defaults to 20 items on
// page 1. Titles reduces a list to a set of one field, so two lists can be compared whatever their
// order. Each test fetches addresses with the fixture's GetJson, GetScriptJson, Get or Status and
// checks shapes, counts, ordering or a 400 refusal.
std::string ListAddress(const std::string& query, int show_num = 20, int page = 1) {
    return "/list/zt_list?" + query + "&show_num=" + std::to_string(show_num) +
           "&show_all=1&page=" + std::to_string(page) + "&format=json&tag=1&rnd=12345";
}

// Equal values collapse into one entry, and an item without the key makes at() throw, which fails
// the test. Programme lists pass "name" instead of the default "title".
std::set<std::string> Titles(const nlohmann::json& items, const char* key = "title") {
    std::set<std::string> titles;
    for (const nlohmann::json& item : items) {
        titles.insert(item.at(key).get<std::string>());
    }
    return titles;
}

TEST_F(PortalTest, EveryChannelListAddressAnswersWithPageItems) {
    // Each pair is a client channel type and the query it sends. Types 0 and 12 send the same
    // query.
    const std::pair<int, std::string> kAddresses[] = {
        {0, "channel=video&cat_1=xwzx&cat_2="},
        {1, "channel=video&cat_1=vqty&cat_2="},
        {2, "channel=video&cat_1=yyyl&cat_2="},
        {12, "channel=video&cat_1=xwzx&cat_2="},
        {19, "channel=video&cat_1=cj3&cat_2="},
        {21, "channel=video&cat_1=nxpd&cat_2="},
        {23, "channel=video&cat_1=vqbb&cat_2="},
        {26, "channel=edu&cat_1=sjdjmxspgkk&cat_2="},
        {27, "channel=video&cat_1=jczs3&cat_2="},
        {6, "channel=v&cat_4=gx1"},
        {7, "channel=v&cat_4=pk"},
        {8, "channel=v&cat_4=yc3"},
    };
    for (const auto& [type, query] : kAddresses) {
        SCOPED_TRACE("channel type " + std::to_string(type));
        // Type 26 adds tag=2 after the tag=1 that ListAddress already wrote. Types 6 to 8 add
        // show_ext=1.
        nlohmann::json answer = GetJson(ListAddress(query) + (type == 26 ? "&tag=2" : "") +
                                        (type >= 6 && type <= 8 ? "&show_ext=1" : ""));
        const nlohmann::json& data = answer["result"]["data"];
        ASSERT_TRUE(data.is_array());
        ASSERT_FALSE(data.empty());
        for (const nlohmann::json& item : data) {
            EXPECT_TRUE(item.at("title").is_string());
            EXPECT_TRUE(item.at("img").is_string());
            // Seconds since 1970 as text.
            EXPECT_GT(std::stoll(item.at("createtime").get<std::string>()), 1000000000);
            // A page address of the shape the client turns into a video id and a detail address.
            std::vector<std::string> parts = AddressComponents(item.at("url").get<std::string>());
            // ASSERT_EQ ends the test if the component count differs, so parts[2] and parts[3] are
            // never read out of range.
            ASSERT_EQ(parts.size(), 5u) << item.at("url");
            EXPECT_EQ(parts[2], "v");
            EXPECT_EQ(parts[3], "b");
        }
    }
}

// Each case gives the unfiltered query, the filtered query and the number of distinct filtered
// titles. For the cat_4 channels the filtered query uses cat_1 instead.
TEST_F(PortalTest, ChannelFiltersNarrowTheUnfilteredList) {
    struct Case {
        std::string all, filtered;
        size_t count;
    };
    const Case kCases[] = {
        {"channel=video&cat_1=xwzx&cat_2=", "channel=video&cat_1=xwzx&cat_2=gnxw", 4},
        {"channel=video&cat_1=vqty&cat_2=", "channel=video&cat_1=vqty&cat_2=lq-CBA", 2},
        {"channel=video&cat_1=yyyl&cat_2=", "channel=video&cat_1=yyyl&cat_2=dybk", 2},
        {"channel=video&cat_1=nxpd&cat_2=", "channel=video&cat_1=nxpd&cat_2=mr", 1},
        {"channel=v&cat_4=gx1", "channel=v&cat_1=gx--dwyfk", 2},
        {"channel=v&cat_4=pk", "channel=v&cat_1=pk--zbtj", 1},
        {"channel=v&cat_4=yc3", "channel=v&cat_1=yc--xyDV", 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.filtered);
        // Asks for 100 items per page, the largest size the refusal test below accepts (101 is
        // refused), so each list is read from a single page.
        std::set<std::string> all = Titles(GetJson(ListAddress(c.all, 100))["result"]["data"]);
        std::set<std::string> filtered =
            Titles(GetJson(ListAddress(c.filtered, 100))["result"]["data"]);
        EXPECT_EQ(filtered.size(), c.count);
        // The filtered list must be strictly smaller, so a filter the portal ignored would fail
        // here even though the subset check below would pass.
        EXPECT_LT(filtered.size(), all.size());
        for (const std::string& title : filtered) {
            EXPECT_TRUE(all.count(title)) << title;
        }
    }
    // The news channel's finance filter (cat_1=cj3) is the finance channel's own list.
    EXPECT_EQ(GetJson(ListAddress("channel=video&cat_1=cj3&cat_2="))["result"]["data"].size(), 4u);
    // An unknown cat_1 gives an empty data array.
    EXPECT_TRUE(
        GetJson(ListAddress("channel=video&cat_1=nosuch&cat_2="))["result"]["data"].empty());
}

TEST_F(PortalTest, ChannelListPagesAreDisjointAndNewestFirst) {
    std::set<std::string> seen;
    // Starting at the largest value makes the first item pass the ordering check.
    long long previous = std::numeric_limits<long long>::max();
    // Twelve news items and thirty of the archive: eight full pages of five, then two.
    constexpr size_t kTotal = 42;
    for (int page = 1; page <= 10; ++page) {
        nlohmann::json answer = GetJson(ListAddress("channel=video&cat_1=xwzx&cat_2=", 5, page));
        EXPECT_EQ(answer["result"]["total"], kTotal);
        const nlohmann::json& data = answer["result"]["data"];
        // Worked case: page 9 has before = 40, so min(5, 42 - 40) = 2 items; page 10 has before =
        // 45 >= 42, so it expects 0. The guard keeps kTotal - before from wrapping around as an
        // unsigned value.
        const size_t before = 5 * static_cast<size_t>(page - 1);
        EXPECT_EQ(data.size(), before >= kTotal ? 0 : std::min<size_t>(5, kTotal - before))
            << "page " << page;
        for (const nlohmann::json& item : data) {
            // insert reports false for a url already seen on an earlier page, so any overlap
            // between pages fails.
            EXPECT_TRUE(seen.insert(item["url"].get<std::string>()).second);
            const long long created = std::stoll(item["createtime"].get<std::string>());
            EXPECT_LE(created, previous);
            previous = created;
        }
    }
}

TEST_F(PortalTest, BadNumbersInListAddressesAreRefused) {
    // The six queries are non-numeric text, zero, one above the 100 limit, a negative page, a page
    // too large for a 32-bit int, and trailing junk after a number.
    for (const char* query :
         {"show_num=abc", "show_num=0", "show_num=101", "page=-1", "page=99999999999", "page=1x"}) {
        SCOPED_TRACE(query);
        httplib::Result result =
            Get(std::string("/list/zt_list?channel=video&cat_1=xwzx&") + query);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400);
        // The error body must name the refused parameter: the text before '=', for example
        // "show_num" for "show_num=abc" or "page" for "page=1x".
        EXPECT_NE(result->body.find(std::string(query).substr(0, std::string(query).find('='))),
                  std::string::npos);
    }
}

// The page size is fixed at 20 and the page at 1. Tests vary only the category, topid and leftid.
std::string ProgrammeAddress(const std::string& category, int topid, const std::string& left_id) {
    return "/site/interface/movie/category.php?category=" + category +
           "&pagesize=20&page=1&liststyle=1&topid=" + std::to_string(topid) + "&leftid=" + left_id +
           "&rnd=7";
}

TEST_F(PortalTest, ProgrammeListsFilterBySortAndLeftId) {
    for (const char* category : {"movie", "teleplay", "arts", "cartoon", "documentary"}) {
        // The "<category>-index" leftid with topid 1 is the unfiltered listing for each category.
        nlohmann::json data =
            GetJson(ProgrammeAddress(category, 1, std::string(category) + "-index"))["data"];
        ASSERT_FALSE(data.empty()) << category;
        for (const nlohmann::json& item : data) {
            EXPECT_TRUE(item.at("name_fl").is_string());
            EXPECT_TRUE(item.at("score").is_number());
            EXPECT_TRUE(item.at("video_count").is_string());
            // The tablet form of the picture is made by replacing this suffix.
            EXPECT_TRUE(item.at("thumb_12090").get<std::string>().ends_with("_12090.jpg"));
        }
    }
    // Each leftid must select exactly this set of movie names. They are compared by the "name"
    // field, not by "title".
    const std::pair<std::string, std::set<std::string>> kFilters[] = {
        {"area-2", {"长江七号"}},
        {"year-earlier", {"霸王别姬"}},
        {"year-2010", {"让子弹飞", "盗梦空间", "老男孩"}},
        {"type-3", {"老男孩", "那些年", "霸王别姬"}},
    };
    for (const auto& [left_id, names] : kFilters) {
        EXPECT_EQ(Titles(GetJson(ProgrammeAddress("movie", 1, left_id))["data"], "name"), names)
            << left_id;
    }
    // With topid 3 the teleplay list must come back with scores that never increase.
    nlohmann::json by_score = GetJson(ProgrammeAddress("teleplay", 3, "teleplay-index"))["data"];
    for (size_t i = 1; i < by_score.size(); ++i) {
        EXPECT_GE(by_score[i - 1]["score"].get<double>(), by_score[i]["score"].get<double>());
    }
    // An unknown category, a non-numeric type filter and topid 4 are each refused.
    EXPECT_EQ(Status(ProgrammeAddress("opera", 1, "opera-index")), 400);
    EXPECT_EQ(Status(ProgrammeAddress("movie", 1, "type-x")), 400);
    EXPECT_EQ(Status(ProgrammeAddress("movie", 4, "movie-index")), 400);
}

TEST_F(PortalTest, MusicListsFilterByPathParts) {
    // Each entry is a path filter and the number of items it should give. The empty path is the
    // unfiltered list of ten. "/ty_F/ve_MV" shows two parts chained, and "/st_rock/ar_eu" must
    // give an empty list, not an error.
    const std::pair<std::string, size_t> kCases[] = {
        {"", 10},       {"/st_pop", 4},     {"/ar_eu", 3},         {"/ag_198", 2},
        {"/ag_200", 3}, {"/ty_F/ve_MV", 2}, {"/st_rock/ar_eu", 0},
    };
    for (const auto& [filters, count] : kCases) {
        SCOPED_TRACE(filters);
        nlohmann::json data = GetJson("/music/api/music" + filters + "?page=1")["result"]["data"];
        // The client reads the list only when the page is a text.
        EXPECT_EQ(data["pageStr"]["page"], "1");
        EXPECT_EQ(data["data"].size(), count);
        for (const nlohmann::json& item : data["data"]) {
            EXPECT_TRUE(item.at("vid").is_string());
            // 19 characters match the layout written in the trailing comment.
            EXPECT_EQ(item.at("pubdate").get<std::string>().size(), 19u);  // yyyy-MM-dd HH:mm:ss
        }
    }
    // The music channel's top list address: sorted by plays, with a trailing slash.
    nlohmann::json top =
        GetJson("/music/api/music/or_play_times/?page=1")["result"]["data"]["data"];
    ASSERT_EQ(top.size(), 10u);
    nlohmann::json unsorted = GetJson("/music/api/music?page=1")["result"]["data"]["data"];
    // Same titles in a different order, so the top list reorders the same ten items rather than
    // choosing other ones.
    EXPECT_NE(top, unsorted);
    EXPECT_EQ(Titles(top), Titles(unsorted));
    // All ten items fit on page 1, so page 2 is empty.
    EXPECT_TRUE(GetJson("/music/api/music?page=2")["result"]["data"]["data"].empty());
    // An unknown path prefix is refused.
    EXPECT_EQ(Status("/music/api/music/xx_1?page=1"), 400);
}

// js_var repeats the category, so the script's variable is named "<category>_1_data".
std::string TopAddress(const std::string& service, const std::string& category, int count) {
    return "/" + service + "/ws/GetTopDataList.php?top_type=day&top_cat=" + category +
           "&top_time=today&top_show_num=" + std::to_string(count) +
           "&top_order=DESC&js_var=" + category + "_1_data&data_type=json";
}

TEST_F(PortalTest, EveryTopListIsAScriptWrappedRanking) {
    const char* kRankingB[] = {"gx", "pk", "yc"};
    const char* kRankingA[] = {"sp_xw_pdpx", "tysp",       "sp_yl_pdpx1", "sphhzpx",  "sp_kj_pdpx",
                               "sp_cj_pdpx", "sp_qc_pdpx", "sp_nx_pdpx",  "yxsp",     "yesp",
                               "plrmzfxw",   "plrmzfty",   "plrmzfyl",    "plrmzfgx", "plrmzfpk",
                               "plrmzf",     "plrmzfyl1",  "plrmzfyc",    "plrmzfjy", "plrmzfkj",
                               "plrmzfcj",   "plrmzfqc",   "plrmzfnx",    "plrmzfyx", "plrmzfye"};
    // The lambda captures this to reach the fixture's Get. An ASSERT inside it returns only from
    // the lambda, so the loop goes on to the next category.
    auto check = [this](const std::string& service, const std::string& category) {
        SCOPED_TRACE(service + " " + category);
        httplib::Result raw = Get(TopAddress(service, category, 3));
        ASSERT_TRUE(raw);
        EXPECT_TRUE(raw->body.starts_with("var " + category + "_1_data = {"));
        // The same address is fetched a second time: the raw body checks the script prefix, and
        // GetScriptJson reads the object inside it.
        nlohmann::json data = GetScriptJson(TopAddress(service, category, 3))["data"];
        ASSERT_FALSE(data.empty());
        EXPECT_LE(data.size(), 3u);
        for (size_t i = 0; i < data.size(); ++i) {
            EXPECT_TRUE(data[i].at("title").is_string());
            EXPECT_EQ(AddressComponents(data[i].at("url").get<std::string>()).size(), 5u);
            if (i > 0) {
                // top_num is text, so it is compared as an integer to require a descending
                // ranking.
                EXPECT_GE(std::stoi(data[i - 1]["top_num"].get<std::string>()),
                          std::stoi(data[i]["top_num"].get<std::string>()));
            }
        }
    };
    for (const char* category : kRankingB) {
        check("ranking-b", category);
    }
    for (const char* category : kRankingA) {
        check("ranking-a", category);
    }
    // Asking for 50 gives exactly 50, so the count is honoured beyond the 3 used above.
    EXPECT_EQ(GetScriptJson(TopAddress("ranking-a", "sphhzpx", 50))["data"].size(), 50u);
    // The B lists live only on ranking service B.
    nlohmann::json misplaced = GetScriptJson(TopAddress("ranking-a", "gx", 3));
    EXPECT_TRUE(misplaced["data"].empty());
    // A category from the other service gives an empty ranking with status code 1 in the body.
    EXPECT_EQ(misplaced["result"]["status"]["code"], 1);
    // A js_var that is not a plain name, here decoding to x=alert(1), is refused, because js_var
    // is written into the script's var statement.
    EXPECT_EQ(Status("/ranking-a/ws/GetTopDataList.php?top_cat=tysp&js_var=x%3Dalert(1)"), 400);
}

}  // namespace
}  // namespace vexa::portal::test
