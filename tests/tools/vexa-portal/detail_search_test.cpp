// Detail services, related programmes, the home channel's recommendations and the search.
#include "tests/tools/vexa-portal/portal_fixture.h"
#include "tools/vexa-portal/gb18030.h"

namespace vexa::portal::test {
namespace {

std::string Gb18030ToUtf8(const std::string& bytes) {
    // ConvertEncoding returns nothing when the bytes are not valid GB18030. The test records the
    // failure and returns an empty string, so the searches that follow fail instead of crashing.
    std::optional<std::string> utf8 = ConvertEncoding(bytes, "GB18030", "UTF-8");
    EXPECT_TRUE(utf8) << "not GB18030";
    return utf8.value_or("");
}

TEST_F(PortalTest, PageAddressDetailsGiveVideoIdAndCommentThread) {
    // A clip's page address, inserted unchanged as the client fills the template.
    const std::string clip_page = server_->RootUrl("/v/b/10025-1.html");
    nlohmann::json clip = GetJson("/site/api/getVideoInfo.php?url=" + clip_page);
    EXPECT_EQ(clip["result"], 1);
    EXPECT_EQ(clip["vid"], 10025);
    EXPECT_TRUE(clip["time_length"].is_number());  // milliseconds
    EXPECT_EQ(clip["playlink"], clip_page);
    // The image address must end in _1.jpg; only the 19-character length of pubdate is checked,
    // not its format.
    EXPECT_TRUE(clip["imagelink"].get<std::string>().ends_with("_1.jpg"));
    EXPECT_EQ(clip["pubdate"].get<std::string>().size(), 19u);
    // The channel and newsid from the detail answer lead to a comment thread, and the total of
    // that thread must equal the detail's comment count.
    nlohmann::json count =
        GetJson("/comment/page/info?oe=utf-8&format=json&jsvar=pagedata&channel=" +
                clip["channel"].get<std::string>() +
                "&newsid=" + clip["newsid"].get<std::string>() + "&group=0&page=1&list=all");
    EXPECT_EQ(count["result"]["count"]["total"], clip["comment"]);
    EXPECT_GT(clip["comment"].get<int>(), 0);

    // An episode page address gives the id written after the underscore as its vid.
    nlohmann::json episode =
        GetJson("/site/api/getVideoInfo.php?url=" + server_->RootUrl("/m/qianfu_30032.html"));
    EXPECT_EQ(episode["result"], 1);
    EXPECT_EQ(episode["vid"], 30032);

    // A clip id that is not known, an address on another host and an episode id that is not known
    // all give result 0, not an HTTP error.
    for (const std::string& unknown :
         {server_->RootUrl("/v/b/99999-1.html"), std::string("http://elsewhere/x"),
          server_->RootUrl("/m/qianfu_30001.html")}) {
        EXPECT_EQ(GetJson("/site/api/getVideoInfo.php?url=" + unknown)["result"], 0) << unknown;
    }
}

TEST_F(PortalTest, ProgrammeDetailListsEpisodesAndRelated) {
    nlohmann::json by_name =
        GetJson("/site/interface/movie/openapi/getProgramVideo.php?name_fl=zhenhuanzhuan");
    const nlohmann::json& info = by_name["data"]["info"];
    EXPECT_EQ(info["name"], "甄嬛传");
    // total_video is a string, yet it must match the 24 entries in the video list.
    EXPECT_EQ(info["total_video"], "24");
    EXPECT_EQ(info["pyear"], "2011");
    EXPECT_EQ(info["type"], "1,18");  // genre numbers, which the client names
    EXPECT_TRUE(info["score"].is_number());
    const nlohmann::json& videos = by_name["data"]["video"];
    ASSERT_EQ(videos.size(), 24u);
    for (const nlohmann::json& video : videos) {
        EXPECT_GT(video["sd_vid"].get<int>(), 0);
        // Both id fields of each episode carry the same value.
        EXPECT_EQ(video["ipad_vid"], video["sd_vid"]);
    }
    const int first_id = by_name["data"]["video"][0]["sd_vid"];

    // The same programme by id, as a bare recommended id asks for it.
    nlohmann::json recommended = GetJson("/site/517/2011/1215/1.json");
    // The loop keeps the last series item whose url is a bare id rather than an address; 0 means
    // none was found.
    int programme_id = 0;
    for (const nlohmann::json& item : recommended["result"]["data"]) {
        if (item["type"] == "电视剧" && !item["url"].get<std::string>().starts_with("http")) {
            programme_id = std::stoi(item["url"].get<std::string>());
        }
    }
    ASSERT_NE(programme_id, 0);
    nlohmann::json by_id = GetJson("/site/interface/movie/openapi/getProgramVideo.php?program_id=" +
                                   std::to_string(programme_id));
    // The recommended id leads to a different series from the one looked up by name.
    EXPECT_EQ(by_id["data"]["info"]["name"], "潜伏");

    nlohmann::json single =
        GetJson("/site/interface/movie/openapi/getVideo.php?sid=" + std::to_string(first_id));
    // A single episode is looked up by the sd_vid that the programme list gave for it.
    EXPECT_EQ(single["data"]["sd_vid"], first_id);
    EXPECT_EQ(single["data"]["name"], "甄嬛传 第1集");

    nlohmann::json related =
        GetJson("/site/interface/movie/openapi/getVideoYouLike.php?name_fl=zhenhuanzhuan");
    const nlohmann::json& value = related["data"]["value"];
    EXPECT_EQ(value.size(), 4u);  // the other series
    for (const nlohmann::json& item : value) {
        // The related list leaves out the programme asked about, and each name_fl it gives must
        // lead back to a programme of the same name.
        EXPECT_NE(item["name_fl"], "zhenhuanzhuan");
        EXPECT_EQ(GetJson("/site/interface/movie/openapi/getProgramVideo.php?name_fl=" +
                          item["name_fl"].get<std::string>())["data"]["info"]["name"],
                  item["name"]);
    }

    // An unknown name or sid gives 404, while a sid that is not a number gives 400.
    GetJson("/site/interface/movie/openapi/getProgramVideo.php?name_fl=nosuch", 404);
    GetJson("/site/interface/movie/openapi/getVideo.php?sid=1", 404);
    EXPECT_EQ(Status("/site/interface/movie/openapi/getVideo.php?sid=abc"), 400);
}

TEST_F(PortalTest, RecommendationsCoverEveryAddressShape) {
    // Each recommendation is put into a category by the shape of its url, and the set of
    // categories is compared at the end.
    std::set<std::string> shapes;
    const nlohmann::json images = GetJson("/site/517/2011/1215/1.json");
    for (const nlohmann::json& item : images["result"]["data"]) {
        const std::string url = item.at("url");
        EXPECT_TRUE(item.at("title").is_string());
        EXPECT_TRUE(item.at("img").is_string());
        std::vector<std::string> parts = AddressComponents(url);
        // A url that does not start with "http" is a bare programme id, so it is grouped by its
        // type instead.
        if (!url.starts_with("http")) {
            shapes.insert("id:" + item.at("type").get<std::string>());
        } else if (url.find(".m3u8") != std::string::npos) {
            shapes.insert("live");
            EXPECT_EQ(Get(PathOf(url))->status, 200);
        } else if (parts.size() == 5 && parts[2] == "v" && parts[3] == "b") {
            shapes.insert("clip");
        } else if (parts.size() == 4 && parts[2] == "m") {
            shapes.insert("episode");
            // The episode id after "_" is what the single-episode address takes.
            const std::string sid = parts[3].substr(parts[3].find('_') + 1);
            EXPECT_GT(
                GetJson("/site/interface/movie/openapi/getVideo.php?sid=" + sid)["data"]["sd_vid"]
                    .get<int>(),
                0);
        }
    }
    // All six categories must appear, so the recommendation list covers every address shape the
    // client handles.
    EXPECT_EQ(shapes, (std::set<std::string>{"clip", "episode", "live", "id:电影", "id:电视剧",
                                             "id:综艺"}));

    nlohmann::json groups =
        GetJson("/recommend/video/videointerface/list.php?dpc=1&not_info=1")["data"];
    // There must be exactly two groups. Each item's vid is a string, and it must equal the vid
    // that the detail service gives for the item's url.
    ASSERT_EQ(groups.size(), 2u);
    for (const nlohmann::json& group : groups) {
        ASSERT_FALSE(group["data"].empty());
        for (const nlohmann::json& item : group["data"]) {
            EXPECT_TRUE(item.at("vid").is_string());
            EXPECT_TRUE(item.at("pic").is_string());
            EXPECT_EQ(GetJson("/site/api/getVideoInfo.php?url=" +
                              item.at("url").get<std::string>())["vid"],
                      std::stoi(item.at("vid").get<std::string>()));
        }
    }
}

TEST_F(PortalTest, ManualListIsGb18030XmlFromTheDocumentMarker) {
    httplib::Result result = Get("/site/517/2012/0312/3.xml");
    ASSERT_TRUE(result);
    // The body is converted first so that the UTF-8 text below can be searched.
    const std::string utf8 = Gb18030ToUtf8(result->body);
    // Chinese titles really are in GB18030, not passed through as UTF-8.
    EXPECT_EQ(result->body.find("直播"), std::string::npos);
    EXPECT_NE(utf8.find("<title>直播：新闻频道</title>"), std::string::npos);
    // Only the text from the <DOCUMENT> marker onward is checked; anything before it is ignored.
    const size_t marker = utf8.find("<DOCUMENT>");
    ASSERT_NE(marker, std::string::npos);
    const std::string document = utf8.substr(marker);
    size_t items = 0;
    // Each item runs from its <item> to the next </item>, and each must carry an http url and an
    // image, both in CDATA.
    for (size_t at = document.find("<item>"); at != std::string::npos;
         at = document.find("<item>", at + 1)) {
        ++items;
        const size_t end = document.find("</item>", at);
        const std::string item = document.substr(at, end - at);
        EXPECT_NE(item.find("<url><![CDATA[http"), std::string::npos) << item;
        EXPECT_NE(item.find("<img><![CDATA["), std::string::npos) << item;
    }
    EXPECT_EQ(items, 3u);
    // The document must end with its closing tag followed by one newline.
    EXPECT_TRUE(document.ends_with("</DOCUMENT>\n"));
}

class SearchTest : public PortalTest {
protected:
    // qjson goes into the address as given, so callers must percent-encode it; the answer's sp
    // object holds total and result.
    nlohmann::json Search(const std::string& qjson, int start = 0, int num = 20) {
        return GetJson("/search/intravideo/srm.php?qjson=" + qjson + "&num=" + std::to_string(num) +
                       "&start=" + std::to_string(start))["sp"];
    }
};

TEST_F(SearchTest, KeywordFilterSortAndPaging) {
    nlohmann::json nba = Search("NBA");
    ASSERT_EQ(nba["total"], 2);
    for (const nlohmann::json& item : nba["result"]) {
        EXPECT_GT(item.at("vid").get<int>(), 0);
        EXPECT_NE(item.at("videoname").get<std::string>().find("NBA"), std::string::npos);
        // Search result urls have the same five components as clip page addresses.
        EXPECT_EQ(AddressComponents(item.at("url").get<std::string>()).size(), 5u);
        for (const char* key : {"videoinfo", "thumburl", "videolength", "videonum", "actor"}) {
            EXPECT_TRUE(item.at(key).is_string()) << key;
        }
    }
    // The kind filter (2 films, 1 series) on the director of one film.
    const std::string director = httplib::detail::encode_query_param("姜文");
    // The director matches one film: the type 2 filter keeps it, and the type 1 filter leaves
    // nothing.
    EXPECT_EQ(Search(director)["total"], 1);
    EXPECT_EQ(Search(director + "%20x_where:type==2")["total"], 1);
    EXPECT_EQ(Search(director + "%20x_where:type==1")["total"], 0);
    // The address of the worked example: filter 2, sort 1, page index 3.
    nlohmann::json example = Search(director + "%20x_where:type==2%20x_sort:playtimes", 60);
    EXPECT_EQ(example["total"], 1);
    EXPECT_TRUE(example["result"].empty());

    nlohmann::json sorted = Search("%E9%A2%91%E9%81%93%20x_sort:videolength", 0, 100);  // 频道
    ASSERT_GT(sorted["result"].size(), 10u);
    // videolength is a string, so it is compared as a number, and the order must be longest first.
    for (size_t i = 1; i < sorted["result"].size(); ++i) {
        EXPECT_GE(std::stoi(sorted["result"][i - 1]["videolength"].get<std::string>()),
                  std::stoi(sorted["result"][i]["videolength"].get<std::string>()));
    }
    // Pages of five taken at starts 0 and 5 must equal items 0-4 and 5-9 of the full sorted list,
    // so the order is the same on every request.
    nlohmann::json first = Search("%E9%A2%91%E9%81%93%20x_sort:videolength", 0, 5);
    nlohmann::json second = Search("%E9%A2%91%E9%81%93%20x_sort:videolength", 5, 5);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(first["result"][i], sorted["result"][i]);
        EXPECT_EQ(second["result"][i], sorted["result"][i + 5]);
    }
    // An unknown sort key and a num of 1000 are each refused with 400, and an empty query gives an
    // empty result.
    EXPECT_EQ(Status("/search/intravideo/srm.php?qjson=NBA%20x_sort:loudness&num=20&start=0"), 400);
    EXPECT_EQ(Status("/search/intravideo/srm.php?qjson=NBA&num=1000&start=0"), 400);
    EXPECT_TRUE(Search("")["result"].empty());
}

TEST_F(PortalTest, HotKeywordsAreOneSemicolonSeparatedText) {
    nlohmann::json answer = GetJson("/hosted-storage/hotkey.json");
    const std::string keywords = answer.at("keyword");
    EXPECT_NE(keywords.find(';'), std::string::npos);
    // Each keyword finds something.
    size_t start = 0;
    while (start < keywords.size()) {
        // find returns npos after the last keyword, and min turns that into the text's length. For
        // "a;b", the loop takes "a" with end 1, then "b" with end 3, and stops at start 4.
        size_t end = std::min(keywords.find(';', start), keywords.size());
        const std::string keyword = keywords.substr(start, end - start);
        EXPECT_GT(
            GetJson("/search/intravideo/srm.php?qjson=" +
                    httplib::detail::encode_query_param(keyword) + "&num=20&start=0")["sp"]["total"]
                .get<int>(),
            0)
            << keyword;
        // The + 1 steps past the ';', so a trailing ';' ends the loop without an empty keyword.
        start = end + 1;
    }
}

}  // namespace
}  // namespace vexa::portal::test
