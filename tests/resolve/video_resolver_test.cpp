// The resolver's branches against the scriptable server standing in for the portal's play
// list, detail and live services.
#include "resolve/video_resolver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "data/channel_filter.h"
#include "data/portal_configuration.h"
#include "data/web_portal_client.h"
#include "platform/services/app_data_folder.h"
#include "platform/services/loop_main_queue.h"
#include "resolve/video_history.h"
#include "store/database_helper.h"
#include "store/setting.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"

namespace {

using vexa::Date;
using vexa::LiveVideo;
using vexa::Video;
using vexa::test::ReceivedRequest;
using vexa::test::ScriptedReply;

// Play list answer with two 30-second segments and a name. The resolver writes it to an m3u8 file
// under the video cache path, which the checks for media/2.ts and for the title of a record known
// only by its id read back.
constexpr const char* kPlayList = R"(<?xml version="1.0" encoding="UTF-8"?>
<video><result>suee</result><timelength>60000</timelength><vname><![CDATA[列表的名字]]></vname>
<durl><order>1</order><length>30000</length><url><![CDATA[http://media/1.ts]]></url></durl>
<durl><order>2</order><length>30000</length><url><![CDATA[http://media/2.ts]]></url></durl>
</video>)";

// Now, cut to whole seconds, the unit in which liveStreamEnd reads an end part.
Date Now() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

// Records what the resolver asks of its host, in order.
class RecordingHost : public vexa::ResolverHost {
public:
    void waitView() override { add("wait"); }
    void showToast(const std::string& text) override { add("toast " + text); }
    // Logs the address and start position as one event and keeps the whole record, so a test can
    // check the title and id that reached the player.
    void playVideo(const Video& record) override {
        add("play " + record.m3u8File + " at " + std::to_string(record.playPosition));
        // Host calls arrive on the main queue's thread while the test reads from its own thread,
        // so every member is touched only under lock_.
        std::lock_guard<std::mutex> lock(lock_);
        played_ = record;
    }
    std::optional<Video> played() {
        std::lock_guard<std::mutex> lock(lock_);
        return played_;
    }
    void dismissPresented() override { add("dismiss"); }
    void nothingToPlay(const std::string&) override { add("nothing"); }
    std::vector<std::string> events() {
        std::lock_guard<std::mutex> lock(lock_);
        return events_;
    }

private:
    void add(std::string event) {
        std::lock_guard<std::mutex> lock(lock_);
        events_.push_back(std::move(event));
    }
    std::mutex lock_;
    std::vector<std::string> events_;  // guarded by lock_
    std::optional<Video> played_;      // guarded by lock_
};

// Each test gets a fresh data folder and database, and the scripted server stands in for both the
// open platform and the live service.
class Resolver : public ::testing::Test {
protected:
    Resolver() {
        vexa::setAppDataFolder(folder_.path());
        vexa::Setting::checkDatabaseVersion();
        vexa::DataConfig config;
        // Url("") without its last character serves as the base address of both services.
        config.openPlatform = server_.Url("").substr(0, server_.Url("").size() - 1);
        config.liveService = config.openPlatform;
        config.uploadPartnerService = "http://clips";
        vexa::configurePortal(config);
        // Every request the server receives goes to Answer, which reads the fixture's members at
        // that moment, so a test can change liveStream or playListAnswer between resolves.
        server_.SetHandler([this](const ReceivedRequest& request) { return Answer(request); });
    }
    ~Resolver() override { vexa::setAppDataFolder({}); }

    // The main queue and the hosts live as long as the process: a request answered after its
    // test ended still posts to them.
    static vexa::LoopMainQueue& MainQueue() {
        // Built once, never freed, and run on a detached thread, so posted host calls execute off
        // the test thread and the queue outlasts any test.
        static vexa::LoopMainQueue* queue = [] {
            auto* q = new vexa::LoopMainQueue;
            std::thread([q] { q->run(); }).detach();
            return q;
        }();
        return *queue;
    }
    // The resolvers' portal, for as long as the queue.
    static vexa::WebPortalClient& Portal() {
        static auto* portal = new vexa::WebPortalClient(MainQueue());
        return *portal;
    }
    static RecordingHost& NewHost() {
        // A deque keeps every earlier host at its address when a new one is added, so references
        // already handed out stay valid for late callbacks.
        static auto* hosts = new std::deque<RecordingHost>;
        return hosts->emplace_back();
    }

    // rfind(prefix, 0) == 0 is a prefix test, so query strings after the play list and live paths
    // are ignored. The detail and programme paths must match exactly, and anything else gets a
    // 404.
    ScriptedReply Answer(const ReceivedRequest& request) {
        const std::string& target = request.target;
        if (target.rfind("/playurl/v_play", 0) == 0) {
            return playListAnswer;
        }
        if (target.rfind("/client4/port/get_m3u8.json", 0) == 0) {
            // The live answer carries whatever address liveStream holds, empty unless a case has
            // set it.
            return ScriptedReply::Ok(R"({"ios":")" + liveStream + R"("})", "application/json");
        }
        if (target == "/detail/321") {
            return ScriptedReply::Ok(R"({"result":1,"vid":"321","title":"T"})", "application/json");
        }
        if (target == "/detail/none") {
            // A detail whose vid is "0" leads the resolver to nothing.
            return ScriptedReply::Ok(R"({"result":1,"vid":"0"})", "application/json");
        }
        if (target == "/program") {
            // A programme's detail names its video only through sd_vid, here 654.
            return ScriptedReply::Ok(R"({"data":{"info":{"name":"S"},"video":[{"sd_vid":"654"}]}})",
                                     "application/json");
        }
        return ScriptedReply::Status(404, "Not Found");
    }

    // Resolves and waits until the host got `count` calls (and a moment more, so that a
    // call too many shows).
    std::vector<std::string> Resolve(const std::function<void(vexa::VideoResolver&)>& start,
                                     size_t count, RecordingHost& host = NewHost()) {
        // The resolver is local, so it is destroyed when Resolve returns; events the host already
        // logged remain.
        vexa::VideoResolver resolver(host, MainQueue(), Portal());
        start(resolver);
        // Polls every 50 ms for up to 200 rounds, about 10 s, until the expected count is reached.
        for (int waited = 0; waited < 200 && host.events().size() < count; ++waited) {
            usleep(50000);
        }
        // Then waits 0.3 s more and drains the queue, so an event beyond the expected count still
        // lands and breaks the comparison.
        usleep(300000);
        Drain();
        return host.events();
    }

    // Returns once everything posted to the main queue before it has run.
    static void Drain() {
        std::promise<void> drained;
        // The queue's thread sets the promise; waiting on its future blocks the caller until then,
        // which also keeps drained alive for the task.
        MainQueue().post([&drained] { drained.set_value(); });
        drained.get_future().wait();
    }

    // Where a resolved portal play list is written: <cache path>/<id>/<id>.m3u8, for example
    // 321/321.m3u8.
    std::string CachedPlaylist(int videoId) {
        return (vexa::Setting::getVideoCachePath() / std::to_string(videoId) /
                (std::to_string(videoId) + ".m3u8"))
            .string();
    }

    // History ids in the order getVideos returns them, which the assertions read as newest first;
    // an unreadable history gives an empty list.
    std::vector<int> HistoryIds() {
        vexa::DatabaseHelper helper;
        std::vector<int> ids;
        for (const vexa::StoredVideo& v :
             helper.getVideos(vexa::kPlayHistory).value_or(std::vector<vexa::StoredVideo>{})) {
            ids.push_back(v.videoId);
        }
        return ids;
    }

    vexa::test::TempDir folder_{"vexa-resolve"};
    vexa::test::ScriptedHttpServer server_;
    // Default play list answer; a test may replace it or delay it before resolving.
    ScriptedReply playListAnswer = ScriptedReply::Ok(kPlayList, "text/xml");
    std::string liveStream;
};

TEST_F(Resolver, BranchesEndInPlayToastOrSilence) {
    const Date airEnd = Now() + std::chrono::hours(1);
    // airEnd as seconds since the epoch, put into the room's stream address as its end part.
    const std::string endText = std::to_string(airEnd.time_since_epoch().count());
    struct Case {
        const char* what;
        std::function<void(vexa::VideoResolver&)> start;
        std::vector<std::string> events;
    };
    Video room;
    room.rid = 77;
    room.endTime = airEnd;
    Video livecast;
    livecast.livecastId = 5;
    livecast.endTime = airEnd;
    livecast.m3u8File = "http://live/cast.m3u8";
    Video endedCast = livecast;
    // Without an address the cast counts as ended.
    endedCast.m3u8File.clear();
    Video clip;
    clip.scid = "abc";
    LiveVideo onAir;
    onAir.startLiveTime = Now() - std::chrono::hours(1);
    onAir.endLiveTime = airEnd;
    onAir.m3u8_url = "http://live/tv.m3u8";
    // The stored 999 does not carry over: the channel on air plays at 0.
    onAir.playPosition = 999;
    LiveVideo onAirWithoutStream = onAir;
    onAirWithoutStream.m3u8_url.clear();
    Video byDetail;
    byDetail.videoInfoUrl = server_.Url("/detail/321");
    Video detailWithoutId;
    detailWithoutId.videoInfoUrl = server_.Url("/detail/none");
    Video program;
    // As a movie channel its detail is read as a programme, whose sd_vid gives 654.
    program.channelType = vexa::channel_type::kMovie;
    program.videoInfoUrl = server_.Url("/program");
    Video nothing;
    Video failing;
    // Port 1 on loopback refuses the connection, which drives the resolver to dismiss and then the
    // failure toast.
    failing.videoInfoUrl = "http://127.0.0.1:1/refused";

    // The stream's end equals airEnd, so it lasts as long as the programme.
    const std::string roomStream = server_.Url("/live.m3u8?start=1&end=" + endText);
    const Case cases[] = {
        {"a live room whose stream lasts the programme",
         [&](vexa::VideoResolver& r) {
             liveStream = roomStream;
             r.initVideo(room);
         },
         {"wait", "play " + roomStream + " at 0"}},
        {"a live room whose stream ends before the programme",
         [&](vexa::VideoResolver& r) {
             // end=1000 lies long before airEnd, so the room ends with the ended-live toast and no
             // wait screen.
             liveStream = server_.Url("/live.m3u8?start=1&end=1000");
             r.initVideo(room);
         },
         {"toast 直播已结束"}},
        {"a live cast with its stream",
         [&](vexa::VideoResolver& r) { r.initVideo(livecast); },
         {"wait", "play http://live/cast.m3u8 at 0"}},
        {"a live cast without a stream",
         [&](vexa::VideoResolver& r) { r.initVideo(endedCast); },
         {"wait", "toast 直播已结束"}},
        {"an uploaded clip",
         [&](vexa::VideoResolver& r) { r.initVideo(clip); },
         {"wait", "play http://clips/stream/[abc].mp4 at 0"}},
        {"a channel on air",
         [&](vexa::VideoResolver& r) { r.initVideo(onAir); },
         {"wait", "play http://live/tv.m3u8 at 0"}},
        {"a channel on air without a stream",
         [&](vexa::VideoResolver& r) { r.initVideo(onAirWithoutStream); },
         {"wait", "nothing"}},
        {"a detail address",
         [&](vexa::VideoResolver& r) { r.initVideo(byDetail); },
         {"wait", "play " + CachedPlaylist(321) + " at 0"}},
        {"a programme's detail address",
         [&](vexa::VideoResolver& r) { r.initVideo(program); },
         {"wait", "play " + CachedPlaylist(654) + " at 0"}},
        {"a detail answer without an id",
         [&](vexa::VideoResolver& r) { r.initVideo(detailWithoutId); },
         {"wait", "nothing"}},
        {"nothing to go by",
         [&](vexa::VideoResolver& r) { r.initVideo(nothing); },
         {"wait", "nothing"}},
        {"a failing request",
         [&](vexa::VideoResolver& r) { r.initVideo(failing); },
         {"wait", "dismiss", "toast 视频播放失败"}},
    };
    // Cases share one database, and each gets a new host from NewHost.
    for (const Case& c : cases) {
        EXPECT_EQ(Resolve(c.start, c.events.size()), c.events) << c.what;
    }
    // Only the detail address and programme cases resolved portal play lists, so the history holds
    // 654 above 321 and nothing else.
    EXPECT_EQ(HistoryIds(), (std::vector<int>{654, 321})) << "resolved play lists, newest first";
    // The cached play list names the second segment too.
    EXPECT_NE(vexa::test::ReadWholeFile(CachedPlaylist(321)).find("http://media/2.ts"),
              std::string::npos);
}

// Whichever record brings it (a live programme, a live cast, a live room's stream answer, a
// download), an address reaches the player only as a web address, and a local path only when
// it leads into the client's own folder; anything else fails as a video that cannot be had.
TEST_F(Resolver, OnlyWebAddressesAndFilesOfOurOwnReachThePlayer) {
    const vexa::test::TempDir outside("vexa-resolve-outside");
    // A real playlist outside the client's folder.
    const std::string foreign = outside.WriteFile("list.m3u8", "#EXTM3U\n");
    const std::string ownDownload = folder_.path() + "/__ignore/Download/3/1.m3u8";
    // A playlist inside the client's own download folder, the one local path expected to play.
    vexa::test::WriteWholeFile(ownDownload, "#EXTM3U\n");
    // Download/4 is a link that leads outside, so a path under it is inside the folder only by its
    // text.
    std::filesystem::create_directory_symlink(outside.path(),
                                              folder_.path() + "/__ignore/Download/4");
    // The .. parts climb from the download folder to the outside directory. The existence check
    // makes sure a refusal comes from the path check and not from a missing file.
    const std::string climbing = folder_.path() + "/__ignore/Download/../../../" +
                                 std::filesystem::path(outside.path()).filename().string() +
                                 "/list.m3u8";
    ASSERT_TRUE(std::filesystem::exists(climbing));

    const Date airEnd = Now() + std::chrono::hours(1);
    const auto onAir = [&](const std::string& address) {
        LiveVideo live;
        live.startLiveTime = Now() - std::chrono::hours(1);
        live.endLiveTime = airEnd;
        live.m3u8_url = address;
        return live;
    };
    const auto livecast = [&](const std::string& address) {
        Video cast;
        cast.livecastId = 5;
        cast.endTime = airEnd;
        cast.m3u8File = address;
        return cast;
    };
    const auto download = [](int videoId, const std::string& path) {
        Video kept;
        kept.videoId = videoId;
        kept.downloadId = 3;
        kept.m3u8File = path;
        return kept;
    };
    Video room;
    room.rid = 77;
    room.endTime = airEnd;

    // The events expected for every refused address that comes with a record.
    const std::vector<std::string> failed = {"wait", "dismiss", "toast 视频播放失败"};
    struct Case {
        const char* what;
        std::function<void(vexa::VideoResolver&)> start;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"a programme naming a local file",
         [&](vexa::VideoResolver& r) { r.initVideo(onAir("file:///etc/passwd")); }, failed},
        {"a programme with an upper-case scheme",
         [&](vexa::VideoResolver& r) { r.initVideo(onAir("HTTP://live/tv.m3u8")); },
         {"wait", "play HTTP://live/tv.m3u8 at 0"}},
        {"a cast with a script",
         [&](vexa::VideoResolver& r) { r.initVideo(livecast("javascript:alert(1)")); }, failed},
        {"a cast over ftp",
         [&](vexa::VideoResolver& r) { r.initVideo(livecast("ftp://live/cast.m3u8")); }, failed},
        {"a room whose stream has a scheme of nobody's",
         [&](vexa::VideoResolver& r) {
             // A refused room stream shows no wait screen, only dismiss and the failure toast.
             liveStream = "x-evil:payload";
             r.initVideo(room);
         },
         {"dismiss", "toast 视频播放失败"}},
        {"a room whose stream is a local playlist",
         [&](vexa::VideoResolver& r) {
             liveStream = foreign;
             r.initVideo(room);
         },
         {"dismiss", "toast 视频播放失败"}},
        {"a download whose path climbs out of the folder",
         [&](vexa::VideoResolver& r) { r.initVideo(download(0, climbing)); }, failed},
        {"a portal video's download through a link out of the folder",
         [&](vexa::VideoResolver& r) {
             // A portal video id of 900 does not let a download path through the link.
             r.initVideo(download(900, folder_.path() + "/__ignore/Download/4/list.m3u8"));
         },
         failed},
        {"a genuine download",
         [&](vexa::VideoResolver& r) { r.initVideo(download(0, ownDownload)); },
         {"wait", "play " + ownDownload + " at 0"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Resolve(c.start, c.events.size()), c.events) << c.what;
    }
}

// 500 is stored before 600; resolving 500 moves it to the top and starts it at its stored 12000
// ms.
TEST_F(Resolver, HistoryGivesTheResumePositionAndMovesToTheTop) {
    vexa::DatabaseHelper helper;
    Video played;
    played.videoId = 500;
    played.title = "seen";
    played.playPosition = 12000;
    // storedVideoFrom turns the record into the row type that insertVideo takes.
    ASSERT_TRUE(helper.insertVideo(vexa::storedVideoFrom(played), vexa::kPlayHistory));
    Video other = played;
    other.videoId = 600;
    ASSERT_TRUE(helper.insertVideo(vexa::storedVideoFrom(other), vexa::kPlayHistory));

    Video fromList;
    fromList.videoId = 500;
    fromList.title = "seen";
    EXPECT_EQ(Resolve([&](vexa::VideoResolver& r) { r.initVideo(fromList); }, 2),
              (std::vector<std::string>{"wait", "play " + CachedPlaylist(500) + " at 12000"}));
    EXPECT_EQ(HistoryIds(), (std::vector<int>{500, 600})) << "one entry, now the newest";
    // The play list request asks for vid=500.
    EXPECT_NE(server_.Requests().back().target.find("vid=500"), std::string::npos);

    // A downloaded copy plays at once from its file, with the position from the history,
    // and leaves the history alone.
    const size_t requests = server_.Requests().size();
    // 600's history entry was copied from 500's record and so also holds 12000.
    Video downloaded;
    downloaded.videoId = 600;
    downloaded.m3u8File = folder_.path() + "/__ignore/Download/3/1.m3u8";
    EXPECT_EQ(Resolve([&](vexa::VideoResolver& r) { r.initVideo(downloaded); }, 2),
              (std::vector<std::string>{"wait", "play " + downloaded.m3u8File + " at 12000"}));
    // The downloaded copy sent no request to the server.
    EXPECT_EQ(server_.Requests().size(), requests);
    EXPECT_EQ(HistoryIds(), (std::vector<int>{500, 600}));

    // A play list that yields no segments plays nothing.
    playListAnswer = ScriptedReply::Ok("<video><result>fail</result></video>", "text/xml");
    Video unknown;
    unknown.videoId = 700;
    EXPECT_EQ(Resolve([&](vexa::VideoResolver& r) { r.initVideo(unknown); }, 2),
              (std::vector<std::string>{"wait", "nothing"}));
    // No play list file is written for a list without segments.
    EXPECT_FALSE(std::filesystem::exists(CachedPlaylist(700)));
}

// A record named only by its detail address or id (a link, a launch option) plays as the row of a
// list would: with the title the detail gives, which the history and a download then keep.
TEST_F(Resolver, ARecordNamedByItsDetailAddressOrIdTakesWhatThePortalSays) {
    struct Case {
        const char* title;  // the record's own
        const char* played;
    };
    // A record without a title takes T from the detail, one with a title keeps it, and the history
    // keeps whichever was played.
    for (const Case& c : {Case{"", "T"}, Case{"from the list", "from the list"}}) {
        Video byDetail;
        byDetail.videoInfoUrl = server_.Url("/detail/321");
        byDetail.title = c.title;
        RecordingHost& host = NewHost();
        // Exactly two events, wait and play, must reach this host.
        ASSERT_EQ(Resolve([&](vexa::VideoResolver& r) { r.initVideo(byDetail); }, 2, host).size(),
                  2u);
        ASSERT_TRUE(host.played());
        EXPECT_EQ(host.played()->title, c.played);
        EXPECT_EQ(host.played()->videoId, 321);
        // The played record keeps the detail address it came with.
        EXPECT_EQ(host.played()->videoInfoUrl, byDetail.videoInfoUrl);
        const std::optional<Video> history = vexa::historyEntryFor(321);
        ASSERT_TRUE(history);
        EXPECT_EQ(history->title, c.played);
    }
    // Known by its id alone, it takes the name its play list gives.
    Video byId;
    byId.videoId = 909;
    RecordingHost& host = NewHost();
    ASSERT_EQ(Resolve([&](vexa::VideoResolver& r) { r.initVideo(byId); }, 2, host).size(), 2u);
    ASSERT_TRUE(host.played());
    // The title is the vname of kPlayList.
    EXPECT_EQ(host.played()->title, "列表的名字");
    EXPECT_EQ(vexa::historyEntryFor(909)->title, "列表的名字");
}

TEST_F(Resolver, NothingReachesTheHostOnceTheResolverIsCancelledOrGone) {
    // The play list answers late, so each way of leaving happens while it is in flight.
    playListAnswer.delay_before = std::chrono::milliseconds(400);
    Video record;
    record.videoId = 800;
    // cancel keeps the object alive, while reset destroys it with its request still out.
    const std::function<void(std::optional<vexa::VideoResolver>&)> ways[] = {
        [](std::optional<vexa::VideoResolver>& r) { r->cancel(); },
        [](std::optional<vexa::VideoResolver>& r) { r.reset(); },
    };
    for (const auto& leave : ways) {
        const size_t requestsBefore = server_.Requests().size();
        RecordingHost& host = NewHost();
        std::optional<vexa::VideoResolver> resolver;
        resolver.emplace(host, MainQueue(), Portal());
        resolver->initVideo(record);
        // Leaving only after the server has seen the request makes sure the answer comes later.
        ASSERT_TRUE(server_.WaitForRequests(requestsBefore + 1));
        Drain();  // the waiting screen has been asked for
        leave(resolver);
        // 800 ms is twice the delay, so the answer has time to arrive, and the Drain after it runs
        // whatever it posted.
        usleep(800000);  // the answer arrives meanwhile
        Drain();
        EXPECT_EQ(host.events(), (std::vector<std::string>{"wait"}));
    }
}

// liveStreamEnd reads the value of the first end= part: 1700000000 wins over 5, a bare end=42 is
// read too, and xend=5 is not an end part, so it gives nothing.
TEST(LiveStreamEnd, ReadsTheFirstEndPart) {
    EXPECT_EQ(vexa::liveStreamEnd("http://x/a.m3u8?start=1&end=1700000000&end=5"),
              Date(std::chrono::seconds(1700000000)));
    EXPECT_EQ(vexa::liveStreamEnd("end=42"), Date(std::chrono::seconds(42)));
    EXPECT_FALSE(vexa::liveStreamEnd("http://x/a.m3u8?start=1&xend=5"));
}

}  // namespace
