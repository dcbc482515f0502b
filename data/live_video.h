// A live programme: a TV channel's broadcast or a sports live cast, with its air time.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "data/video.h"

namespace vexa {

class LiveVideo : public Video {
public:
    std::optional<Date> startLiveTime;
    std::optional<Date> endLiveTime;
    std::string epgName;
    int liveType = 0;
    std::string review_url;   // replay
    std::string preview_url;  // trailer
    std::string m3u8_url;     // live playlist
    std::string programName;
    std::string minutes;
    std::string topicUrl;
    std::string dateStr;
    std::string timeStr;

    // 1 finished, 2 not yet started, 0 on air.
    int getState() const;

    // "result" → "data"; empty on any fault.
    static std::vector<LiveVideo> parseLiveVideoList(std::string_view answer);
    static std::vector<LiveVideo> parseLiveSportsVideoList(std::string_view answer);
    static LiveVideo parseLiveVideo(const nlohmann::json& item);
    static LiveVideo parseLiveSportsVideo(const nlohmann::json& item);
};

}  // namespace vexa
