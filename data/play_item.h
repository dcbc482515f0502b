// One media segment of a video's play list, and the local playlist the engine plays them from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vexa {

struct PlayItem {
    int order = 0;   // position in the play list
    int length = 0;  // milliseconds
    std::string url;
    // The name the play list gives its video (the same on every item); empty when none. A
    // video known only by its id takes its title from here.
    std::string videoName;

    // The playlist text for the items: "#EXTM3U", the seek-mode tag when the first address
    // is an "hlv" segment, one "#EXTINF:" line (whole seconds) and address per item,
    // "#EXT-X-ENDLIST"; the empty text when no item is usable. An item is usable when its
    // address, without surrounding blanks, is one web address (isWebAddress: http or https, a
    // host, no blank or line break inside); lengths count from 0 to a day. `duration` gets the sum
    // of the lengths.
    static std::string m3u8Text(const std::vector<PlayItem>& items, int64_t& duration);

    // Writes the playlist as <videoCachePath>/<videoId>/<videoId>.m3u8 and returns its path;
    // a file there with other text is replaced. None when no item is usable, the folder
    // cannot be created or the file cannot be written.
    static std::optional<std::filesystem::path> toM3U8File(
        const std::vector<PlayItem>& items, int videoId, int64_t& duration,
        const std::filesystem::path& videoCachePath);
};

}  // namespace vexa
