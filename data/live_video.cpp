/*
 * Turns the portal's live listings into LiveVideo records and tells whether one is on air. Both
 * list readers share one path: the answer is read as a document, its "result" then "data" list is
 * walked, and each item goes to the matching single-item reader. That reader fills the start and
 * end of the live window, and getState compares that window with the current time.
 */
#include "data/live_video.h"

#include "data/json_fields.h"
#include "data/utility.h"

namespace vexa {

namespace jf = json_fields;
using nlohmann::json;

namespace {

// A sports cast that does not say when it ends is taken to last two hours.
constexpr std::chrono::seconds kDefaultCastLength{7200};

template <typename Read>
std::vector<LiveVideo> ParseLiveList(std::string_view answer, Read read) {
    const auto document = jf::readDocument(answer);
    // A document that cannot be read passes a null list instead of returning early.
    return jf::readItems(
        document ? jf::listAt(jf::dictionaryAt(&*document, "result"), "data") : nullptr, read);
}

std::optional<Date> BeijingMinutes(const std::string& text) {
    return Utility::dateFromString(text, "yyyy-MM-dd HH:mm");
}

}  // namespace

int LiveVideo::getState() const {
    // Compared in whole seconds: far dates from a service would overflow a finer clock.
    const Date now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    // The end is tested first, so a window whose end precedes its start reads as ended; with no
    // end and no start the item counts as on air.
    if (endLiveTime && now > *endLiveTime) {
        return kEnded;
    }
    if (startLiveTime && now < *startLiveTime) {
        return kNotStarted;
    }
    return kOnAir;
}

LiveVideo LiveVideo::parseLiveVideo(const json& item) {
    LiveVideo live;
    live.title = jf::text(item, "name");
    live.programName = jf::text(item, "program_name");
    live.rid = jf::intValue(item, "kandian_rid");
    // start_time is read as seconds since the epoch and "minites" as a length in minutes: start
    // 1000 with minites 30 ends at 2800.
    const Date start{std::chrono::seconds(jf::intValue(item, "start_time"))};
    live.startLiveTime = start;
    live.endLiveTime = start + std::chrono::minutes(jf::intValue(item, "minites"));
    live.endTime = live.endLiveTime;
    live.topicUrl = jf::text(item, "topic_url");
    return live;
}

LiveVideo LiveVideo::parseLiveSportsVideo(const json& item) {
    LiveVideo live;
    live.livecastId = jf::intValue(item, "livecast_id");
    live.title = jf::text(item, "Title");
    live.programName = jf::text(item, "LiveUrl");
    // An empty LiveUrl leaves topicUrl empty.
    if (!live.programName.empty()) {
        live.topicUrl = live.programName;
    }
    std::string begin = jf::text(item, "VideoBeginTime");
    // Without VideoBeginTime, the separate date and time texts are joined with a space into the
    // same "yyyy-MM-dd HH:mm" form.
    if (begin.empty()) {
        begin = jf::text(item, "date") + " " + jf::text(item, "time");
    }
    live.startLiveTime = BeijingMinutes(begin);
    const std::string end = jf::text(item, "VideoEndTime");
    if (!end.empty()) {
        live.endLiveTime = BeijingMinutes(end);
    } else if (live.startLiveTime) {
        live.endLiveTime = *live.startLiveTime + kDefaultCastLength;
    }
    live.endTime = live.endLiveTime;
    live.m3u8File = jf::text(item, "m3u8");
    return live;
}

std::vector<LiveVideo> LiveVideo::parseLiveVideoList(std::string_view answer) {
    return ParseLiveList(answer, parseLiveVideo);
}

std::vector<LiveVideo> LiveVideo::parseLiveSportsVideoList(std::string_view answer) {
    return ParseLiveList(answer, parseLiveSportsVideo);
}

}  // namespace vexa
