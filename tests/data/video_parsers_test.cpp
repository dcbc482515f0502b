// The JSON readers of the list answers: where they find the items, what each item gives, and
// the empty result for every kind of bad answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "data/answer_parsing.h"
#include "data/epg_channel.h"
#include "data/json_fields.h"
#include "data/live_video.h"
#include "data/parser.h"
#include "data/play_item.h"
#include "data/video.h"
#include "data/video_detail.h"
#include "tests/data/test_urls.h"

namespace vexa {
namespace {

using test::TestUrls;

// One row of the reader table: the name printed when a check fails, a call that runs one reader
// and returns only how many items it gave, and an answer from which that reader must give exactly
// one item. Returning a count lets readers of Video, LiveVideo, EpgChannel and comment items share
// one table, so each check below runs over all of them.
struct ListReader {
    const char* name;
    std::function<size_t(std::string_view)> count;
    std::string goodAnswer;  // holds exactly one item
};

// Builds thirteen rows; the tests pick rows by name, never by position. Each good answer shows
// where its reader looks for the list, for example "result" then "data" for publish, "sp" then
// "result" for search, and "result", "data", "data" beside a "pageStr" dictionary for music. The
// top answer alone is wrapped in a variable assignment. The first nine rows pass the address
// templates from TestUrls; the last four take the answer alone.
std::vector<ListReader> AllListReaders() {
    const auto& urls = TestUrls();
    return {
        {"publish",
         [&](auto a) { return Video::parseVideoListFromPublishSystem(a, 0, urls).size(); },
         R"({"result":{"data":[{"title":"t"}]}})"},
        {"program", [&](auto a) { return Video::parseProgramVideoList(a, 1, 3, urls).size(); },
         R"({"data":[{"name":"n"}]})"},
        {"recommendImage", [&](auto a) { return Video::parseRecommendVideoImage(a, urls).size(); },
         R"({"result":{"data":[{"url":"1"}]}})"},
        {"recommendList", [&](auto a) { return Video::parseRecommendVideoList(a, urls).size(); },
         R"({"data":[{"data":[{"title":"t"}]}]})"},
        {"relative", [&](auto a) { return Video::parseRelativeVideoList(a, 3, urls).size(); },
         R"({"data":{"value":[{"name":"n"}]}})"},
        {"search", [&](auto a) { return Video::parseSearchVideoList(a, urls).size(); },
         R"({"sp":{"result":[{"vid":1}]}})"},
        {"top", [&](auto a) { return Video::parseTopVideoList(a, 0, urls).size(); },
         R"(var x = {"data":[{"title":"t"}]};)"},
        {"music", [&](auto a) { return Video::parseMusicVideoList(a, urls).size(); },
         R"({"result":{"data":{"pageStr":{"page":"1"},"data":[{"title":"t"}]}}})"},
        {"upload", [&](auto a) { return Video::parseVideoUploadList(a, 28, urls).size(); },
         R"({"result":[{"title":"t"}]})"},
        {"live", [](auto a) { return LiveVideo::parseLiveVideoList(a).size(); },
         R"({"result":{"data":[{"name":"n"}]}})"},
        {"sports", [](auto a) { return LiveVideo::parseLiveSportsVideoList(a).size(); },
         R"({"result":{"data":[{"Title":"t"}]}})"},
        {"epg", [](auto a) { return EpgChannel::parseEpgChannelList(a).size(); },
         R"({"data":[{"channel":"c"}]})"},
        {"comments", [](auto a) { return VideoDetail::parseCommentInfo(a).size(); },
         R"({"result":{"cmntlist":[{"nick":"n"}]}})"},
    };
}

// Every reader must give one item for its good answer and zero for each bad answer, with a single
// expected exception.
TEST(ListReaders, ReadTheirFixtureAndGiveEmptyListsForBadAnswers) {
    // Each bad answer breaks a different step: the text is not JSON at all, the root is not a
    // dictionary, a level the readers descend through is a text or a list instead of a dictionary,
    // or the items are numbers, texts, null or lists. One answer fills "result", "data" and "sp"
    // at once so it meets every reader at its first level.
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"empty answer", ""},
        {"not JSON", "<html>404 Not Found</html>"},
        {"truncated JSON", R"({"result":{"data":[{"title":)"},
        {"root is a list", R"([{"data":[{"name":"n"}]}])"},
        {"root is a number", "42"},
        {"levels are texts", R"({"result":"data","data":"value","sp":"result"})"},
        {"levels are lists", R"({"result":[[]],"data":[],"sp":[]})"},
        {"items are not dictionaries", R"({"result":{"data":[1,"a",null,[]]},"data":[2,"b"]})"},
    };
    for (const auto& reader : AllListReaders()) {
        EXPECT_EQ(reader.count(reader.goodAnswer), 1u) << reader.name;
        for (const auto& [what, answer] : bad) {
            // The top list is read from its first "{", whatever wraps it.
            const bool unwrapped = std::string_view(reader.name) == "top" &&
                                   std::string_view(what) == "root is a list";
            // Only the top reader with the root list expects one item: from the first "{" the text
            // holds a "data" list with one dictionary, the same shape as its good answer.
            EXPECT_EQ(reader.count(answer), unwrapped ? 1u : 0u) << reader.name << ": " << what;
        }
    }
}

// An ill-formed UTF-8 sequence (a text cut inside a character, a byte of another encoding)
// costs its characters, each maximal ill-formed part becoming one U+FFFD, and not the list.
TEST(ListReaders, AnIllFormedSequenceCostsItsCharactersNotTheList) {
    // One ill-formed input: the raw bytes put into a title, and the text that title must come out
    // as.
    struct Case {
        const char* what;
        std::string bytes;
        std::string shown;
    };
    // U+FFFD encoded in UTF-8, the mark each ill-formed part becomes.
    const std::string replacement = "\xEF\xBF\xBD";
    // The count of marks follows the maximal-part rule: a lead byte cut short by "(" or "a" is one
    // part; a lead byte that can never start a sequence, as in the overlong pair, leaves each byte
    // a part of its own, so two bytes give two marks; in the surrogate and above-U+10FFFF cases
    // the second byte is not allowed after that lead, so every byte is its own part, three and
    // four marks. A stray continuation byte is one mark and the well-formed character after it
    // stays.
    const Case cases[] = {
        {"cut two-byte character", "\xC3(", replacement + "("},
        {"cut three-byte character",
         "\xE4\xB8"
         "a",
         replacement + "a"},
        {"overlong form", "\xC0\xAF", replacement + replacement},
        {"surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
        {"above U+10FFFF", "\xF4\x90\x80\x80",
         replacement + replacement + replacement + replacement},
        {"byte of another encoding", "\xFF", replacement},
        {"stray continuation byte", "\x80\xE4\xB8\xAD", replacement + "\xE4\xB8\xAD"},
        {"well-formed", "\xE4\xB8\xAD\xF0\x9F\x98\x80", "\xE4\xB8\xAD\xF0\x9F\x98\x80"},
    };
    const auto& urls = TestUrls();
    for (const Case& c : cases) {
        // The bytes sit between "[" and "]" so the expected title shows exactly where the marks
        // land, and the second item checks the damage stays inside the first item's title.
        const std::vector<Video> videos = Video::parseVideoListFromPublishSystem(
            R"({"result":{"data":[{"title":"[)" + c.bytes + R"(]"},{"title":"next"}]}})", 0, urls);
        // Asserted rather than expected, so the two lookups below never index past the end.
        ASSERT_EQ(videos.size(), 2u) << c.what;
        EXPECT_EQ(videos[0].title, "[" + c.shown + "]") << c.what;
        EXPECT_EQ(videos[1].title, "next") << c.what;
        // Every reader keeps its list, wherever in the answer the sequence is.
        for (const auto& reader : AllListReaders()) {
            std::string answer = reader.goodAnswer;
            // Puts a "note" field before the answer's last "}", in a text the reader does not use.
            // For publish, {"result":{"data":[{"title":"t"}]}} becomes
            // {"result":{"data":[{"title":"t"}]},"note":"..."}; in the top answer the last "}"
            // comes before the trailing ";", so the field still lands inside the wrapped object.
            answer.insert(answer.rfind('}'), R"(,"note":")" + c.bytes + "\"");
            EXPECT_EQ(reader.count(answer), 1u) << reader.name << ": " << c.what;
        }
    }
}

TEST(ListReaders, DeeplyNestedAnswerIsRejectedWithoutExhaustingTheStack) {
    // One hundred thousand nested lists, all closed again, so the text is well-formed JSON apart
    // from its depth.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The same depth below a "data" key, so it is met only after a dictionary root has been
    // accepted.
    const std::string deepObject = "{\"data\":" + deep + "}";
    // The readers share one JSON reader; the top list also looks for its own braces.
    for (const auto& reader : AllListReaders()) {
        // Both the bare nesting and the nesting inside an object must give zero items and return
        // at all; a stack overflow would end the whole test run rather than fail one check.
        if (std::string_view(reader.name) == "publish" || std::string_view(reader.name) == "top") {
            EXPECT_EQ(reader.count(deep), 0u) << reader.name;
            EXPECT_EQ(reader.count(deepObject), 0u) << reader.name;
        }
    }
}

// A plain JSON answer (the upgrade check's) is handed on as a document and printed: one too
// deep to print or copy without recursion is no answer at all, one at the limit still reads.
TEST(AnswerReader, JsonAnswersNestedPastTheLimitAreRefused) {
    // Address templates from a default configuration, as parseAnswer takes them.
    const vexa::AddressTemplates urls{vexa::DataConfig{}};
    // nested(depth) wraps a JSON text in depth lists; the bracket and brace inside that text are
    // characters, not nesting. For depth 2 it gives [["[{"]], whose depth is 2, not 4, so the run
    // at exactly kMaxNesting shows that only real nesting counts.
    const auto nested = [](int depth) {
        return std::string(static_cast<size_t>(depth), '[') + "\"[{\"" +
               std::string(static_cast<size_t>(depth), ']');
    };
    // Exactly at the limit, one past it, and far past it, covering both the bound and a depth that
    // would exhaust the stack.
    for (const int depth :
         {vexa::json_fields::kMaxNesting, vexa::json_fields::kMaxNesting + 1, 100000}) {
        SCOPED_TRACE(depth);
        const vexa::RequestResult result =
            vexa::parseAnswer(nested(depth), vexa::data_type::kJson, 0, urls);
        const auto* document = std::get_if<nlohmann::json>(&result);
        // A JSON document is held for depths up to kMaxNesting and some other alternative beyond.
        EXPECT_EQ(document != nullptr, depth <= vexa::json_fields::kMaxNesting);
        if (document != nullptr) {
            // The dump must equal the input byte for byte; nested() writes no blanks, so the
            // compact dump reproduces it when nothing is lost.
            EXPECT_EQ(document->dump(), nested(depth));
        }
    }
}

// A service that answers a page of 20 with a hundred thousand rows: the list keeps its first
// rows up to the bound, in order; a play list's segments are kept whole.
TEST(AnswerReader, ListsOfRowsAreCutAtTheBoundAndPlayListsAreNot) {
    const vexa::AddressTemplates urls{vexa::DataConfig{}};
    // uploads(rows) builds an upload answer whose rows are titled "clip 0", "clip 1" and so on,
    // each with an address and scid.
    const auto uploads = [](size_t rows) {
        std::string answer = R"({"result":[)";
        for (size_t i = 0; i < rows; ++i) {
            answer += (i ? "," : "") + std::string(R"({"title":"clip )") + std::to_string(i) +
                      R"(","url":"http://c/1","scid":"s"})";
        }
        return answer + "]}";
    };
    // A normal page of 20, exactly kMaxListRows, and far beyond it.
    for (const size_t rows : {size_t{20}, vexa::kMaxListRows, size_t{100000}}) {
        const vexa::RequestResult result =
            vexa::parseAnswer(uploads(rows), vexa::data_type::kUploadList, 28, urls);
        const auto* videos = std::get_if<std::vector<Video>>(&result);
        ASSERT_NE(videos, nullptr);
        // For 20 rows all 20 stay; for 100000 only kMaxListRows stay.
        EXPECT_EQ(videos->size(), std::min(rows, vexa::kMaxListRows)) << rows;
        // The last kept title is "clip " followed by size - 1, so the kept rows are the first ones
        // in document order, not a later stretch.
        EXPECT_EQ(videos->back().title, "clip " + std::to_string(videos->size() - 1));
    }
    // An XML play list with 50 segments more than the row bound, so any cut would show in the
    // count.
    std::string playList = "<video><result>suee</result>";
    const size_t segments = vexa::kMaxListRows + 50;
    for (size_t i = 1; i <= segments; ++i) {
        playList += "<durl><order>" + std::to_string(i) +
                    "</order><length>1000</length><url><![CDATA[http://m/" + std::to_string(i) +
                    ".ts]]></url></durl>";
    }
    const vexa::RequestResult items =
        vexa::parseAnswer(playList + "</video>", vexa::data_type::kPlayList, 0, urls);
    ASSERT_TRUE(std::holds_alternative<std::vector<vexa::PlayItem>>(items));
    // Every segment stays though the count exceeds kMaxListRows.
    EXPECT_EQ(std::get<std::vector<vexa::PlayItem>>(items).size(), segments);
}

// The publish reader builds the info address from the item's "url" through the templates and keeps
// that URL for sharing; the time point's count since the epoch equals the "createtime" number, and
// an empty "createtime" leaves pubTime unset rather than zero. With the 0 passed here the channel
// type comes out as 12.
TEST(VideoReaders, PublishSystemItem) {
    const auto videos = Video::parseVideoListFromPublishSystem(
        R"({"result":{"data":[{"title":"T","url":"http://v/1.html","img":"http://i/1.jpg",
            "createtime":"1330000000"},{"title":"U","createtime":""}]}})",
        0, TestUrls());
    ASSERT_EQ(videos.size(), 2u);
    EXPECT_EQ(videos[0].title, "T");
    EXPECT_EQ(videos[0].videoInfoUrl, "http://site/api/getVideoInfo.php?url=http://v/1.html");
    EXPECT_EQ(videos[0].shareUrl, "http://v/1.html");
    EXPECT_EQ(videos[0].thumbnailUrl, "http://i/1.jpg");
    ASSERT_TRUE(videos[0].pubTime);
    EXPECT_EQ(videos[0].pubTime->time_since_epoch().count(), 1330000000);
    EXPECT_EQ(videos[0].channelType, 12);
    EXPECT_FALSE(videos[1].pubTime);
}

// Program items: markup is dropped and entities decoded ("A&amp;B<br>" becomes "A&B",
// "<b>Drama</b>" becomes "Drama"), the info address comes from "name_fl", and the channel type is
// the third argument. The score is kept as ten times its value whether sent as a number or a text:
// 8.5 gives 85, "9.9" gives 99, 7.3 gives 73.
TEST(VideoReaders, ProgramItemWithScoreAndMarkup) {
    const auto videos = Video::parseProgramVideoList(
        R"({"data":[{"name":"N","name_fl":"abc","thumb_12090":"http://i/a_12090.jpg",
            "artist":"A&amp;B<br>","video_count":"12","type":"<b>Drama</b>",
            "video_length":"5400","score":8.5},{"score":"9.9"},{"score":7.3}]})",
        1, 3, TestUrls());
    ASSERT_EQ(videos.size(), 3u);
    EXPECT_EQ(videos[0].title, "N");
    EXPECT_EQ(videos[0].videoInfoUrl,
              "http://site/interface/movie/openapi/getProgramVideo.php?name_fl=abc");
    EXPECT_EQ(videos[0].thumbnailUrl, "http://i/a_12090.jpg");
    EXPECT_EQ(videos[0].channelType, 3);
    EXPECT_EQ(videos[0].artist, "A&B");
    EXPECT_EQ(videos[0].videoCount, "12");
    EXPECT_EQ(videos[0].type, "Drama");
    EXPECT_EQ(videos[0].duration, "5400");
    EXPECT_EQ(videos[0].score, 85);
    EXPECT_EQ(videos[1].score, 99);
    EXPECT_EQ(videos[2].score, 73);
}

// On a tablet, data type 1 turns "_12090" in the thumbnail address into "_120160"; data type 2
// keeps the address as sent.
TEST(VideoReaders, TabletAsksForTheLargerProgrammeThumbnailOnlyForDataType1) {
    DataConfig config = test::DistinctHostsConfig();
    config.tabletDevice = true;
    const AddressTemplates tablet(config);
    const std::string answer = R"({"data":[{"thumb_12090":"http://i/a_12090.jpg"}]})";
    EXPECT_EQ(Video::parseProgramVideoList(answer, 1, 3, tablet)[0].thumbnailUrl,
              "http://i/a_120160.jpg");
    EXPECT_EQ(Video::parseProgramVideoList(answer, 2, 5, tablet)[0].thumbnailUrl,
              "http://i/a_12090.jpg");
}

// The item kind follows the shape of "url": a bare number is a program id and "type" picks the
// channel type; a "/v/b/" page with digits before a dash gives a video id; an "/m/" page with a
// name and a number gives a hand-made program; a live host, an ".m3u8" ending in any letter case,
// or a live_proxy_dll query gives a play address; an unknown page only shares.
TEST(VideoReaders, RecommendedImageItemsByAddressShape) {
    const auto videos = Video::parseRecommendVideoImage(
        R"({"result":{"data":[
            {"title":"prog","img":"i","url":"4711","type":"综艺"},
            {"url":"4712","type":"电影"},
            {"url":"4713","type":"电视剧"},
            {"url":"http://www.portal/v/b/12345-67.html"},
            {"url":"http://www.portal/m/abc_99.html"},
            {"url":"http://www.portal/p/news/s/v/0101/x.html"},
            {"url":"http://LIVE.portal/ch1/index.M3U8"},
            {"url":"http://live.portal/x?live_proxy_dll=1"},
            {"url":"http://www.portal/v/b/-67.html"},
            {"url":"http://www.portal/other/page.html"},
            "not a dictionary"]}})",
        TestUrls());
    // Eleven entries give ten items: only the plain text entry is dropped.
    ASSERT_EQ(videos.size(), 10u);
    EXPECT_EQ(videos[0].title, "prog");
    EXPECT_EQ(videos[0].thumbnailUrl, "i");
    EXPECT_EQ(videos[0].videoInfoUrl,
              "http://site/interface/movie/openapi/getProgramVideo.php?program_id=4711");
    // The type text chooses the channel type: 5, 3 and 4 for the first three entries.
    EXPECT_EQ(videos[0].channelType, 5);
    EXPECT_EQ(videos[1].channelType, 3);
    EXPECT_EQ(videos[2].channelType, 4);

    const Video& vb = videos[3];
    // The digits between "/v/b/" and the dash: 12345 from 12345-67.html.
    EXPECT_EQ(vb.videoId, 12345);
    EXPECT_EQ(vb.videoInfoUrl,
              "http://site/api/getVideoInfo.php?url=http://www.portal/v/b/12345-67.html");
    EXPECT_EQ(vb.shareUrl, "http://www.portal/v/b/12345-67.html");
    EXPECT_EQ(vb.channelType, 24);

    // From abc_99.html the part before "_" becomes name_fl=abc and the number after it sid=99.
    const Video& m = videos[4];
    EXPECT_EQ(m.videoInfoUrl,
              "http://site/interface/movie/openapi/getProgramVideo.php?name_fl=abc");
    EXPECT_EQ(m.playUrl, "http://site/interface/movie/openapi/getVideo.php?sid=99");
    EXPECT_TRUE(m.isManualProgram());
    EXPECT_TRUE(m.isProgram());

    EXPECT_EQ(videos[5].videoInfoUrl,
              "http://site/api/getVideoInfo.php?url=http://www.portal/p/news/s/v/0101/x.html");

    // Entries 6 and 7, the upper-case ".M3U8" on a "LIVE" host and the live_proxy_dll query, both
    // play but neither share nor carry an info address.
    for (const int live : {6, 7}) {
        EXPECT_FALSE(videos[live].playUrl.empty()) << live;
        EXPECT_TRUE(videos[live].shareUrl.empty()) << live;
        EXPECT_TRUE(videos[live].videoInfoUrl.empty()) << live;
    }
    // A dash at the very start is not a video number; an unknown shape only shares.
    for (const int plain : {8, 9}) {
        // In "/v/b/-67.html" no digits precede the dash, so the id stays 0 and no info address is
        // made; like the unknown page it still shares and takes channel type 24.
        EXPECT_EQ(videos[plain].videoId, 0) << plain;
        EXPECT_TRUE(videos[plain].videoInfoUrl.empty()) << plain;
        EXPECT_FALSE(videos[plain].shareUrl.empty()) << plain;
        EXPECT_EQ(videos[plain].channelType, 24) << plain;
    }
}

// The answer's "data" is a list of groups, each with its own "data" list; items of good groups
// come out as one flat list in order, while a group whose "data" is a text and a group that is a
// number are skipped without ending the read.
TEST(VideoReaders, RecommendListFlattensGroupsAndSkipsBadOnes) {
    const auto videos = Video::parseRecommendVideoList(
        R"({"data":[{"data":[{"vid":"77","title":"a","pic":"p","url":"http://u/a"},
                             {"vid":"","title":"b"}]},
                    {"data":"broken"},
                    7,
                    {"data":[{"vid":5,"title":"c"}]}]})",
        TestUrls());
    ASSERT_EQ(videos.size(), 3u);
    // The text "77" gives 77; the empty text in the next item gives 0.
    EXPECT_EQ(videos[0].videoId, 77);
    EXPECT_EQ(videos[0].thumbnailUrl, "p");
    EXPECT_EQ(videos[0].shareUrl, "http://u/a");
    EXPECT_EQ(videos[0].videoInfoUrl, "http://site/api/getVideoInfo.php?url=http://u/a");
    EXPECT_EQ(videos[1].videoId, 0);
    EXPECT_EQ(videos[2].title, "c");
    EXPECT_EQ(videos[2].videoId, 0);  // only a text names the video
}

// Search items: markup is dropped from the name, "&nbsp;" becomes a plain space, and the negative
// "vid" text "-3" is read as 0.
TEST(VideoReaders, SearchItem) {
    const auto videos = Video::parseSearchVideoList(
        R"({"sp":{"result":[{"vid":"-3","videoname":"<em>Key</em>word","videoinfo":"a&nbsp;b",
            "thumburl":"t","videolength":"100","videonum":"3","actor":"x","url":"http://u"}]}})",
        TestUrls());
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0].videoId, 0);
    EXPECT_EQ(videos[0].title, "Keyword");
    EXPECT_EQ(videos[0].description, "a b");
    EXPECT_EQ(videos[0].thumbnailUrl, "t");
    EXPECT_EQ(videos[0].duration, "100");
    EXPECT_EQ(videos[0].videoCount, "3");
    EXPECT_EQ(videos[0].artist, "x");
    EXPECT_EQ(videos[0].shareUrl, "http://u");
}

// The top answer is a script line; the title loses its markup and the address both shares and
// builds the info address. A music-shaped answer is tried only when the data type is 15, and a
// text without an object, or with a "data" that is not a list, gives nothing.
TEST(VideoReaders, TopListUnwrapping) {
    const auto& urls = TestUrls();
    const std::string wrapped =
        R"(var sp_xw_pdpx_1_data = {"data":[{"title":"A<b>!</b>","url":"http://u/1"},{"title":"B"}]};)";
    const auto videos = Video::parseTopVideoList(wrapped, 0, urls);
    ASSERT_EQ(videos.size(), 2u);
    EXPECT_EQ(videos[0].title, "A!");
    EXPECT_EQ(videos[0].shareUrl, "http://u/1");
    EXPECT_EQ(videos[0].videoInfoUrl, "http://site/api/getVideoInfo.php?url=http://u/1");
    // The channel type equals the data type passed, 0 here.
    EXPECT_EQ(videos[0].channelType, 0);

    const std::string music =
        R"({"result":{"data":{"pageStr":{"page":"1"},"data":[{"vid":"9","title":"song"}]}}})";
    // With data type 15 the music shape is read instead and its items take channel type 15.
    const auto fallback = Video::parseTopVideoList(music, 15, urls);
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(fallback[0].title, "song");
    EXPECT_EQ(fallback[0].channelType, 15);
    // The same answer with data type 0 gives nothing, since the music shape is not tried.
    EXPECT_TRUE(Video::parseTopVideoList(music, 0, urls).empty());

    // A "}" before the first "{" leaves no object to read.
    EXPECT_TRUE(Video::parseTopVideoList("} no object {", 0, urls).empty());
    EXPECT_TRUE(Video::parseTopVideoList("var x = {\"data\": 3};", 0, urls).empty());
}

// Music items: "playlink" both shares and builds the info address, and "pubdate" is read as a time
// eight hours ahead of UTC, so 20:00 on that day becomes 12:00 UTC, the count 1335873600. The list
// is read only when "pageStr" holds "page" as a text.
TEST(VideoReaders, MusicItemsNeedTheirPageText) {
    const auto& urls = TestUrls();
    const auto videos = Video::parseMusicVideoList(
        R"({"result":{"data":{"pageStr":{"page":"2"},"data":[{"vid":"31","title":"S&amp;T",
            "playlink":"http://m/1","imagelink":"i","time_length":"240",
            "pubdate":"2012-05-01 20:00:00"},{"vid":32}]}}})",
        urls);
    ASSERT_EQ(videos.size(), 2u);
    EXPECT_EQ(videos[0].videoId, 31);
    EXPECT_EQ(videos[0].title, "S&T");
    EXPECT_EQ(videos[0].videoInfoUrl, "http://site/api/getVideoInfo.php?url=http://m/1");
    EXPECT_EQ(videos[0].shareUrl, "http://m/1");
    EXPECT_EQ(videos[0].thumbnailUrl, "i");
    EXPECT_EQ(videos[0].duration, "240");
    EXPECT_EQ(videos[0].channelType, 15);
    ASSERT_TRUE(videos[0].pubTime);
    EXPECT_EQ(videos[0].pubTime->time_since_epoch().count(), 1335873600);  // 12:00 UTC
    EXPECT_EQ(videos[1].videoId, 0);  // a number is not the text the service sends

    // A numeric "page" empties the whole list, not only one item.
    EXPECT_TRUE(Video::parseMusicVideoList(
                    R"({"result":{"data":{"pageStr":{"page":2},"data":[{"title":"t"}]}}})", urls)
                    .empty());
}

// The upload reader accepts "createtime" as a number, where the publish fixture sends a text, and
// takes its channel type from the argument, 28 here.
TEST(VideoReaders, UploadItem) {
    const auto videos = Video::parseVideoUploadList(
        R"({"result":[{"title":"clip","img":"i","createtime":1330000000,"url":"http://c/1",
            "length":"61","scid":"abc"}]})",
        28, TestUrls());
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0].channelType, 28);
    EXPECT_EQ(videos[0].scid, "abc");
    EXPECT_EQ(videos[0].duration, "61");
    EXPECT_EQ(videos[0].videoInfoUrl, "http://site/api/getVideoInfo.php?url=http://c/1");
    ASSERT_TRUE(videos[0].pubTime);
}

// Only an "ios" key holding a text gives an address; a number there, another key or a list root
// gives none.
TEST(VideoReaders, LivePlaylistAddress) {
    EXPECT_EQ(Video::parseM3u8Url(R"({"ios":"http://l/a.m3u8?end=5"})"), "http://l/a.m3u8?end=5");
    EXPECT_FALSE(Video::parseM3u8Url(R"({"ios":5})"));
    EXPECT_FALSE(Video::parseM3u8Url(R"({"android":"x"})"));
    EXPECT_FALSE(Video::parseM3u8Url(R"(["ios"])"));
}

// The keyword text is split at every ";", so "a;b;;c" gives four pieces with an empty third, and a
// text without ";" gives one piece. An empty keyword, a number, a missing key, a list root, text
// that is not JSON and an invalid byte all give no value at all, not an empty list.
TEST(KeywordReader, SplitsAtEverySemicolonKeepingEmptyPieces) {
    EXPECT_EQ(Parser::parseSearchKeywords(R"({"keyword":"a;b;;c"})"),
              (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(Parser::parseSearchKeywords(R"({"keyword":"单"})"), (std::vector<std::string>{"单"}));
    for (const char* none : {R"({"keyword":""})", R"({"keyword":3})", R"({"other":"a"})",
                             R"(["keyword"])", "keyword=a;b", "\xFF"}) {
        EXPECT_FALSE(Parser::parseSearchKeywords(none)) << none;
    }
}

}  // namespace
}  // namespace vexa
