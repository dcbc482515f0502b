// What vexa-play makes of the address it is given: single media or a playlist, and where a
// remote playlist's segments are cached.
#pragma once

#include <string>

// True for what goes through the playlist player: an .m3u8 address or file, or a local
// file that starts like a playlist of either format.
bool looks_like_playlist(const std::string& url);
// True for a local M3U8 file whose first entry is a local file (an HLS folder as ffmpeg
// writes it). The segment cache fetches over http only, and there is nothing to cache:
// such a playlist plays as media, read by FFmpeg's own HLS reader.
bool is_local_hls_folder(const std::string& url);
// Where a remote playlist's segments go when no --cache was given: a folder of its own per
// address, as the cache's files are named by segment number alone.
std::string default_cache_dir(const std::string& url);
