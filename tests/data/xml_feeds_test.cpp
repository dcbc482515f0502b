// The play-list and hand-picked-list readers, and the local playlist written from a play list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/play_item.h"
#include "data/xml_parser.h"
#include "tests/data/test_urls.h"

namespace vexa {
namespace {

using test::TestUrls;

// Reads an answer as data type 18, the play list, and returns its segments; any other result,
// including none at all, becomes an empty vector, so tests that must tell "none" apart call
// result() directly.
std::vector<PlayItem> PlayItems(std::string_view answer) {
    const auto result = XmlParser(answer, 18, TestUrls()).result();
    const auto* items = std::get_if<std::vector<PlayItem>>(&result);
    return items ? *items : std::vector<PlayItem>{};
}

// The same for data type 20, the hand-picked list, which gives Video items.
std::vector<Video> ManualItems(std::string_view answer) {
    const auto result = XmlParser(answer, 20, TestUrls()).result();
    const auto* videos = std::get_if<std::vector<Video>>(&result);
    return videos ? *videos : std::vector<Video>{};
}

// Three segments whose lengths add up to the 90499 in timelength; the first address keeps "&amp"
// inside CDATA and the third has its address outside CDATA.
constexpr const char* kThreeSegments = R"(<?xml version="1.0" encoding="UTF-8"?>
<video><result>suee</result><timelength>90499</timelength>
<durl><order>1</order><length>30500</length><url><![CDATA[http://s/1.hlv?k=1&amp]]></url></durl>
<durl><order>2</order><length>29999</length><url><![CDATA[http://s/2.hlv]]></url></durl>
<durl><order>3</order><length>30000</length><url>http://s/3.hlv</url></durl>
</video>)";

TEST(PlayListReader, SegmentsInDocumentOrder) {
    const auto items = PlayItems(kThreeSegments);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].order, 1);
    EXPECT_EQ(items[0].length, 30500);
    // Text inside CDATA is taken as written: "&amp" is not turned into "&".
    EXPECT_EQ(items[0].url, "http://s/1.hlv?k=1&amp");
    EXPECT_EQ(items[1].order, 2);
    EXPECT_EQ(items[1].url, "http://s/2.hlv");
    EXPECT_EQ(items[2].length, 30000);
    EXPECT_TRUE(items[2].url.empty());  // the address is read from CDATA only
}

// A document without segments, an empty text and an HTML page give no result; a cut document keeps
// every segment begun before the cut.
TEST(PlayListReader, NoneWithoutSegmentsAndPartialOnBrokenDocuments) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        XmlParser("<video><result>error</result></video>", 18, TestUrls()).result()));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(XmlParser("", 18, TestUrls()).result()));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        XmlParser("<html><body>404</body></html>", 18, TestUrls()).result()));

    const auto partial = PlayItems(
        "<video><durl><order>1</order><url><![CDATA[http://a]]></url></durl><durl><order>2</ord");
    // Two items: the second <durl> is cut inside <order> and still counts.
    ASSERT_EQ(partial.size(), 2u);
    EXPECT_EQ(partial[0].url, "http://a");
    // A segment without an address counts, and so does a <durl> never closed before the end.
    EXPECT_EQ(PlayItems("<v><durl><order>1</order></durl><durl></video>").size(), 2u);
}

// Declared here so the test below can build raw bytes; defined further down.
std::string Gb18030(std::string_view hex);

// The three declared names are all read with the same multi-byte decoding, and the address bytes
// come out as the UTF-8 text in the expectation.
TEST(PlayListReader, ChineseDeclaredEncodingsAreRead) {
    for (const char* encoding : {"gb2312", "GBK", "GB18030"}) {
        const std::string answer = std::string("<?xml version=\"1.0\" encoding=\"") + encoding +
                                   "\"?><video><durl>" + "<order>1</order><url><![CDATA[http://s/" +
                                   Gb18030("cce5d3fd") + ".hlv]]></url>" + "</durl></video>";
        const auto items = PlayItems(answer);
        ASSERT_EQ(items.size(), 1u) << encoding;
        EXPECT_EQ(items[0].url, "http://s/体育.hlv") << encoding;
    }
    // A byte pair that is no character ends the reading there.
    const auto broken = PlayItems(
        "<?xml version=\"1.0\" encoding=\"gbk\"?><v><durl><order>1</order></durl><durl>"
        "<url><![CDATA[\xFF\xFF]]></url></durl></v>");
    // The first segment is read whole and the second is kept with an empty address, because
    // reading stops at the bad pair.
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_TRUE(broken[1].url.empty());
}

// Ten entities, each made of ten uses of the one before: "a" is ten characters, "b" a hundred, and
// so on up to "j" at 10^10 characters if expanded. Used as an order, it must give either no item
// or an order of 0, so the parser may refuse the document or read no order from it.
TEST(PlayListReader, EntityExpansionBombIsRefused) {
    std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE v [<!ENTITY a \"aaaaaaaaaa\">";
    const char* previous = "a";
    const char* names[] = {"b", "c", "d", "e", "f", "g", "h", "i", "j"};
    for (const char* name : names) {
        bomb += std::string("<!ENTITY ") + name + " \"";
        for (int i = 0; i < 10; ++i) {
            bomb += std::string("&") + previous + ";";
        }
        bomb += "\">";
        previous = name;
    }
    bomb += "]><v><durl><order>&j;</order></durl></v>";
    const auto items = PlayItems(bomb);
    EXPECT_TRUE(items.empty() || items[0].order == 0);
}

// Turns each pair of hex digits into one byte; no encoding conversion happens here, and an odd
// last digit is skipped because the loop needs i + 1 < size.
std::string Gb18030(std::string_view hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    }
    return bytes;
}

// The hand-picked reader needs the <DOCUMENT> marker and turns the declared gb2312 title into
// UTF-8. Addresses are sorted by shape: a video page gives id, share and info addresses, a live
// .m3u8 both plays and shares, an "/m/" page gets a play address from its sid, and an empty CDATA
// shares nothing yet still yields an item.
TEST(ManualListReader, Gb18030DocumentFromItsMarker) {
    const std::string title = Gb18030("cce5d3fdd0c2cec5");  // 体育新闻
    const std::string answer =
        "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<DOCUMENT>"
        "<item><title>" +
        title +
        "</title><url><![CDATA[http://www.portal/v/b/12345-67.html]]></url>"
        "<img><![CDATA[http://i/1.jpg]]></img></item>"
        "<item><title>live</title><url><![CDATA[http://live.portal/c/a.m3u8]]></url></item>"
        "<item><title>m</title><url><![CDATA[http://www.portal/m/abc_99.html]]></url></item>"
        "<item><title>empty</title><url><![CDATA[]]></url></item>"
        "</DOCUMENT>";
    const auto videos = ManualItems(answer);
    ASSERT_EQ(videos.size(), 4u);
    EXPECT_EQ(videos[0].title, "体育新闻");
    EXPECT_EQ(videos[0].videoId, 12345);
    EXPECT_EQ(videos[0].shareUrl, "http://www.portal/v/b/12345-67.html");
    EXPECT_EQ(videos[0].videoInfoUrl,
              "http://site/api/getVideoInfo.php?url=http://www.portal/v/b/12345-67.html");
    EXPECT_EQ(videos[0].thumbnailUrl, "http://i/1.jpg");
    EXPECT_EQ(videos[1].playUrl, "http://live.portal/c/a.m3u8");
    EXPECT_EQ(videos[1].shareUrl, "http://live.portal/c/a.m3u8");
    EXPECT_EQ(videos[2].playUrl, "http://site/interface/movie/openapi/getVideo.php?sid=99");
    EXPECT_TRUE(videos[3].shareUrl.empty());
    // Every hand-picked item takes channel type 24, whatever its shape.
    for (const auto& v : videos) {
        EXPECT_EQ(v.channelType, 24);
    }
}

// No marker, a marker with no items, and a title with a byte pair that is not valid in that
// encoding each give no result, not a partial list.
TEST(ManualListReader, NoneWithoutMarkerOrWithInvalidGb18030) {
    for (const std::string& answer :
         {std::string("<item><title>x</title></item>"), std::string("<DOCUMENT></DOCUMENT>"),
          "<DOCUMENT><item><title>" + std::string("\x81\x20") + "</title></item></DOCUMENT>"}) {
        EXPECT_TRUE(
            std::holds_alternative<std::monostate>(XmlParser(answer, 20, TestUrls()).result()))
            << answer;
    }
}

// Each test gets its own folder in the temporary directory, named by process id and test name so
// parallel runs and leftovers cannot mix; SetUp removes any leftover but does not create the
// folder.
class LocalPlaylist : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("vexa-playlist-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Reads the whole file in binary mode, so the comparison sees exactly the bytes written.
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder_;
};

// The file goes to <folder>/<id>/<id>.m3u8. Each #EXTINF is the length in milliseconds cut to
// whole seconds, 30500 to 30 and 29999 to 29, while the duration is their exact sum, 60499. The
// seek-mode line appears here, with .HLV and .hlv addresses, and not in the later mp4 playlist.
TEST_F(LocalPlaylist, WritesThePlaylistAndReplacesOneThatChanged) {
    const std::vector<PlayItem> items = {{1, 30500, "http://s/a.HLV", {}},
                                         {2, 29999, "http://s/b.hlv", {}}};
    // Starting at -1 shows the call sets the duration rather than adding to it.
    int64_t duration = -1;
    const auto path = PlayItem::toM3U8File(items, 42, duration, folder_);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, folder_ / "42" / "42.m3u8");
    EXPECT_EQ(duration, 60499);
    EXPECT_EQ(Read(*path),
              "#EXTM3U\n#EXT-TAVO-SEEKMODE:vexahlv\n#EXTINF:30,\nhttp://s/a.HLV\n#EXTINF:29,\n"
              "http://s/b.hlv\n#EXT-X-ENDLIST");

    // A playlist written from a broken answer used to stay for good.
    const auto again =
        PlayItem::toM3U8File({{1, 1000, "http://other.mp4", {}}}, 42, duration, folder_);
    ASSERT_TRUE(again);
    // The same id gives the same path, the new content replaces the old entirely, and no ".part"
    // file stays beside it.
    EXPECT_EQ(*again, *path);
    EXPECT_EQ(duration, 1000);
    EXPECT_EQ(Read(*path), "#EXTM3U\n#EXTINF:1,\nhttp://other.mp4\n#EXT-X-ENDLIST");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "42" / "42.m3u8.part"));
}

// Item texts come from the portal's answer: they must not add lines of their own to the
// playlist (an early end, a local file), nor lengths make the duration wrap.
TEST_F(LocalPlaylist, ItemTextsCannotAddLinesOrWrapTheDuration) {
    // One item, and the playlist lines and duration it must produce.
    struct Case {
        const char* name;
        PlayItem item;
        std::string lines;  // between "#EXTM3U\n" and "#EXT-X-ENDLIST"; "" for none
        // The duration the call must report, in milliseconds.
        int64_t duration;
    } cases[] = {
        {"blanks around",
         {1, 2000, "\n  http://s/a.mp4 \r\n", {}},
         "#EXTINF:2,\nhttp://s/a.mp4\n",
         2000},
        {"line break inside",
         {1, 2000, "http://s/a.mp4\n#EXT-X-ENDLIST\nfile:///etc/x", {}},
         "",
         0},
        {"local file", {1, 2000, "file:///etc/passwd", {}}, "", 0},
        {"no scheme", {1, 2000, "/etc/passwd", {}}, "", 0},
        {"http without a host", {1, 2000, "http:///etc/passwd", {}}, "", 0},
        {"a scheme that begins as http", {1, 2000, "httpx://s/a.mp4", {}}, "", 0},
        {"blank inside", {1, 2000, "http://s/a b.mp4", {}}, "", 0},
        {"upper-case scheme",
         {1, 2000, "HTTPS://s/a.mp4", {}},
         "#EXTINF:2,\nHTTPS://s/a.mp4\n",
         2000},
        {"negative length", {1, -5000, "http://s/a.mp4", {}}, "#EXTINF:0,\nhttp://s/a.mp4\n", 0},
        {"longest int",
         {1, 2147483647, "http://s/a.mp4", {}},
         "#EXTINF:86400,\nhttp://s/a.mp4\n",
         86400000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t duration = -1;
        // Blanks and line breaks around the address are trimmed, but any inside it drops the item;
        // another scheme, no scheme, or http without a host is refused, while an upper-case HTTPS
        // is kept. A refused item leaves no text and duration 0. A negative length counts as 0,
        // and 2147483647 ms is capped at 86400 s, so one item never adds more than a day.
        const std::string text = PlayItem::m3u8Text({c.item}, duration);
        EXPECT_EQ(text, c.lines.empty() ? "" : "#EXTM3U\n" + c.lines + "#EXT-X-ENDLIST");
        EXPECT_EQ(duration, c.duration);
    }
    // With no usable item, toM3U8File returns none and writes nothing.
    int64_t duration = 0;
    EXPECT_FALSE(PlayItem::toM3U8File({{1, 1000, "file:///x", {}}}, 8, duration, folder_))
        << "nothing usable, nothing written";
}

// No items give an empty text and reset the duration from 5 to 0. Seconds are cut, not rounded:
// 999 ms gives 0 and 1000 gives 1. ".hlv" in the host adds no seek-mode line, while ".hlvx" before
// a query in the path adds one.
TEST_F(LocalPlaylist, TextShapes) {
    int64_t duration = 5;
    EXPECT_EQ(PlayItem::m3u8Text({}, duration), "");
    EXPECT_EQ(duration, 0);
    EXPECT_EQ(PlayItem::m3u8Text({{1, 999, "http://s/a.mp4", {}}, {2, 1000, "http://s/b.hlv", {}}},
                                 duration),
              "#EXTM3U\n#EXTINF:0,\nhttp://s/a.mp4\n#EXTINF:1,\nhttp://s/b.hlv\n#EXT-X-ENDLIST");
    EXPECT_EQ(PlayItem::m3u8Text({{1, 1000, "http://s.hlv/a.flv", {}}}, duration).find("SEEKMODE"),
              std::string::npos);
    EXPECT_NE(PlayItem::m3u8Text({{1, 1000, "http://s/a.hlvx?x", {}}}, duration).find("SEEKMODE"),
              std::string::npos);
}

// A plain file named "7" sits where the item's folder must go, so the folder cannot be made and
// the call returns none.
TEST_F(LocalPlaylist, NoneWhenTheFolderCannotBeMade) {
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "7") << "a file where the folder should be";
    int64_t duration = 0;
    EXPECT_FALSE(PlayItem::toM3U8File({{1, 1000, "http://s/u.mp4", {}}}, 7, duration, folder_));
}

}  // namespace
}  // namespace vexa
