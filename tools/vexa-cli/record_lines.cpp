/*
 * Renders a RequestResult as compact JSON text, one line per record. The per-type converters build
 * ordered_json, so keys come out in the order they are set. VideoJson walks the kVideoFields table
 * and skips fields not marked shown. The detail and live converters start from VideoJson's object
 * and append their own keys. RecordLines picks whichever alternative the result holds and dumps
 * each record; plain strings, keywords and counts are wrapped in a one-key object.
 */
#include "tools/vexa-cli/record_lines.h"

#include <type_traits>
#include <variant>

#include "data/video_fields.h"

namespace vexa::cli {
namespace {

// A date becomes the tick count of its duration since the epoch, in whatever unit Date's duration
// uses; an absent date becomes null, so the key still appears.
nlohmann::ordered_json DateJson(const std::optional<Date>& date) {
    return date ? nlohmann::ordered_json(date->time_since_epoch().count())
                : nlohmann::ordered_json(nullptr);
}

// dump() with no indent gives compact text with newlines inside strings escaped, so each record
// stays on exactly one line.
template <typename Record>
void AddLines(const std::vector<Record>& records, nlohmann::ordered_json (*to_json)(const Record&),
              std::vector<std::string>* lines) {
    for (const Record& record : records) {
        lines->push_back(to_json(record).dump());
    }
}

}  // namespace

nlohmann::ordered_json VideoJson(const Video& video) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // The table's order fixes the key order of every video object, and of the detail and live
    // objects built on top of it.
    for (const VideoField& field : kVideoFields) {
        if (!field.shown) {
            continue;
        }
        std::visit(
            [&](auto member) {
                // Only optional dates need converting by hand; every other member type goes
                // through nlohmann's own conversions.
                if constexpr (std::is_same_v<decltype(member), std::optional<Date> Video::*>) {
                    json[field.name] = DateJson(video.*member);
                } else {
                    json[field.name] = video.*member;
                }
            },
            field.member);
    }
    return json;
}

nlohmann::ordered_json VideoDetailJson(const VideoDetail& detail) {
    // VideoJson receives the detail as a Video, so the shown Video fields come first and the
    // detail's own keys follow.
    nlohmann::ordered_json json = VideoJson(detail);
    json["episodeCount"] = detail.episodeCount;
    json["director"] = detail.director;
    json["year"] = detail.year;
    json["relativeVideoUrl"] = detail.relativeVideoUrl;
    json["author"] = detail.author;
    json["shortName"] = detail.shortName;
    json["playTimes"] = detail.playTimes;
    json["commentCount"] = detail.commentCount;
    // Setting an empty array first makes a detail with no children print [] rather than null.
    json["childVideos"] = nlohmann::ordered_json::array();
    for (const Video& child : detail.childVideos) {
        json["childVideos"].push_back(VideoJson(child));
    }
    return json;
}

nlohmann::ordered_json LiveVideoJson(const LiveVideo& live) {
    nlohmann::ordered_json json = VideoJson(live);
    json["startLiveTime"] = DateJson(live.startLiveTime);
    json["endLiveTime"] = DateJson(live.endLiveTime);
    json["epgName"] = live.epgName;
    json["liveType"] = live.liveType;
    json["review_url"] = live.review_url;
    json["preview_url"] = live.preview_url;
    json["m3u8_url"] = live.m3u8_url;
    json["programName"] = live.programName;
    json["minutes"] = live.minutes;
    json["topicUrl"] = live.topicUrl;
    json["dateStr"] = live.dateStr;
    json["timeStr"] = live.timeStr;
    // state is not copied from a member; it is whatever getState returns at the moment of
    // conversion.
    json["state"] = live.getState();
    return json;
}

nlohmann::ordered_json EpgChannelJson(const EpgChannel& channel) {
    return {{"groupName", channel.groupName}, {"channelName", channel.channelName},
            {"image", channel.image},         {"liveUrl", channel.liveUrl},
            {"title", channel.title},         {"nextTitle", channel.nextTitle},
            {"nextTime", channel.nextTime}};
}

nlohmann::ordered_json CommentJson(const Comment& comment) {
    return {
        {"commentTime", comment.commentTime},       {"thumbnailUrl", comment.thumbnailUrl},
        {"commentInfoUrl", comment.commentInfoUrl}, {"commentUsername", comment.commentUsername},
        {"commentDetail", comment.commentDetail},   {"commentMid", comment.commentMid}};
}

nlohmann::ordered_json PlayItemJson(const PlayItem& item) {
    return {{"order", item.order}, {"length", item.length}, {"url", item.url}};
}

// A list gives one line per element, an empty list gives none, and a single VideoDetail gives one
// line.
std::vector<std::string> RecordLines(const RequestResult& result) {
    std::vector<std::string> lines;
    if (const auto* videos = std::get_if<std::vector<Video>>(&result)) {
        AddLines(*videos, &VideoJson, &lines);
    } else if (const auto* detail = std::get_if<VideoDetail>(&result)) {
        lines.push_back(VideoDetailJson(*detail).dump());
    } else if (const auto* lives = std::get_if<std::vector<LiveVideo>>(&result)) {
        AddLines(*lives, &LiveVideoJson, &lines);
    } else if (const auto* channels = std::get_if<std::vector<EpgChannel>>(&result)) {
        AddLines(*channels, &EpgChannelJson, &lines);
    } else if (const auto* comments = std::get_if<std::vector<Comment>>(&result)) {
        AddLines(*comments, &CommentJson, &lines);
    } else if (const auto* items = std::get_if<std::vector<PlayItem>>(&result)) {
        AddLines(*items, &PlayItemJson, &lines);
    } else if (const auto* keywords = std::get_if<std::vector<std::string>>(&result)) {
        for (const std::string& keyword : *keywords) {
            lines.push_back(nlohmann::ordered_json{{"keyword", keyword}}.dump());
        }
    } else if (const auto* text = std::get_if<std::string>(&result)) {
        lines.push_back(nlohmann::ordered_json{{"ios", *text}}.dump());
    } else if (const auto* json = std::get_if<nlohmann::json>(&result)) {
        // A free-form JSON answer is dumped as it is, with nlohmann::json's usual sorted key order
        // rather than insertion order.
        lines.push_back(json->dump());
    } else if (const auto* number = std::get_if<int>(&result)) {
        lines.push_back(nlohmann::ordered_json{{"count", *number}}.dump());
    }
    // A result holding none of the alternatives tested above, such as monostate, yields no lines.
    return lines;
}

}  // namespace vexa::cli
