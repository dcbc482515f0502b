// A TV channel of the programme guide with what is on air and what comes next.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

struct EpgChannel {
    std::string groupName;
    std::string channelName;
    std::string image;
    std::string liveUrl;
    std::string title;  // on air
    std::string nextTitle;
    std::string nextTime;

    // "data"; items that are not dictionaries are skipped; empty on any fault.
    static std::vector<EpgChannel> parseEpgChannelList(std::string_view answer);
    static EpgChannel parseEpgChannel(const nlohmann::json& item);
};

}  // namespace vexa
