// What the cache tests share: reproducible bodies, a server answering byte ranges by
// script, waiting for an item to settle, and reading a cache file's header back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/cache/catch_item.h"
#include "engine/cache/playlist_catch.h"
#include "tests/support/scripted_http_server.h"

namespace cache_test {

std::string MakeBody(size_t size, uint32_t seed = 1);
// body as the gzip program encodes it (for a Content-Encoding: gzip reply).
std::string Gzip(const std::string& body);
// A gzip-encoded reply to any request: 200 with Content-Length, the connection closed after.
vexa::test::ScriptedReply GzipReply(const std::string& body);

// A reply to req serving body: 206 with Content-Range when the request has a Range header
// (and ranges are honoured), else 200 with the whole body.
vexa::test::ScriptedReply RangeReply(const std::string& body,
                                     const vexa::test::ReceivedRequest& req,
                                     bool honour_ranges = true);
// The start of the Range header of req, or -1 when it has none.
int64_t RangeStart(const vexa::test::ReceivedRequest& req);

// Waits until `done` holds, asking it again at each change the item counts (bytes written,
// blocks marked, a change of state), at most timeout_ms; answers whether it held.
bool WaitForItem(CCatchItem* item, const std::function<bool()>& done, int timeout_ms = 20000);
// Waits until the item leaves connecting/downloading (or the time-out); returns its state.
int WaitSettled(CCatchItem* item, int timeout_ms = 20000);
// Waits until `done` holds, asking it again each time the catcher's state or percentage
// changes, at most timeout_ms; answers whether it held.
bool WaitForCatcher(CPlaylistCatch* catcher, const std::function<bool()>& done,
                    int timeout_ms = 30000);

struct CacheHeader {
    bool ranged = false;
    bool complete = false;
    int64_t size = 0;
    int64_t header_size = 0;
    std::vector<uint32_t> map;
    std::string body;  // the bytes after the header
    bool BlockPresent(int64_t block) const {
        return (map[static_cast<size_t>(block >> 5)] & (0x80000000u >> (block & 31))) != 0;
    }
};
CacheHeader ReadCacheFile(const std::string& path);
// Writes a cache file as header describes it (its header_size is worked out from the map).
void WriteCacheFile(const std::string& path, const CacheHeader& header);

// An HLS playlist "index.m3u8" with segments "seg000.ts"... (relative references) made by
// ffmpeg in dir: `seconds` of noisy test video (so the bit rate holds at about kbits) and
// a tone, segments of about one second each.
void MakeHls(const std::string& dir, int seconds, int kbits = 400);

// True when every block the header claims holds the source's bytes.
::testing::AssertionResult MapClaimsOnlyTrueBlocks(const CacheHeader& header,
                                                   const std::string& source);

}  // namespace cache_test
