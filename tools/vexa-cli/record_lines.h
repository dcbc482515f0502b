// Records as JSON objects with the records' own field names, one line each.
#pragma once

#include <nlohmann/json.hpp>

#include "data/request_result.h"

namespace vexa::cli {

nlohmann::ordered_json VideoJson(const Video& video);
nlohmann::ordered_json VideoDetailJson(const VideoDetail& detail);
nlohmann::ordered_json LiveVideoJson(const LiveVideo& live);
nlohmann::ordered_json EpgChannelJson(const EpgChannel& channel);
nlohmann::ordered_json CommentJson(const Comment& comment);
nlohmann::ordered_json PlayItemJson(const PlayItem& item);

// The lines for a result: one per record of a list, one for a single record.
std::vector<std::string> RecordLines(const RequestResult& result);

}  // namespace vexa::cli
