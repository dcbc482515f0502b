/*
 * Reads the detail and comment answers into VideoDetail values, child Video episodes and Comment
 * records. parseSimpleVideoInfo accepts two shapes of one answer. parseVideoInfo reads a program's
 * info dictionary and its list of episodes, and derives several addresses from the short name
 * through the AddressTemplates. The comment readers pull a list, a total or a status code from
 * result. All of them start from jf::readDocument and fall back to none or a fixed default when
 * the expected level is missing.
 */
#include "data/video_detail.h"

#include "data/address_format.h"
#include "data/json_fields.h"
#include "data/utility.h"

namespace vexa {

namespace jf = json_fields;
using nlohmann::json;

namespace {

bool HasValue(const json& item, const char* key) {
    const auto* value = jf::valueAt(&item, key);
    // True for a number or a non-empty text, so a null or empty value leaves the detail's default
    // in place.
    return value != nullptr && (value->is_number() || jf::hasText(item, key));
}

std::string AfterLast(const std::string& text, char separator) {
    const size_t at = text.rfind(separator);
    // Gives the text after the last separator, or the whole text when there is none: "a=1&b=2"
    // with '&' gives "b=2".
    return at == std::string::npos ? text : text.substr(at + 1);
}

}  // namespace

std::optional<VideoDetail> VideoDetail::parseSimpleVideoInfo(std::string_view answer,
                                                             const AddressTemplates& urls) {
    const auto document = jf::readDocument(answer);
    // Anything but a JSON object gives none.
    if (!document || !document->is_object()) {
        return std::nullopt;
    }
    const json& root = *document;
    VideoDetail detail;
    // In the shape with a data dictionary, only a positive sd_vid and the name are taken, and
    // nothing else from the root is read.
    if (const json* data = jf::dictionaryAt(&root, "data")) {
        if (const int vid = jf::intValue(*data, "sd_vid"); vid > 0) {
            detail.videoId = vid;
        }
        detail.title = jf::text(*data, "name");
        return detail;
    }
    // A numeric result of 0 means there is no detail; any other result, or none at all, falls
    // through to the flat shape.
    if (const json* result = jf::valueAt(&root, "result");
        result != nullptr && result->is_number() && result->get<double>() == 0) {
        return std::nullopt;
    }
    detail.videoId = jf::intValue(root, "vid");
    detail.title = jf::htmlFreeText(root, "title");
    detail.description = jf::htmlFreeText(root, "desc");
    // time_length is in milliseconds: 125000 gives "00:02:05". A text value leaves duration empty.
    if (const json* length = jf::valueAt(&root, "time_length"); length && length->is_number()) {
        detail.duration = getDurationString(jf::intValue(*length) / 1000);
    }
    detail.type = jf::text(root, "category_name");
    const std::string link = jf::text(root, "playlink");
    detail.videoInfoUrl = urls.videoInfoUrlFor(3, link);
    detail.shareUrl = link;
    detail.thumbnailUrl = jf::text(root, "imagelink");
    // The first "_1.jpg" becomes "_2.jpg"; 6 is that suffix's length.
    if (const size_t at = detail.thumbnailUrl.find("_1.jpg"); at != std::string::npos) {
        detail.thumbnailUrl.replace(at, 6, "_2.jpg");
    }
    detail.author = jf::text(root, "nick_name");
    // Here pubdate is read in the device zone, while the music list reads its pubdate as UTC+8.
    detail.pubTime =
        Utility::dateFromDeviceString(jf::text(root, "pubdate"), "yyyy-MM-dd HH:mm:ss");
    detail.playTimes = jf::intValue(root, "play_times");
    detail.commentCount = jf::countValue(root, "comment");
    // channel and newsid are taken together, and only when a channel key exists.
    if (jf::valueAt(&root, "channel") != nullptr) {
        detail.channel = jf::text(root, "channel");
        detail.newsid = jf::text(root, "newsid");
    }
    return detail;
}

Video VideoDetail::parseChildVideo(const json& item, const AddressTemplates& urls) {
    Video video;
    video.title = jf::text(item, "name");
    if (const int vid = jf::intValue(item, "sd_vid"); vid > 0) {
        video.videoId = vid;
    }
    if (const int ipad = jf::intValue(item, "ipad_vid"); ipad > 0) {
        // ipad_vid is filled into the play template; without a positive one, playUrl stays empty.
        video.playUrl = fillAddress(urls.getPlayUrl(), {int64_t{ipad}});
    }
    return video;
}

std::optional<VideoDetail> VideoDetail::parseVideoInfo(std::string_view answer,
                                                       const AddressTemplates& urls) {
    const auto document = jf::readDocument(answer);
    const json* data = document ? jf::dictionaryAt(&*document, "data") : nullptr;
    // data must be a dictionary that holds an info dictionary; otherwise the result is none.
    const json* info = jf::dictionaryAt(data, "info");
    if (info == nullptr) {
        return std::nullopt;
    }
    VideoDetail detail;
    detail.title = jf::text(*info, "name");
    detail.description = jf::htmlFreeText(*info, "desc");
    if (jf::valueAt(info, "thumb_400300") != nullptr) {
        detail.thumbnailUrl = jf::text(*info, "thumb_400300");
    }
    // The HasValue guards keep episodeCount, year and commentCount at their defaults when the
    // field is null or empty.
    if (HasValue(*info, "total_video")) {
        detail.episodeCount = jf::intValue(*info, "total_video");
    }
    detail.videoCount = jf::text(*info, "video_count");
    detail.director = jf::text(*info, "director");
    detail.artist = jf::text(*info, "artist");
    // The short name gives the info, share and related-list addresses together; without it, all
    // three stay empty.
    if (jf::valueAt(info, "name_fl") != nullptr) {
        detail.shortName = jf::text(*info, "name_fl");
        detail.videoInfoUrl = urls.videoInfoUrlFor(3, detail.shortName);
        detail.shareUrl = fillAddress(urls.getShareUrl(), {detail.shortName});
        detail.relativeVideoUrl = fillAddress(urls.getRelativeVideoUrl(), {detail.shortName});
    }
    if (HasValue(*info, "pyear")) {
        detail.year = jf::intValue(*info, "pyear");
    }
    detail.score = jf::ratingTimesTen(*info, "score");
    if (HasValue(*info, "comment")) {
        detail.commentCount = jf::countValue(*info, "comment");
    }
    if (jf::hasText(*info, "type")) {
        // convertType gives none only for empty input, which hasText already excludes; value_or
        // keeps type a plain text either way.
        detail.type = convertType(jf::text(*info, "type")).value_or("");
    }
    detail.childVideos = jf::readItems(
        jf::listAt(data, "video"), [&](const json& child) { return parseChildVideo(child, urls); });
    // The detail plays as its first episode, so videoId is that child's id, which is 0 when the
    // child had no positive sd_vid.
    if (!detail.childVideos.empty()) {
        detail.videoId = detail.childVideos.front().videoId;
    }
    return detail;
}

Comment VideoDetail::parseComment(const json& item) {
    Comment comment;
    comment.commentUsername = jf::text(item, "nick");
    comment.commentDetail = jf::text(item, "content");
    comment.commentTime = jf::text(item, "time");
    // thumbnailUrl is the value after the last '=' in the last '&' part of config: "u=1&face=pic"
    // gives "face=pic" and then "pic".
    comment.thumbnailUrl = AfterLast(AfterLast(jf::text(item, "config"), '&'), '=');
    comment.commentMid = jf::text(item, "mid");
    return comment;
}

std::vector<Comment> VideoDetail::parseCommentInfo(std::string_view answer) {
    const auto document = jf::readDocument(answer);
    return jf::readItems(
        document ? jf::listAt(jf::dictionaryAt(&*document, "result"), "cmntlist") : nullptr,
        parseComment);
}

int VideoDetail::parseCommentNum(std::string_view answer) {
    const auto document = jf::readDocument(answer);
    const json* count =
        document ? jf::dictionaryAt(jf::dictionaryAt(&*document, "result"), "count") : nullptr;
    // 0 when result.count is missing.
    return count == nullptr ? 0 : jf::countValue(*count, "total");
}

int VideoDetail::parseCommentReturn(std::string_view answer) {
    const auto document = jf::readDocument(answer);
    const json* status =
        document ? jf::dictionaryAt(jf::dictionaryAt(&*document, "result"), "status") : nullptr;
    const json* code = jf::valueAt(status, "code");
    // 1 when the status code is missing; otherwise the code as the answer gives it.
    return code == nullptr ? 1 : jf::intValue(*code);
}

}  // namespace vexa
