// What a receiver gets for a completed request: the records its data type's reader made, a
// text, a JSON document, a number, the raw bytes of an image, or nothing (the empty result).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "data/comment.h"
#include "data/epg_channel.h"
#include "data/live_video.h"
#include "data/play_item.h"
#include "data/video.h"
#include "data/video_detail.h"

namespace vexa {

using RequestResult =
    std::variant<std::monostate, std::vector<Video>, VideoDetail, std::vector<LiveVideo>,
                 std::vector<EpgChannel>, std::vector<std::string>, std::vector<PlayItem>,
                 std::vector<Comment>, std::string, nlohmann::json, int, std::vector<uint8_t>>;

}  // namespace vexa
