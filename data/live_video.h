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

    static constexpr int kOnAir = 0;
    static constexpr int kEnded = 1;
    static constexpr int kNotStarted = 2;
    // kOnAir, kEnded or kNotStarted.
    int getState() const;

    // "result" → "data"; empty on any fault.
    static std::vector<LiveVideo> parseLiveVideoList(std::string_view answer);
    static std::vector<LiveVideo> parseLiveSportsVideoList(std::string_view answer);
    static LiveVideo parseLiveVideo(const nlohmann::json& item);
    static LiveVideo parseLiveSportsVideo(const nlohmann::json& item);
};

}  // namespace vexa
