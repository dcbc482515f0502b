// Comments, the live services, uploaded clips, the upgrade service and feedback.
#include <ctime>

#include "tests/tools/vexa-portal/portal_fixture.h"
#include "tools/vexa-portal/client_config.h"
#include "tools/vexa-portal/media_files.h"

namespace vexa::portal::test {
namespace {

constexpr const char* kThread = "channel=sp&newsid=1-1-10035";  // 25 seeded comments

std::string CommentPage(int page, const std::string& thread = kThread) {
    return "/comment/page/info?oe=utf-8&format=json&jsvar=pagedata&" + thread +
           "&group=0&page=" + std::to_string(page) + "&list=all";
}

class CommentTest : public PortalTest {
protected:
    // Posts as the client does: the query text as the body, with no content type.
    nlohmann::json Submit(const std::string& fields) {
        // The body joins fixed client fields, the caller's fields and a fixed source field, so
        // each caller passes only thread, content, parent and token fields.
        const std::string body =
            "usertype=vexaVideo&from=vexaVideo_iphone&oe=utf-8&ie=utf-8&format=json&&" + fields +
            "&source=5720461938";
        // An empty content type makes the server read the body as the query text, as the comment
        // above says.
        httplib::Result result = client_->Post("/comment/cmnt/submit_client", body, "");
        EXPECT_TRUE(result);
        // On a failed connection this returns JSON null rather than parsing, so the caller's
        // lookups find no status code and its comparisons fail instead of throwing.
        return result ? nlohmann::json::parse(result->body) : nlohmann::json(nullptr);
    }
    // Page 1 is enough because count.total is the size of the whole thread, not of the page.
    int Total() { return GetJson(CommentPage(1))["result"]["count"]["total"]; }
};

TEST_F(CommentTest, PagesOfTwentyWithCountAndAvatars) {
    // 25 seeded comments at 20 per page give 20 on page 1 and 5 on page 2; page 3 lies past the
    // end and must be empty, not an error.
    const size_t kSizes[] = {20, 5, 0};
    for (int page = 1; page <= 3; ++page) {
        nlohmann::json result = GetJson(CommentPage(page))["result"];
        EXPECT_EQ(result["status"]["code"], 0);
        EXPECT_EQ(result["count"]["total"], 25);
        EXPECT_EQ(result["cmntlist"].size(), kSizes[page - 1]);
        for (const nlohmann::json& comment : result["cmntlist"]) {
            for (const char* key : {"mid", "nick", "content", "time"}) {
                EXPECT_TRUE(comment.at(key).is_string()) << key;
            }
            // The client takes the picture after the last '&', then after its last '='.
            std::string config = comment.at("config");
            // If config has no '&', rfind returns npos and npos + 1 wraps to 0, so the whole
            // string is kept; the same holds for '=' on the next line.
            std::string picture = config.substr(config.rfind('&') + 1);
            picture = picture.substr(picture.rfind('=') + 1);
            httplib::Result image = Get(PathOf(picture));
            ASSERT_TRUE(image);
            EXPECT_EQ(image->status, 200) << picture;
            EXPECT_EQ(image->get_header_value("Content-Type"), "image/jpeg");
        }
    }
    // An unknown thread must still answer with a count of 0, while the status code marks it as
    // unknown.
    nlohmann::json unknown = GetJson(CommentPage(1, "channel=sp&newsid=nosuch"))["result"];
    EXPECT_NE(unknown["status"]["code"], 0);
    EXPECT_EQ(unknown["count"]["total"], 0);
}

TEST_F(CommentTest, PostedCommentsAndRepliesComeFirst) {
    // The '&' in the content is percent-encoded so it stays inside the content field instead of
    // splitting it; the page must return the text unchanged.
    nlohmann::json posted = Submit(
        std::string(kThread) + "&content=" + httplib::detail::encode_query_param("好看 & 精彩") +
        "&access_token=t1");
    EXPECT_EQ(posted["result"]["status"]["code"], 0);
    EXPECT_EQ(Total(), 26);
    // The newest comment is listed first, so index 0 of page 1 is the one just posted.
    nlohmann::json newest = GetJson(CommentPage(1))["result"]["cmntlist"][0];
    EXPECT_EQ(newest["content"], "好看 & 精彩");

    // A reply names the new comment's mid as its parent, and it also goes to the top of the list
    // and adds to the total.
    nlohmann::json reply = Submit(std::string(kThread) + "&content=%E5%90%8C%E6%84%8F&parent=" +
                                  newest["mid"].get<std::string>() + "&access_token=t1");
    EXPECT_EQ(reply["result"]["status"]["code"], 0);
    EXPECT_EQ(GetJson(CommentPage(1))["result"]["cmntlist"][0]["parent"], newest["mid"]);
    EXPECT_EQ(Total(), 27);

    // Each refused submission is paired with the status code it must get: 1 for an empty token, 3
    // for empty content or content of 2001 characters, 2 for an unknown thread and 4 for an
    // unknown parent.
    const std::pair<std::string, int> kRefused[] = {
        {std::string(kThread) + "&content=x&access_token=", 1},
        {std::string(kThread) + "&content=&access_token=t1", 3},
        {std::string(kThread) + "&content=" + std::string(2001, 'x') + "&access_token=t1", 3},
        {"channel=sp&newsid=nosuch&content=x&access_token=t1", 2},
        {std::string(kThread) + "&content=x&parent=999999&access_token=t1", 4},
    };
    for (const auto& [fields, code] : kRefused) {
        EXPECT_EQ(Submit(fields)["result"]["status"]["code"], code) << fields.substr(0, 80);
    }
    // Refused submissions store nothing, so the total stays at the 27 reached above.
    EXPECT_EQ(Total(), 27);
}

TEST_F(PortalTest, LiveProgrammesAndTheirRoomPlaylists) {
    // An app key the server does not know is refused with 400 rather than an empty list.
    EXPECT_EQ(Status("/open/video_pc_client/program_list?app_key=1&ios=1"), 400);
    nlohmann::json data =
        GetJson("/open/video_pc_client/program_list?app_key=8520914736&ios=1")["result"]["data"];
    const long long now = std::time(nullptr);
    int finished = 0, on_air = 0, coming = 0;
    for (const nlohmann::json& live : data) {
        const long long start = live.at("start_time");
        // The duration field is in minutes. For example, a start of 1000 with minites 90 gives an
        // end of 1000 + 5400 = 6400 seconds.
        const long long end = start + live.at("minites").get<long long>() * 60;
        // The three counts sort each programme as finished, on air or still to come, measured
        // against the test's own clock.
        finished += end < now;
        on_air += start <= now && now < end;
        coming += now < start;
        EXPECT_TRUE(live.at("name").is_string());
        EXPECT_TRUE(live.at("topic_url").is_string());

        // The kandian_rid field links each programme to its room, and the room's iOS playlist
        // address must carry the programme's end time as "end=".
        nlohmann::json room = GetJson("/live/client4/port/get_m3u8.json?rid=" +
                                      std::to_string(live.at("kandian_rid").get<int>()));
        const std::string ios = room.at("ios");
        // The + 4 skips the four characters of "end=", so the rest of the address must be the end
        // time in seconds.
        EXPECT_EQ(ios.substr(ios.find("end=") + 4), std::to_string(end));
        httplib::Result playlist = Get(PathOf(ios));
        ASSERT_TRUE(playlist);
        EXPECT_TRUE(playlist->body.starts_with("#EXTM3U\n"));
    }
    // The seeded programmes must cover all three states relative to the current time, so the
    // schedule has to be built around the clock, not fixed.
    EXPECT_GE(finished, 1);
    EXPECT_GE(on_air, 1);
    EXPECT_GE(coming, 1);
    // The second argument makes GetJson expect a 404 for a room id that belongs to no programme.
    GetJson("/live/client4/port/get_m3u8.json?rid=77", 404);
}

TEST_F(PortalTest, LiveStreamIsASlidingWindowOfMpegTsSegments) {
    httplib::Result playlist = Get("/hls/live.m3u8?rid=1");
    ASSERT_TRUE(playlist);
    EXPECT_EQ(playlist->get_header_value("Content-Type"), "application/vnd.apple.mpegurl");
    const std::string& text = playlist->body;
    // A live playlist has no end marker, so players keep reloading it.
    EXPECT_EQ(text.find("#EXT-X-ENDLIST"), std::string::npos);
    const size_t sequence_at = text.find("#EXT-X-MEDIA-SEQUENCE:");
    ASSERT_NE(sequence_at, std::string::npos);
    // The + 22 skips "#EXT-X-MEDIA-SEQUENCE:", and stoll stops at the newline after the number.
    const long long first = std::stoll(text.substr(sequence_at + 22));
    // The window ends at the segment now being played and starts two before it. For example, with
    // 10-second segments at time 1000, the current segment is 100 and the first one is 98; a
    // tolerance of 2 allows for the clock moving on.
    const long long expected = std::time(nullptr) / kLiveSegmentSeconds - 2;
    EXPECT_NEAR(static_cast<double>(first), static_cast<double>(expected), 2);
    size_t segments = 0;
    for (size_t at = text.find("http://"); at != std::string::npos;
         at = text.find("http://", at + 1)) {
        const std::string url = text.substr(at, text.find('\n', at) - at);
        EXPECT_EQ(url, server_->RootUrl("/hls/seg/" +
                                        std::to_string(first + static_cast<long long>(segments)) +
                                        ".ts"));
        httplib::Result segment = Get(PathOf(url));
        ASSERT_TRUE(segment);
        EXPECT_EQ(segment->body, MediaFile(LiveSegmentFileName(
                                     static_cast<int>((first + segments) % kLiveSegmentFiles))));
        ++segments;
    }
    // The window always holds exactly three segments.
    EXPECT_EQ(segments, 3u);
}

TEST_F(PortalTest, SportsCastsOfTheAskedDate) {
    const std::string address =
        "/open/sports_all/"
        "client_api?app_key=6185047361&_sport_t_=livecast&_sport_a_=dateMatches&begin=";
    // Only a YYYY-MM-DD date is accepted: an empty date, slashes, a word and a one-digit day all
    // get 400.
    for (const char* bad : {"", "2012/03/12", "today", "2012-03-1"}) {
        EXPECT_EQ(Status(address + bad), 400) << bad;
    }
    nlohmann::json data = GetJson(address + "2012-03-12")["result"]["data"];
    ASSERT_EQ(data.size(), 4u);
    int without_end = 0, only_date_and_time = 0;
    for (const nlohmann::json& cast : data) {
        EXPECT_TRUE(cast.at("livecast_id").is_number());
        EXPECT_TRUE(cast.at("Title").is_string());
        EXPECT_TRUE(cast.at("m3u8").get<std::string>().starts_with("http://"));
        EXPECT_EQ(cast.at("date"), "2012-03-12");
        // Of the four casts, exactly one has no VideoEndTime field and exactly one has an empty
        // VideoBeginTime, so the client's handling of each partial form is exercised.
        without_end += !cast.contains("VideoEndTime");
        only_date_and_time += cast.at("VideoBeginTime") == "";
        // Only a non-empty begin time is checked, and it must start with the date that was asked
        // for.
        if (cast.at("VideoBeginTime") != "") {
            EXPECT_TRUE(cast.at("VideoBeginTime").get<std::string>().starts_with("2012-03-12 "));
        }
    }
    EXPECT_EQ(without_end, 1);
    EXPECT_EQ(only_date_and_time, 1);
    // Another app key sent without the sport parameters is refused.
    EXPECT_EQ(Status("/open/sports_all/client_api?app_key=8520914736&begin=2012-03-12"), 400);
}

TEST_F(PortalTest, ProgrammeGuideNamesChannelsAndNextProgrammes) {
    nlohmann::json data = GetJson("/hosted-admin/webservice/askliveprogram.php")["data"];
    ASSERT_GE(data.size(), 4u);
    for (const nlohmann::json& channel : data) {
        for (const char* key :
             {"channel", "group", "img", "url", "title", "nexttime", "nexttitle"}) {
            EXPECT_TRUE(channel.at(key).is_string()) << key;
        }
    }
}

TEST_F(PortalTest, UploadedClipsPageAndStream) {
    const std::string list = "/upload-list/vexa_videos.php?mode=vilko&vilkoapp=1";
    // An empty uploader id gives an empty list, not an error.
    EXPECT_TRUE(GetJson(list + "&start=0&limit=20&id=")["result"].empty());
    nlohmann::json all = GetJson(list + "&start=0&limit=20&id=u-1")["result"];
    ASSERT_EQ(all.size(), 6u);
    // start is an offset into the six clips, so start=4 returns the last two, equal to the
    // corresponding items of the full list.
    EXPECT_EQ(GetJson(list + "&start=4&limit=20&id=u-1")["result"],
              nlohmann::json({all[4], all[5]}));
    EXPECT_EQ(GetJson(list + "&start=0&limit=3&id=u-1")["result"].size(), 3u);
    // A negative start is refused with 400.
    EXPECT_EQ(Status(list + "&start=-1&limit=3&id=u-1"), 400);

    const std::string clip = MediaFile(kUploadClipFile);
    ASSERT_FALSE(clip.empty());
    for (const nlohmann::json& item : all) {
        EXPECT_TRUE(item.at("createtime").is_string());
        httplib::Result stream =
            Get("/upload/stream/[" + item.at("scid").get<std::string>() + "].mp4");
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->status, 200);
        EXPECT_EQ(stream->body, clip);
    }
    const std::string scid = all[0]["scid"];
    // The brackets may also come percent-encoded, and the inclusive range 100-199 gives 100 bytes
    // with status 206.
    httplib::Result encoded =
        Get("/upload/stream/%5B" + scid + "%5D.mp4", {{"Range", "bytes=100-199"}});
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoded->status, 206);
    EXPECT_EQ(encoded->body, clip.substr(100, 100));
    EXPECT_EQ(Status("/upload/stream/[nosuch].mp4"), 404);
}

TEST_F(PortalTest, UpgradeAnswerAndFeedback) {
    // Even an empty guid gets the upgrade answer, and the URL it returns must be served by the
    // same server.
    nlohmann::json upgrade = GetJson("/upgrade/js/5/20120202/13.json?guid=");
    EXPECT_EQ(upgrade.at("version"), "2.10");
    EXPECT_EQ(Status(PathOf(upgrade.at("url"))), 200);

    // The feedback form is posted with no content type; the server must decode the
    // percent-encoding, including %40 for '@', before storing the fields.
    httplib::Result sent =
        client_->Post("/hosted-admin/admin/page/feedback-iphone.php",
                      "c=%E5%BE%88%E5%A5%BD%E7%94%A8&e=me%40example.org&v=2.9", "");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 200);
    ASSERT_EQ(server_->feedback().size(), 1u);
    EXPECT_EQ(server_->feedback().front().content, "很好用");
    EXPECT_EQ(server_->feedback().front().contact, "me@example.org");
    EXPECT_EQ(server_->feedback().front().version, "2.9");

    // Empty content, or content of 2001 characters, is refused with 400 whatever the contact field
    // holds, and nothing refused is stored.
    for (const std::string& bad :
         {std::string("c=&e=x&v=1"), "c=" + std::string(2001, 'x') + "&e=&v=1"}) {
        httplib::Result refused =
            client_->Post("/hosted-admin/admin/page/feedback-iphone.php", bad, "");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400);
    }
    EXPECT_EQ(server_->feedback().size(), 1u);
}

}  // namespace
// The microblog stand-in answers beside the portal's services, where the written
// configuration says: an unknown token gets the service's error answer.
TEST_F(PortalTest, MicroblogServiceAnswersUnderItsPrefix) {
    // The configuration is built from the server's base URL and upload list port, and its
    // microblog base must point at this server under kMicroblogPrefix.
    const nlohmann::json config =
        nlohmann::json::parse(ClientConfigJson(server_->BaseUrl(), server_->upload_list_port()));
    ASSERT_EQ(config.value("microblogServiceBase", ""), server_->BaseUrl() + kMicroblogPrefix);
    const nlohmann::json answer =
        GetJson(std::string(kMicroblogPrefix) + "/2/users/show.json?access_token=nobody", 401);
    // value() falls back to 0 if error_code is missing, so a missing field fails here and the
    // message shows the whole answer.
    EXPECT_EQ(answer.value("error_code", 0), 21332) << answer.dump();
    // An authorize request without the parameters it needs is refused with 400.
    EXPECT_EQ(Status(std::string(kMicroblogPrefix) + "/2/oauth2/authorize?client_id=x"), 400);
}

}  // namespace vexa::portal::test
