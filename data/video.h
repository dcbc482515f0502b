// One catalogue item as the screens show it and the player plays it, and the readers that
// turn the portal's JSON list answers into such items.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/address_templates.h"
#include "data/date.h"

namespace vexa {

class Video {
public:
    std::string description;
    std::string duration;  // seconds as text, or already "hh:mm:ss"
    std::string playUrl;
    int channelType = 0;
    std::string thumbnailUrl;
    std::string title;
    int videoId = 0;
    std::string videoInfoUrl;
    std::string shareUrl;
    std::string artist;
    std::string type;
    std::optional<Date> pubTime;
    std::string videoCount;
    int score = 0;  // rating × 10
    std::string m3u8File;
    int playPosition = 0;  // milliseconds; -1 means watched to the end
    std::string channel;   // comment channel
    std::string newsid;    // comment thread
    std::string scid;      // uploaded clip
    int rid = 0;           // live room
    std::optional<Date> endTime;
    int livecastId = 0;
    int downloadId = 0;  // the download row this record plays from; 0 for none

    const std::string& getDescription() const { return description; }
    const std::string& getChannel() const { return channel; }
    const std::string& getNewsid() const { return newsid; }

    // "hh:mm:ss"; hours above 99 in full, "00:00:00" for 0 or less.
    static std::string getDurationString(int seconds);
    // "yyyy-MM-dd HH:mm" in the device's time zone; none without a publication time.
    std::optional<std::string> getPubTimeString() const;
    bool isProgram() const;
    bool isManual() const;
    bool isManualProgram() const;

    // Entities and markup taken out of a text the services send with HTML in it.
    static std::string cleanHtml(std::string_view text);
    // The genre names of a comma-separated list of genre numbers; none for an empty input.
    static std::optional<std::string> convertType(std::string_view numbers);

    // Readers of the list answers. A level of the wrong kind, invalid UTF-8 or invalid JSON
    // gives the empty list; items that are not dictionaries are skipped.
    static std::vector<Video> parseVideoListFromPublishSystem(std::string_view answer,
                                                              int channelType,
                                                              const AddressTemplates& urls);
    static std::vector<Video> parseProgramVideoList(std::string_view answer, int dataType,
                                                    int channelType, const AddressTemplates& urls);
    static std::vector<Video> parseRecommendVideoImage(std::string_view answer,
                                                       const AddressTemplates& urls);
    static std::vector<Video> parseRecommendVideoList(std::string_view answer,
                                                      const AddressTemplates& urls);
    static std::vector<Video> parseRelativeVideoList(std::string_view answer, int channelType,
                                                     const AddressTemplates& urls);
    static std::vector<Video> parseSearchVideoList(std::string_view answer,
                                                   const AddressTemplates& urls);
    // The answer is a script assignment around the JSON object; the music channel's daily
    // list comes from the music service instead and is read as such.
    static std::vector<Video> parseTopVideoList(std::string_view answer, int channelType,
                                                const AddressTemplates& urls);
    static std::vector<Video> parseMusicVideoList(std::string_view answer,
                                                  const AddressTemplates& urls);
    static std::vector<Video> parseVideoUploadList(std::string_view answer, int channelType,
                                                   const AddressTemplates& urls);
    // The live playlist address under "ios"; none when absent or not a text.
    static std::optional<std::string> parseM3u8Url(std::string_view answer);

    // Readers of one item (a JSON dictionary).
    static Video parseVideoFromPublishSystem(const nlohmann::json& item, int channelType,
                                             const AddressTemplates& urls);
    static Video parseProgramVideo(const nlohmann::json& item, int dataType, int channelType,
                                   const AddressTemplates& urls);
    static Video parseVideoFromMusicSystem(const nlohmann::json& item,
                                           const AddressTemplates& urls);
    static Video parseUploadVideo(const nlohmann::json& item, int channelType,
                                  const AddressTemplates& urls);
};

}  // namespace vexa
