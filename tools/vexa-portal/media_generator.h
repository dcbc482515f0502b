// Makes the portal's media with the ffmpeg CLI: one short encoded clip, cut into MPEG-TS
// segments, FLV segments with a keyframe index, an MP4 for uploads, a looping live stream and
// a few thumbnails. Files that already exist are kept, so only the first start is slow.
#pragma once

#include <filesystem>
#include <string>

namespace vexa::portal {

// ffmpeg_binary: "ffmpeg" looks it up in PATH.
bool GenerateMissingMedia(const std::filesystem::path& dir, const std::string& ffmpeg_binary,
                          std::string* error);

}  // namespace vexa::portal
