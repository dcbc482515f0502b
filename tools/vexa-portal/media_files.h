// The generated media the portal serves, and the durations the play lists announce for them.
#pragma once

#include <string>

#include "tools/vexa-portal/catalogue.h"

namespace vexa::portal {

inline constexpr int kSegmentFiles = 3;      // one encoded clip, cut in three
inline constexpr int kSegmentMs = 4000;      // length of each segment
inline constexpr int kLiveSegmentFiles = 6;  // the live stream loops over these
inline constexpr int kLiveSegmentSeconds = 2;
inline constexpr int kThumbnailFiles = 4;

inline std::string SegmentFileName(int index, SegmentFormat format) {
    return "seg" + std::to_string(index) + (format == SegmentFormat::kHlv ? ".hlv" : ".ts");
}
inline std::string LiveSegmentFileName(int index) {
    return "live" + std::to_string(index) + ".ts";
}
inline std::string ThumbnailFileName(int index) {
    return "thumb" + std::to_string(index) + ".jpg";
}
inline constexpr const char* kUploadClipFile = "clip.mp4";

}  // namespace vexa::portal
