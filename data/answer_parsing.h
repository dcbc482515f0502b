// Turns an answer into what the receiver of its request gets, by the request's data type.
#pragma once

#include <cstddef>
#include <string_view>

#include "data/address_templates.h"
#include "data/request_result.h"

namespace vexa {

// Data types that select the reader of an answer.
namespace data_type {
inline constexpr int kPublishList = 0;
inline constexpr int kProgramList = 1;
inline constexpr int kArtsProgramList = 2;
inline constexpr int kSimpleVideoInfo = 3;
inline constexpr int kVideoInfo = 4;
inline constexpr int kRecommendImages = 6;
inline constexpr int kRecommendList = 8;
inline constexpr int kText = 10;
inline constexpr int kJson = 11;
inline constexpr int kRelativeList = 12;
inline constexpr int kSearchList = 13;
inline constexpr int kLiveList = 14;
inline constexpr int kEpgList = 15;
inline constexpr int kSearchKeywords = 16;
inline constexpr int kTopList = 17;
inline constexpr int kPlayList = 18;
inline constexpr int kManualRecommendList = 20;
inline constexpr int kMusicList = 21;
inline constexpr int kCommentList = 22;
inline constexpr int kCommentCount = 23;
inline constexpr int kUploadList = 24;
inline constexpr int kCommentReturn = 25;
inline constexpr int kLiveM3u8 = 27;
inline constexpr int kLiveSportsList = 28;
}  // namespace data_type

// The most rows a list answer gives (videos, live programmes, channels, comments, keywords),
// whatever the service sent: screens ask for 50 at most, and each row they get is built and
// drawn. A play list's segments are not rows and are not cut.
inline constexpr size_t kMaxListRows = 200;

// Whether answers of this data type reach the receiver at all: reserved (5, 7, 9, 19) and
// unused (26) data types, and those outside 0 to 28, deliver nothing.
bool deliversResult(int dataType);

// The empty result (std::monostate) for data types that deliver nothing, for answers a
// reader yields none for, and for texts and JSON documents that do not decode.
RequestResult parseAnswer(std::string_view answer, int dataType, int channelType,
                          const AddressTemplates& urls);

}  // namespace vexa
