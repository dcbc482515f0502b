/*
 * Builds Video records from the portal's JSON answers and formats a few of their fields for
 * display. Most list readers go through ParseList: readDocument parses the answer, ListAt walks a
 * path of keys down to the list, and jf::readItems calls a per-item lambda that copies fields into
 * a fresh Video. The AddressTemplates passed down turn each item's page address or short name into
 * its detail address through videoInfoUrlFor, and fillAddress fills other templates. Answers made
 * of several groups, wrapped in a script or in the music service's shape are handled by their own
 * readers.
 */
#include "data/video.h"

#include <cstdio>
#include <iterator>

#include "data/address_format.h"
#include "data/genre_names.h"
#include "data/html_text.h"
#include "data/json_fields.h"
#include "data/recommended_address.h"
#include "data/utility.h"

namespace vexa {

namespace jf = json_fields;
using nlohmann::json;

namespace {

// "createtime": seconds since 1970, as a text (or a number) that is not empty.
std::optional<Date> SecondsField(const json& item, const char* key) {
    const json* value = jf::valueAt(&item, key);
    // Accepts a number or a non-empty text; a key holding null, an empty text or another kind
    // leaves the date empty.
    if (value == nullptr || !(value->is_number() || jf::hasText(item, key))) {
        return std::nullopt;
    }
    return Date(std::chrono::seconds(jf::intValue(*value)));
}

// The list at the end of a path of dictionaries in a list answer; nullptr when any level is
// missing or of the wrong kind.
const json* ListAt(const std::optional<json>& document, std::initializer_list<const char*> path) {
    if (!document) {
        return nullptr;
    }
    // An empty path returns the document itself.
    const json* level = &*document;
    size_t depth = 0;
    for (const char* key : path) {
        // Each key but the last must name a dictionary, and the last must name a list. Each later
        // lookup is given whatever the previous one returned, including nullptr. Example:
        // {"result", "data"} needs result to be a dictionary that holds a list named data.
        level = ++depth == path.size() ? jf::listAt(level, key) : jf::dictionaryAt(level, key);
    }
    return level;
}

template <typename Read>
std::vector<Video> ParseList(std::string_view answer, std::initializer_list<const char*> path,
                             Read read) {
    return jf::readItems(ListAt(jf::readDocument(answer), path), read);
}

}  // namespace

std::string Video::getDurationString(int seconds) {
    if (seconds <= 0) {
        return "00:00:00";
    }
    char text[32];
    // 3725 seconds gives "01:02:05"; hours are not wrapped at 24.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

std::optional<std::string> Video::getPubTimeString() const {
    if (!pubTime) {
        return std::nullopt;
    }
    return Utility::stringFromDate(*pubTime, "yyyy-MM-dd HH:mm");
}

bool Video::isProgram() const {
    // The five listed channel types count as programs whatever their addresses; any other type
    // counts only as a manual program.
    switch (channelType) {
        case channel_type::kMovie:
        case channel_type::kTeleplay:
        case channel_type::kArts:
        case channel_type::kCartoon:
        case channel_type::kDocumentary:
            return true;
        default:
            return isManualProgram();
    }
}

bool Video::isManual() const {
    return channelType == channel_type::kManualItem;
}

bool Video::isManualProgram() const {
    // Both addresses must be non-empty, so a manual item without a play address is not a program.
    return isManual() && !videoInfoUrl.empty() && !playUrl.empty();
}

std::string Video::cleanHtml(std::string_view text) {
    return stripHtml(text);
}

std::optional<std::string> Video::convertType(std::string_view numbers) {
    if (numbers.empty()) {
        return std::nullopt;
    }
    std::string names;
    size_t start = 0;
    // The <= lets a trailing comma give one last empty piece. When end reaches the size, start
    // becomes size + 1 and the loop stops.
    while (start <= numbers.size()) {
        size_t end = numbers.find(',', start);
        if (end == std::string_view::npos) {
            end = numbers.size();
        }
        // Each piece is wrapped as a JSON text so that jf::intValue converts it the same way it
        // converts service fields.
        const int n = jf::intValue(json(std::string(numbers.substr(start, end - start))));
        // Numbers index kGenreNames from 1, and numbers outside the table are dropped. So "1,3"
        // gives entries 0 and 2 joined by a space, and an input made only of unknown numbers
        // returns an empty text, not none.
        if (n >= 1 && n <= static_cast<int>(kGenreNames.size())) {
            if (!names.empty()) {
                names += ' ';
            }
            names += kGenreNames[static_cast<size_t>(n - 1)];
        }
        start = end + 1;
    }
    return names;
}

Video Video::parseVideoFromPublishSystem(const json& item, int, const AddressTemplates& urls) {
    Video video;
    video.title = jf::text(item, "title");
    const std::string url = jf::text(item, "url");
    // The same url serves as the share address and, through template kind 3, as the info address.
    video.videoInfoUrl = urls.videoInfoUrlFor(3, url);
    video.shareUrl = url;
    video.thumbnailUrl = jf::text(item, "img");
    video.pubTime = SecondsField(item, "createtime");
    // Items read here are always marked kHome.
    video.channelType = channel_type::kHome;
    return video;
}

std::vector<Video> Video::parseVideoListFromPublishSystem(std::string_view answer, int channelType,
                                                          const AddressTemplates& urls) {
    return ParseList(answer, {"result", "data"}, [&](const json& item) {
        return parseVideoFromPublishSystem(item, channelType, urls);
    });
}

Video Video::parseProgramVideo(const json& item, int dataType, int channelType,
                               const AddressTemplates& urls) {
    Video video;
    video.title = jf::text(item, "name");
    video.videoInfoUrl = urls.videoInfoUrlFor(4, jf::text(item, "name_fl"));
    video.thumbnailUrl = jf::text(item, "thumb_12090");
    // Only tablets asking for data type 1 get the other picture: the first "_12090.jpg" is
    // replaced, and 10 is that suffix's length.
    if (urls.config().tabletDevice && dataType == 1) {
        const size_t at = video.thumbnailUrl.find("_12090.jpg");
        if (at != std::string::npos) {
            video.thumbnailUrl.replace(at, 10, "_120160.jpg");
        }
    }
    video.channelType = channelType;
    video.artist = jf::htmlFreeText(item, "artist");
    video.videoCount = jf::text(item, "video_count");
    video.type = jf::htmlFreeText(item, "type");
    video.duration = jf::text(item, "video_length");
    video.score = jf::ratingTimesTen(item, "score");
    return video;
}

std::vector<Video> Video::parseProgramVideoList(std::string_view answer, int dataType,
                                                int channelType, const AddressTemplates& urls) {
    return ParseList(answer, {"data"}, [&](const json& item) {
        return parseProgramVideo(item, dataType, channelType, urls);
    });
}

std::vector<Video> Video::parseRecommendVideoImage(std::string_view answer,
                                                   const AddressTemplates& urls) {
    return ParseList(answer, {"result", "data"}, [&](const json& item) {
        Video video;
        video.title = jf::text(item, "title");
        video.thumbnailUrl = jf::text(item, "img");
        const std::string url = jf::text(item, "url");
        // An address not starting with "http" is taken as a video id and filled into the id
        // template. The item's type text then picks movie or teleplay, and any other text gives
        // arts.
        if (!url.starts_with("http")) {
            video.videoInfoUrl = fillAddress(urls.getVideoInfoUrlWithVideoId(), {url});
            const std::string type = jf::text(item, "type");
            video.channelType = type == "电影"     ? channel_type::kMovie
                                : type == "电视剧" ? channel_type::kTeleplay
                                                   : channel_type::kArts;
        } else {
            // Full addresses go through applyRecommendedAddress and are marked manual, which
            // isProgram accepts only when both the info and play addresses are set.
            applyRecommendedAddress(video, url, urls);
            video.channelType = channel_type::kManualItem;
        }
        return video;
    });
}

std::vector<Video> Video::parseRecommendVideoList(std::string_view answer,
                                                  const AddressTemplates& urls) {
    std::vector<Video> videos;
    const auto document = jf::readDocument(answer);
    // The outer "data" is a list of groups. Each group's own "data" list is read and appended in
    // order, so the result is one flat list.
    const json* groups = ListAt(document, {"data"});
    if (groups == nullptr) {
        return videos;
    }
    for (const auto& group : *groups) {
        auto items = jf::readItems(jf::listAt(&group, "data"), [&](const json& item) {
            Video video;
            // vid is read only when it is present as a non-empty text; otherwise videoId stays 0.
            // channelType is never set here and stays 0.
            if (jf::hasText(item, "vid")) {
                video.videoId = jf::intValue(item, "vid");
            }
            video.title = jf::text(item, "title");
            video.thumbnailUrl = jf::text(item, "pic");
            const std::string url = jf::text(item, "url");
            video.videoInfoUrl = urls.videoInfoUrlFor(3, url);
            video.shareUrl = url;
            return video;
        });
        std::move(items.begin(), items.end(), std::back_inserter(videos));
    }
    return videos;
}

std::vector<Video> Video::parseRelativeVideoList(std::string_view answer, int channelType,
                                                 const AddressTemplates& urls) {
    // The related list sits at data.value. Its items carry only a name and a short name, so only
    // the title, info address and channel are set.
    return ParseList(answer, {"data", "value"}, [&](const json& item) {
        Video video;
        video.title = jf::text(item, "name");
        video.videoInfoUrl = urls.videoInfoUrlFor(4, jf::text(item, "name_fl"));
        video.channelType = channelType;
        return video;
    });
}

std::vector<Video> Video::parseSearchVideoList(std::string_view answer,
                                               const AddressTemplates& urls) {
    return ParseList(answer, {"sp", "result"}, [&](const json& item) {
        Video video;
        // Only positive vids are kept, so 0 or a failed read leaves videoId at 0.
        if (const int vid = jf::intValue(item, "vid"); vid > 0) {
            video.videoId = vid;
        }
        video.title = jf::htmlFreeText(item, "videoname");
        video.description = jf::htmlFreeText(item, "videoinfo");
        video.thumbnailUrl = jf::text(item, "thumburl");
        video.duration = jf::text(item, "videolength");
        video.videoCount = jf::text(item, "videonum");
        video.artist = jf::text(item, "actor");
        const std::string url = jf::text(item, "url");
        video.shareUrl = url;
        video.videoInfoUrl = urls.videoInfoUrlFor(3, url);
        return video;
    });
}

std::vector<Video> Video::parseTopVideoList(std::string_view answer, int channelType,
                                            const AddressTemplates& urls) {
    // The JSON object is cut from the first '{' to the last '}', so "x = {…};" yields "{…}".
    const size_t open = answer.find('{');
    const size_t close = answer.rfind('}');
    const json* items = nullptr;
    // Declared outside the if so that items, which points into it, stays valid for readItems
    // below.
    std::optional<json> document;
    if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
        document = jf::readDocument(answer.substr(open, close - open + 1));
        items = ListAt(document, {"data"});
    }
    // A music-channel answer without a data list is read again, whole, as a music-service answer.
    if (items == nullptr && channelType == channel_type::kMusic) {
        return parseMusicVideoList(answer, urls);
    }
    return jf::readItems(items, [&](const json& item) {
        Video video;
        video.title = jf::htmlFreeText(item, "title");
        const std::string url = jf::text(item, "url");
        video.shareUrl = url;
        video.videoInfoUrl = urls.videoInfoUrlFor(3, url);
        video.channelType = channelType;
        return video;
    });
}

Video Video::parseVideoFromMusicSystem(const json& item, const AddressTemplates& urls) {
    Video video;
    // vid is taken only when it is a JSON text; a numeric vid leaves videoId at 0.
    if (const auto* vid = jf::valueAt(&item, "vid"); vid != nullptr && vid->is_string()) {
        video.videoId = jf::intValue(*vid);
    }
    video.title = jf::htmlFreeText(item, "title");
    const std::string link = jf::text(item, "playlink");
    video.videoInfoUrl = urls.videoInfoUrlFor(3, link);
    video.shareUrl = link;
    video.thumbnailUrl = jf::text(item, "imagelink");
    video.duration = jf::text(item, "time_length");
    video.channelType = channel_type::kMusic;
    // pubdate is read as UTC+8; a missing or malformed text leaves pubTime empty.
    video.pubTime = Utility::dateFromString(jf::text(item, "pubdate"), "yyyy-MM-dd HH:mm:ss");
    return video;
}

std::vector<Video> Video::parseMusicVideoList(std::string_view answer,
                                              const AddressTemplates& urls) {
    const auto document = jf::readDocument(answer);
    const json* data =
        document ? jf::dictionaryAt(jf::dictionaryAt(&*document, "result"), "data") : nullptr;
    // An answer counts as a music list only when result.data.pageStr.page is a text; otherwise
    // nothing is returned, even when a data list is present.
    const json* page = jf::valueAt(jf::dictionaryAt(data, "pageStr"), "page");
    if (page == nullptr || !page->is_string()) {
        return {};
    }
    return jf::readItems(jf::listAt(data, "data"),
                         [&](const json& item) { return parseVideoFromMusicSystem(item, urls); });
}

Video Video::parseUploadVideo(const json& item, int channelType, const AddressTemplates& urls) {
    Video video;
    video.title = jf::text(item, "title");
    video.thumbnailUrl = jf::text(item, "img");
    video.channelType = channelType;
    video.pubTime = SecondsField(item, "createtime");
    video.videoInfoUrl = urls.videoInfoUrlFor(3, jf::text(item, "url"));
    video.duration = jf::text(item, "length");
    video.scid = jf::text(item, "scid");
    return video;
}

std::vector<Video> Video::parseVideoUploadList(std::string_view answer, int channelType,
                                               const AddressTemplates& urls) {
    // Here result itself is the list.
    return ParseList(answer, {"result"},
                     [&](const json& item) { return parseUploadVideo(item, channelType, urls); });
}

std::optional<std::string> Video::parseM3u8Url(std::string_view answer) {
    const auto document = jf::readDocument(answer);
    // Only the top-level "ios" key is read, and only when the document parses.
    const json* ios = document ? jf::valueAt(&*document, "ios") : nullptr;
    if (ios == nullptr || !ios->is_string()) {
        return std::nullopt;
    }
    return ios->get<std::string>();
}

}  // namespace vexa
