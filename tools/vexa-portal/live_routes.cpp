// The live programme list, today's sports casts, live playlist addresses, the TV guide and
// the looping live HLS stream they all point at.
#include <ctime>
#include <regex>

#include "tools/vexa-portal/beijing_time.h"
#include "tools/vexa-portal/media_files.h"
#include "tools/vexa-portal/media_store.h"
#include "tools/vexa-portal/record_json.h"
#include "tools/vexa-portal/request_helpers.h"
#include "tools/vexa-portal/service_routes.h"

namespace vexa::portal {
namespace {

// With 2-second segments, three of them make the playlist span 6 seconds.
constexpr int kLiveWindow = 3;  // segments in the live playlist

// A fixed live programme whose times are placed relative to the hour the request falls in, so the
// list keeps the same shape at any time of day.
struct LiveProgramme {
    const char* name;
    const char* program_name;
    int rid;
    int start_hours;  // from the current hour
    // Length in minutes; the start plus this length gives the end time handed to the room
    // playlist.
    int minutes;
};

// Around the current hour, so the list always holds a finished, two running and an upcoming
// programme.
constexpr LiveProgramme kLiveProgrammes[] = {
    {"新闻直播间", "CCTV-新闻", 1, -1, 180},
    {"体育新闻", "CCTV-5", 2, -4, 60},
    {"嘉宾访谈：走近航天员", "访谈直播", 4, 0, 120},
    {"财经夜话", "第一财经", 3, 2, 60},
};

// Rounds the Unix time down to a whole hour, e.g. 7265 gives 7200; the programmes' start_hours are
// added to this.
int64_t CurrentHour() {
    const int64_t now = std::time(nullptr);
    return now - now % 3600;
}

// Rejects any request whose app_key parameter is not exactly key.
void RequireAppKey(const httplib::Request& request, std::string_view key) {
    if (TextParam(request, "app_key") != key) {
        throw BadRequest("missing or unknown app_key");
    }
}

// Builds the live playlist address for a room; ServeLivePlaylist reads neither rid nor end, so
// every room gets the same looping stream.
std::string LiveStreamUrl(const PortalServer& server, int rid, int64_t end) {
    return server.RootUrl("/hls/live.m3u8?rid=" + std::to_string(rid) +
                          "&end=" + std::to_string(end));
}

// Lists the fixed live programmes with start times recomputed on each request from CurrentHour,
// e.g. a programme starting two hours out gets CurrentHour() + 7200.
void ServeProgramList(const PortalServer& server, const httplib::Request& request,
                      httplib::Response& response) {
    RequireAppKey(request, kLiveListAppKey);
    nlohmann::json data = nlohmann::json::array();
    for (const LiveProgramme& live : kLiveProgrammes) {
        data.push_back(
            {{"name", live.name},
             {"program_name", live.program_name},
             {"kandian_rid", live.rid},
             {"start_time", CurrentHour() + live.start_hours * 3600},
             {"minites", live.minutes},
             {"topic_url", server.RootUrl("/live/topic/" + std::to_string(live.rid) + ".html")}});
    }
    ReplyJson(response, {{"result", {{"status", {{"code", 0}}}, {"data", data}}}});
}

void ServeSports(const PortalServer& server, const httplib::Request& request,
                 httplib::Response& response) {
    RequireAppKey(request, kSportsAppKey);
    // Only the yyyy-MM-dd shape is checked; the value is then compared as text with today's dates.
    static const std::regex kDate(R"(\d{4}-\d{2}-\d{2})");
    const std::string date = TextParam(request, "begin");
    if (!std::regex_match(date, kDate)) {
        throw BadRequest("begin must be a date yyyy-MM-dd");
    }
    const std::string live = server.RootUrl("/hls/live.m3u8?rid=900");
    const std::string topic = server.RootUrl("/live/sports/");
    // Today's matches sit around the present moment, so that the live tab always has one on
    // air, two to come and one over; any other day keeps fixed hours.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // The client names its own day; the portal's may be the next or the one before.
    char local_day[16];
    const std::time_t local_now = static_cast<std::time_t>(now);
    std::tm local_parts{};
    localtime_r(&local_now, &local_parts);
    // strftime returns 0 when the text does not fit; the buffer is then emptied, so only the
    // Beijing date can match below.
    if (std::strftime(local_day, sizeof local_day, "%Y-%m-%d", &local_parts) == 0) {
        local_day[0] = '\0';
    }
    const bool today = date == BeijingDateTime(now, "%Y-%m-%d") || date == local_day;
    // For today, this is a time minutes_from_now away from now in Beijing time, e.g. at(-60, ...)
    // is an hour ago; for any other day, it is the given day plus the fixed clock time.
    const auto at = [&](int minutes_from_now, const char* fixed) {
        return today ? BeijingDateTime(now + minutes_from_now * 60, "%Y-%m-%d %H:%M")
                     : date + " " + fixed;
    };
    // On today's list the third match starts two hours from now, which can fall on the next day's
    // date.
    const int64_t later = now + 2 * 3600;
    // One match of each shape the client reads: begin and end, begin only, date and time
    // only, and no topic page.
    nlohmann::json data = nlohmann::json::array({
        {{"livecast_id", 9001},
         {"Title", "NBA常规赛：湖人 vs 凯尔特人"},
         {"LiveUrl", topic + "9001.html"},
         {"VideoBeginTime", at(-60, "10:00")},
         {"VideoEndTime", at(90, "12:30")},
         {"date", date},
         {"time", "10:00"},
         {"m3u8", live}},
        {{"livecast_id", 9002},
         {"Title", "英超：曼联 vs 切尔西"},
         {"LiveUrl", topic + "9002.html"},
         {"VideoBeginTime", at(240, "20:00")},
         {"date", date},
         {"time", "20:00"},
         {"m3u8", live}},
        {{"livecast_id", 9003},
         {"Title", "CBA：北京 vs 广东"},
         {"LiveUrl", topic + "9003.html"},
         {"VideoBeginTime", ""},
         {"VideoEndTime", ""},
         {"date", today ? BeijingDateTime(later, "%Y-%m-%d") : date},
         {"time", today ? BeijingDateTime(later, "%H:%M") : "19:35"},
         {"m3u8", live}},
        {{"livecast_id", 9004},
         {"Title", "中超：国安 vs 申花"},
         {"LiveUrl", ""},
         {"VideoBeginTime", at(-300, "15:30")},
         {"VideoEndTime", at(-180, "17:30")},
         {"date", date},
         {"time", "15:30"},
         {"m3u8", live}},
    });
    ReplyJson(response, {{"result", {{"status", {{"code", 0}}}, {"data", data}}}});
}

void ServeRoomPlaylist(const PortalServer& server, const httplib::Request& request,
                       httplib::Response& response) {
    // The default rid 0 belongs to no programme, so a request without rid gets the 404.
    const int rid = IntParam(request, "rid", 0, 0, 999999999);
    for (const LiveProgramme& live : kLiveProgrammes) {
        if (live.rid == rid) {
            // The stream ends when the programme does; for rid 1 that is CurrentHour() - 3600 +
            // 180 * 60 = CurrentHour() + 7200.
            const int64_t end = CurrentHour() + live.start_hours * 3600 + live.minutes * 60;
            ReplyJson(response, {{"ios", LiveStreamUrl(server, rid, end)}});
            return;
        }
    }
    response.status = 404;
    ReplyJson(response, {{"error", "no such room"}});
}

// Six fixed channels, each with the title on now and the one starting at the next full hour.
void ServeGuide(const PortalServer& server, const httplib::Request&, httplib::Response& response) {
    struct Channel {
        const char* group;
        const char* name;
        const char* title;
        const char* next_title;
    };
    static const Channel kChannels[] = {
        {"央视", "CCTV-1", "新闻联播", "焦点访谈"},
        {"央视", "CCTV-5", "体育新闻", "NBA常规赛"},
        {"央视", "CCTV-新闻", "新闻直播间", "新闻1+1"},
        {"卫视", "湖南卫视", "快乐大本营", "天天向上"},
        {"卫视", "江苏卫视", "非诚勿扰", "一站到底"},
        {"卫视", "东方卫视", "中国达人秀", "东方夜新闻"},
    };
    // next is the next whole hour; each stream address ends one hour after it.
    const int64_t next = CurrentHour() + 3600;
    nlohmann::json data = nlohmann::json::array();
    // rid counts 1 to 6 in table order and picks both the thumbnail and the stream address.
    int rid = 1;
    for (const Channel& channel : kChannels) {
        data.push_back({{"group", channel.group},
                        {"channel", channel.name},
                        {"img", ThumbnailUrl(server, rid, "_tv.jpg")},
                        {"url", LiveStreamUrl(server, rid, next + 3600)},
                        {"title", channel.title},
                        {"nexttime", BeijingDateTime(next, "%H:%M")},
                        {"nexttitle", channel.next_title}});
        ++rid;
    }
    ReplyJson(response, {{"data", data}});
}

// A sliding window over the looping segments, numbered by the wall clock so every client
// sees the same stream; the loop's seam is marked as a discontinuity.
void ServeLivePlaylist(const PortalServer& server, const httplib::Request&,
                       httplib::Response& response) {
    // Segment numbers count 2-second steps of the Unix clock, so all clients requesting within the
    // same step get the same list.
    const int64_t newest = std::time(nullptr) / kLiveSegmentSeconds;
    // With a window of 3, newest 500 gives first 498 and segments 498, 499 and 500.
    const int64_t first = newest - kLiveWindow + 1;
    std::string text =
        "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" + std::to_string(kLiveSegmentSeconds) +
        "\n#EXT-X-MEDIA-SEQUENCE:" + std::to_string(first) + "\n";
    for (int64_t sequence = first; sequence <= newest; ++sequence) {
        // Each multiple of 6 restarts the six files at live0, so a discontinuity tag goes before
        // it, but never before the first entry. For first 502, segments 502 and 503 play live4 and
        // live5, then 504 gets the tag and plays live0.
        if (sequence != first && sequence % kLiveSegmentFiles == 0) {
            text += "#EXT-X-DISCONTINUITY\n";
        }
        text += "#EXTINF:" + std::to_string(kLiveSegmentSeconds) + ".000,\n" +
                server.RootUrl("/hls/seg/" + std::to_string(sequence) + ".ts") + "\n";
    }
    response.set_content(text, "application/vnd.apple.mpegurl");
}

}  // namespace

// Registers the live handlers; the two /hls patterns sit on the root rather than under a service
// base, matching the paths passed to RootUrl above.
void AddLiveRoutes(PortalServer& portal) {
    portal.Get(Service::kOpenPlatform, "/video_pc_client/program_list", ServeProgramList);
    portal.Get(Service::kOpenPlatform, "/sports_all/client_api", ServeSports);
    portal.Get(Service::kLive, "/client4/port/get_m3u8.json", ServeRoomPlaylist);
    portal.Get(Service::kHostedAdmin, "/webservice/askliveprogram.php", ServeGuide);
    portal.GetPattern("/hls/live\\.m3u8", ServeLivePlaylist);
    portal.GetPattern("/hls/seg/([0-9]{1,15})\\.ts", [](PortalServer& server,
                                                        const httplib::Request& request,
                                                        httplib::Response& response) {
        // The pattern allows at most 15 digits, which always fit an int64_t, so stoll cannot
        // overflow here.
        const int64_t sequence = std::stoll(request.matches[1].str());
        // Taking the sequence modulo 6 maps the unbounded clock count onto the six looping files;
        // the remainder is below 6, so the int cast is exact.
        ServeMediaFile(server, LiveSegmentFileName(static_cast<int>(sequence % kLiveSegmentFiles)),
                       "video/mp2t", response);
    });
}

}  // namespace vexa::portal
