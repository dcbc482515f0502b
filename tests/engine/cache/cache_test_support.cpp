/*
 * Implements the helpers the cache tests share. Bodies come from a seeded std::mt19937, so any
 * test can rebuild the exact bytes it expects. Replies are built as raw HTTP text for the scripted
 * server, and range replies are derived from the request's Range header. The wait helpers ask a
 * predicate again after each change notice from the item or catcher, under one deadline.
 * ReadCacheFile and WriteCacheFile handle the cache file layout: a 22-byte fixed header, a block
 * map of 32-bit words, then the body.
 */
#include "tests/engine/cache/cache_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace cache_test {

// The same size and seed always give the same bytes; each byte is the low 8 bits of one generator
// draw.
std::string MakeBody(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::string body(size, '\0');
    for (char& c : body) {
        c = static_cast<char>(random() & 0xff);
    }
    return body;
}

// Writes the body to a temporary file and runs gzip on it, which replaces the file with path.gz.
// The -n option keeps name and time out of the output, so equal bodies encode to equal bytes.
std::string Gzip(const std::string& body) {
    const vexa::test::TempDir dir("vexa-gzip");
    const std::string path = dir.WriteFile("body", body);
    const vexa::test::ProcessResult result = vexa::test::RunProcess({"gzip", "-n", path});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return vexa::test::ReadWholeFile(path + ".gz");
}

// Content-Length counts the encoded bytes, not the body's.
vexa::test::ScriptedReply GzipReply(const std::string& body) {
    const std::string encoded = Gzip(body);
    return vexa::test::ScriptedReply{
        "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
        std::to_string(encoded.size()) + "\r\nConnection: close\r\n\r\n" + encoded};
}

// Only the number right after bytes= is read, and stoll stops at the dash, so bytes=8192- gives
// 8192. A header that does not start with bytes=, an empty one included, gives -1.
int64_t RangeStart(const vexa::test::ReceivedRequest& req) {
    const std::string range = req.Header("Range");
    if (range.rfind("bytes=", 0) != 0) {
        return -1;
    }
    return std::stoll(range.substr(6));
}

// With honour_ranges false the Range header is ignored, and the whole body goes out as a 200.
vexa::test::ScriptedReply RangeReply(const std::string& body,
                                     const vexa::test::ReceivedRequest& req, bool honour_ranges) {
    const int64_t start = honour_ranges ? RangeStart(req) : -1;
    vexa::test::ScriptedReply reply;
    if (start < 0) {
        reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body;
        return reply;
    }
    const auto size = static_cast<int64_t>(body.size());
    // A start at or past the end gets a 416 carrying the total size, e.g. start 1000 of a
    // 1000-byte body.
    if (start >= size) {
        reply.bytes = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                      std::to_string(size) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        return reply;
    }
    // The 206 always runs to the last byte: start 8192 of a 10000-byte body gives bytes
    // 8192-9999/10000 and Content-Length 1808.
    reply.bytes = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(start) +
                  "-" + std::to_string(size - 1) + "/" + std::to_string(size) +
                  "\r\nContent-Length: " + std::to_string(size - start) +
                  "\r\nConnection: close\r\n\r\n" + body.substr(static_cast<size_t>(start));
    return reply;
}

namespace {

// Negative once the deadline has passed; callers treat 0 or less as timed out.
int MsLeft(std::chrono::steady_clock::time_point deadline) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                deadline - std::chrono::steady_clock::now())
                                .count());
}

}  // namespace

// Loops because a change does not mean done holds. Each pass reads the count, asks done, then
// waits only past that count, so no change between the two is slept through.
bool WaitForItem(CCatchItem* item, const std::function<bool()>& done, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Read before the look: a change after it ends the wait below.
        const uint64_t seen = item->ChangeCount();
        if (done()) {
            return true;
        }
        const int left = MsLeft(deadline);
        if (left <= 0) {
            return false;
        }
        // The result is not needed: the loop checks done and the deadline again either way.
        item->WaitForChange(seen, left);
    }
}

// The wait's result is ignored and the state read afterwards is returned as it is, so after a
// time-out the caller sees connecting, downloading or idle.
int WaitSettled(CCatchItem* item, int timeout_ms) {
    WaitForItem(
        item,
        [item] {
            const int state = item->GetState();
            return state != ITEM_CONNECTING && state != ITEM_DOWNLOADING && state != ITEM_IDLE;
        },
        timeout_ms);
    return item->GetState();
}

bool WaitForCatcher(CPlaylistCatch* catcher, const std::function<bool()>& done, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The wake signal is registered with the catcher only for this wait and is removed on the
    // single path out of the loop.
    RefPtr<WakeSignal> wake(new WakeSignal);
    catcher->AddStateWake(wake.get());
    bool held = false;
    for (;;) {
        // Same order as WaitForItem: read the count first, then ask done.
        const uint64_t seen = wake->Count();
        held = done();
        const int left = MsLeft(deadline);
        // held comes from done, asked before the deadline is checked, so a predicate that turns
        // true just at the deadline still counts.
        if (held || left <= 0) {
            break;
        }
        wake->WaitPast(seen, left);
    }
    catcher->RemoveStateWake(wake.get());
    return held;
}

// Layout read here, all little-endian: byte 0 is the ranged flag, byte 1 the complete flag, bytes
// 2-9 the size, 10-13 the header size, 18-21 the number of map words, and the map starts at 22.
// Bytes 14-17 are not read. A file shorter than 22 bytes yields a default header.
CacheHeader ReadCacheFile(const std::string& path) {
    const std::string file = vexa::test::ReadWholeFile(path);
    CacheHeader header;
    if (file.size() < 22) {
        return header;
    }
    auto le = [&](size_t at, int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            v |= uint64_t{static_cast<uint8_t>(file[at + i])} << (8 * i);
        }
        return v;
    };
    header.ranged = file[0] == 1;
    header.complete = file[1] == 1;
    header.size = static_cast<int64_t>(le(2, 8));
    header.header_size = static_cast<int64_t>(le(10, 4));
    const auto words = static_cast<size_t>(le(18, 4));
    // Stops at a map word that would run past the end of the file, so a truncated file gives a
    // shorter map instead of a read out of range.
    for (size_t i = 0; i < words && 22 + 4 * i + 4 <= file.size(); ++i) {
        header.map.push_back(static_cast<uint32_t>(le(22 + 4 * i, 4)));
    }
    // When header_size exceeds the file's length, body stays empty.
    if (file.size() >= static_cast<size_t>(header.header_size)) {
        header.body = file.substr(static_cast<size_t>(header.header_size));
    }
    return header;
}

// header_size is always written as 22 + 4 per map word, whatever header.header_size holds (a
// one-word map gives 26); bytes 14-17 stay zero.
void WriteCacheFile(const std::string& path, const CacheHeader& header) {
    std::string file(22 + 4 * header.map.size(), '\0');
    auto put = [&](size_t at, uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            file[at + i] = static_cast<char>(value >> (8 * i));
        }
    };
    file[0] = header.ranged ? 1 : 0;
    file[1] = header.complete ? 1 : 0;
    put(2, static_cast<uint64_t>(header.size), 8);
    put(10, file.size(), 4);
    put(18, header.map.size(), 4);
    for (size_t i = 0; i < header.map.size(); ++i) {
        put(22 + 4 * i, header.map[i], 4);
    }
    vexa::test::WriteWholeFile(path, file + header.body);
}

// -hls_list_size 0 keeps every segment in the playlist. -g 25 at 25 frames a second puts a key
// frame each second, so segments can be cut at about one second.
void MakeHls(const std::string& dir, int seconds, int kbits) {
    const std::string duration = std::to_string(seconds);
    const std::string rate = std::to_string(kbits) + "k";
    const std::vector<std::string> command = {"ffmpeg",
                                              "-hide_banner",
                                              "-loglevel",
                                              "error",
                                              "-y",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "testsrc=size=320x240:rate=25:duration=" + duration,
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "sine=frequency=440:duration=" + duration,
                                              "-vf",
                                              "noise=alls=60:allf=t",
                                              "-c:v",
                                              "mpeg4",
                                              "-b:v",
                                              rate,
                                              "-minrate",
                                              rate,
                                              "-maxrate",
                                              rate,
                                              "-bufsize",
                                              std::to_string(kbits / 2) + "k",
                                              "-g",
                                              "25",
                                              "-c:a",
                                              "aac",
                                              "-f",
                                              "hls",
                                              "-hls_time",
                                              "1",
                                              "-hls_list_size",
                                              "0",
                                              "-hls_segment_filename",
                                              dir + "/seg%03d.ts",
                                              dir + "/index.m3u8"};
    const vexa::test::ProcessResult result = vexa::test::RunProcess(command);
    ASSERT_EQ(result.exit_code, 0) << result.err;
}

::testing::AssertionResult MapClaimsOnlyTrueBlocks(const CacheHeader& header,
                                                   const std::string& source) {
    // Blocks are counted rounding up, so a short last block is compared over its own length. Only
    // blocks the source spans are checked, and unclaimed ones are skipped.
    const auto blocks =
        static_cast<int64_t>((source.size() + kCacheBlockSize - 1) / kCacheBlockSize);
    for (int64_t b = 0; b < blocks; ++b) {
        if (!header.BlockPresent(b)) {
            continue;
        }
        const size_t start = static_cast<size_t>(b * kCacheBlockSize);
        const size_t length = std::min(source.size() - start, static_cast<size_t>(kCacheBlockSize));
        // A claimed block fails both when the body is too short to hold it and when its bytes
        // differ.
        if (header.body.size() < start + length ||
            header.body.compare(start, length, source, start, length) != 0) {
            return ::testing::AssertionFailure() << "block " << b << " is claimed but not on disk";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace cache_test
