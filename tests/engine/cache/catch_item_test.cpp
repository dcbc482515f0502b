/*
 * Tests the cache item that downloads one segment into a cache file and serves it to a reader
 * while it arrives. Each test builds an item over a temporary path with NewItem and points it at a
 * real web server fixture or at a scripted server whose replies can be cut, stalled or throttled.
 * It starts the fetch, waits for the item to settle, then checks the item's state, the requests
 * the server saw and the file read back through ReadCacheFile. Most tests stop the item with
 * WaitStopped before looking at the file or the request log.
 */
#include "engine/cache/catch_item.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>

#include "engine/base/status.h"
#include "tests/engine/cache/cache_test_support.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_server_fixture.h"

namespace {

using cache_test::MakeBody;
using cache_test::MapClaimsOnlyTrueBlocks;
using cache_test::RangeReply;
using cache_test::RangeStart;
using cache_test::ReadCacheFile;
using cache_test::WaitSettled;
using vexa::test::ReceivedRequest;
using vexa::test::ScriptedHttpServer;
using vexa::test::ScriptedReply;
using vexa::test::TempDir;
using vexa::test::WebServerFixture;
using vexa::test::WebServerOptions;

RefPtr<CCatchItem> NewItem(const std::string& url, const std::string& path) {
    return RefPtr<CCatchItem>(new CCatchItem(url.c_str(), path.c_str(), 0));
}

// Reads until ReadNext returns 0 or less. The 5000 ms wait per call lets the reader sit out gaps
// in a download that is still running.
std::string ReadAllThroughReader(CCatchItem* item) {
    std::string out;
    char buffer[7000];  // not a block multiple, so reads straddle blocks
    for (;;) {
        const int n = item->ReadNext(buffer, sizeof buffer, 5000);
        if (n <= 0) {
            return out;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
}

// Runs the same test against each server kind listed in INSTANTIATE_TEST_SUITE_P below.
class RealServer : public ::testing::TestWithParam<vexa::test::WebServerKind> {};

TEST_P(RealServer, DownloadsAndASecondItemNeedsNoNetwork) {
    WebServerOptions options;
    options.kind = GetParam();
    WebServerFixture server(options);
    // Five blocks and 1234 bytes: six blocks, the last one short.
    const std::string body = MakeBody(5 * kCacheBlockSize + 1234);
    server.WriteFile("seg.ts", body);
    TempDir dir;
    const std::string path = dir.path() + "/0.mav";

    RefPtr<CCatchItem> item = NewItem(server.Url("/seg.ts"), path);
    // With force range set, the tests below see a Range header even on a first request starting at
    // 0.
    item->SetForceRange(true);
    // The reader is opened before the fetch starts, so it reads while bytes arrive.
    item->OpenReader();
    EXPECT_EQ(item->StartFetch(), ITEM_CONTROL_RUNNING);
    EXPECT_EQ(ReadAllThroughReader(item.get()), body)
        << "a reader that starts at once waits for data";
    ASSERT_EQ(WaitSettled(item.get()), ITEM_COMPLETE);
    EXPECT_TRUE(item->IsSeekable());
    EXPECT_EQ(item->GetSize(), static_cast<int64_t>(body.size()));
    EXPECT_FLOAT_EQ(item->GetProgress(), 1.0f);
    item->CloseReader();
    EXPECT_EQ(item->WaitStopped(), ITEM_CONTROL_STOPPED);

    const cache_test::CacheHeader header = ReadCacheFile(path);
    EXPECT_TRUE(header.ranged);
    EXPECT_TRUE(header.complete);
    EXPECT_EQ(header.size, static_cast<int64_t>(body.size()));
    // One map word covers 32 blocks, so six blocks need one: 22 + 4 = 26.
    EXPECT_EQ(header.header_size, 22 + 4);
    // BlockPresent tests bit 0x80000000 >> block, so blocks 0 to 5 are the top six bits,
    // 0xfc000000.
    EXPECT_EQ(header.map, std::vector<uint32_t>{0xfc000000u});
    EXPECT_EQ(header.body, body);

    const size_t requests = server.AccessLog(1).size();
    RefPtr<CCatchItem> again = NewItem(server.Url("/seg.ts"), path);
    again->StartFetch();
    EXPECT_EQ(WaitSettled(again.get()), ITEM_COMPLETE);
    EXPECT_EQ(again->GetSize(), static_cast<int64_t>(body.size()));
    EXPECT_FLOAT_EQ(again->GetProgress(), 1.0f);
    again->WaitStopped();
    // A request the stopped item had made would be logged before one made after it.
    server.WriteFile("marker.ts", "x");
    RefPtr<CCatchItem> marker = NewItem(server.Url("/marker.ts"), dir.path() + "/1.mav");
    marker->StartFetch();
    EXPECT_EQ(WaitSettled(marker.get()), ITEM_COMPLETE);
    marker->WaitStopped();
    // Every log line after the earlier count must be the marker's, so the second item made no
    // request of its own.
    const std::vector<std::string> log = server.AccessLog(requests + 1);
    ASSERT_GT(log.size(), requests);
    for (size_t i = requests; i < log.size(); ++i) {
        EXPECT_NE(log[i].find("/marker.ts"), std::string::npos)
            << "a complete file needs no request: " << log[i];
    }
}

INSTANTIATE_TEST_SUITE_P(LighttpdAndNginx, RealServer,
                         ::testing::Values(vexa::test::WebServerKind::kLighttpd,
                                           vexa::test::WebServerKind::kNginx));

TEST(CatchItem, CutConnectionResumesAtTheFirstMissingBlock) {
    const std::string body = MakeBody(6 * kCacheBlockSize);
    const size_t cut_body_at = 2 * kCacheBlockSize + 5000;
    ScriptedHttpServer server;
    std::atomic<int> replies{0};
    server.SetHandler([&](const ReceivedRequest& req) {
        ScriptedReply reply = RangeReply(body, req);
        if (replies++ == 0) {
            // cut_after counts bytes of the whole reply, so the header length (reply size less
            // body size) is added. The connection drops 5000 bytes into block 2, and only the
            // first reply is cut.
            reply.cut_after = reply.bytes.size() - body.size() + cut_body_at;
        }
        return reply;
    });
    TempDir dir;
    const std::string path = dir.path() + "/0.mav";
    RefPtr<CCatchItem> item = NewItem(server.Url("/seg.ts"), path);
    item->SetForceRange(true);
    item->StartFetch();
    ASSERT_EQ(WaitSettled(item.get()), ITEM_COMPLETE);
    item->WaitStopped();
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(RangeStart(requests[0]), 0);
    // Blocks 0 and 1 arrived whole before the cut; the second request starts at the boundary of
    // block 2, not at the byte where the cut fell.
    EXPECT_EQ(RangeStart(requests[1]), 2 * kCacheBlockSize);
    EXPECT_EQ(ReadCacheFile(path).body, body);
}

// A download stopped half-way leaves a file whose map claims only blocks that are there; a
// later item asks for the first missing block in its first request and resumes there with
// a 206, or asks again from 0 when the server answers 200.
TEST(CatchItem, ResumesAcrossItemsOrRestartsWhenTheServerIgnoresRanges) {
    const std::string body = MakeBody(20 * kCacheBlockSize + 77);
    for (const bool honour_ranges : {true, false}) {
        SCOPED_TRACE(honour_ranges ? "206" : "200");
        TempDir dir;
        const std::string path = dir.path() + "/0.mav";
        {
            ScriptedHttpServer slow;
            slow.SetHandler([&](const ReceivedRequest& req) {
                ScriptedReply reply = RangeReply(body, req);
                // Throttled so the item can be stopped part way, after 8 blocks are written but
                // well before all 20.
                reply.bytes_per_second = 400 * 1024;
                return reply;
            });
            RefPtr<CCatchItem> first = NewItem(slow.Url("/seg.ts"), path);
            first->SetForceRange(true);
            first->StartFetch();
            ASSERT_TRUE(cache_test::WaitForItem(
                first.get(), [&] { return first->GetWritten() >= 8 * kCacheBlockSize; }));
            first->StopFetch();
            first->WaitStopped();
            EXPECT_EQ(first->GetState(), ITEM_STOPPED);
        }
        const cache_test::CacheHeader partial = ReadCacheFile(path);
        EXPECT_TRUE(MapClaimsOnlyTrueBlocks(partial, body));
        int64_t first_missing = 0;
        // Finds the first block the map does not claim; the second item's first request must start
        // there.
        while (partial.BlockPresent(first_missing)) {
            ++first_missing;
        }
        ASSERT_GE(first_missing, 7);

        ScriptedHttpServer server;
        server.SetHandler(
            [&](const ReceivedRequest& req) { return RangeReply(body, req, honour_ranges); });
        RefPtr<CCatchItem> second = NewItem(server.Url("/seg.ts"), path);
        second->SetForceRange(true);
        second->StartFetch();
        ASSERT_EQ(WaitSettled(second.get()), ITEM_COMPLETE);
        second->WaitStopped();
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), honour_ranges ? 1u : 2u);
        EXPECT_EQ(RangeStart(requests[0]), first_missing * kCacheBlockSize);
        if (!honour_ranges) {
            EXPECT_EQ(RangeStart(requests[1]), 0) << "a 200 makes it start again from 0";
        }
        EXPECT_EQ(ReadCacheFile(path).body, body);
    }
}

// However many blocks one read of the body asks for, the download stops before a block the
// file already holds and goes on after it. Blocks 2 and 3 of the file hold bytes of their own
// here, so that fetching them again shows.
TEST(CatchItem, BlocksTheFileHoldsAreNotFetchedAgain) {
    const std::string body = MakeBody(12 * kCacheBlockSize + 100);
    TempDir dir;
    const std::string path = dir.path() + "/0.mav";
    cache_test::CacheHeader partial;
    partial.ranged = true;
    partial.size = static_cast<int64_t>(body.size());
    // The map word 0x30000000 claims only blocks 2 and 3 (bits 0x80000000 >> 2 and >> 3). The body
    // is four blocks of 'x', so blocks 0 and 1 exist on disk but are unclaimed.
    partial.map = {0x30000000u};
    partial.body = std::string(4 * kCacheBlockSize, 'x');
    cache_test::WriteCacheFile(path, partial);

    ScriptedHttpServer server;
    server.SetHandler([&](const ReceivedRequest& req) { return RangeReply(body, req); });
    RefPtr<CCatchItem> item = NewItem(server.Url("/seg.ts"), path);
    item->SetForceRange(true);
    item->StartFetch();
    ASSERT_EQ(WaitSettled(item.get()), ITEM_COMPLETE);
    item->WaitStopped();
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The first request starts at 0 and must stop before block 2; the next one begins at block 4.
    EXPECT_EQ(RangeStart(requests[0]), 0);
    EXPECT_EQ(RangeStart(requests[1]), 4 * kCacheBlockSize);
    // Fetched bytes are the whole body less the two blocks the file held.
    EXPECT_EQ(item->GetFetchedBytes(), static_cast<int64_t>(body.size()) - 2 * kCacheBlockSize);
    const std::string cached = ReadCacheFile(path).body;
    const auto two_blocks = static_cast<size_t>(2 * kCacheBlockSize);
    ASSERT_EQ(cached.size(), body.size());
    EXPECT_TRUE(cached.compare(0, two_blocks, body, 0, two_blocks) == 0) << "blocks 0 and 1";
    EXPECT_EQ(cached.substr(two_blocks, two_blocks).find_first_not_of('x'), std::string::npos)
        << "blocks 2 and 3 were written over";
    EXPECT_TRUE(cached.compare(2 * two_blocks, std::string::npos, body, 2 * two_blocks) == 0)
        << "blocks 4 on";
}

TEST(CatchItem, RangeNotSatisfiableIsAskedAgainWithoutRange) {
    const std::string body = MakeBody(1000);
    ScriptedHttpServer server;
    // The 416 claims an empty resource; the item must then ask again without a Range header and
    // take the 200.
    server.Enqueue(ScriptedReply::Status(416, "Range Not Satisfiable", "Content-Range: bytes */0"));
    server.Enqueue(ScriptedReply::Ok(body));
    TempDir dir;
    RefPtr<CCatchItem> item = NewItem(server.Url("/seg.ts"), dir.path() + "/0.mav");
    item->SetKind(0);
    item->SetForceRange(true);
    item->StartFetch();
    ASSERT_EQ(WaitSettled(item.get()), ITEM_COMPLETE);
    item->WaitStopped();
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(RangeStart(requests[0]), 0);
    EXPECT_EQ(requests[1].Header("Range"), "");
    EXPECT_EQ(ReadCacheFile(dir.path() + "/0.mav").body, body);
}

// A gzip-encoded segment is cached as the bytes it decodes to, and the file says how many there
// are. The encoded length once stood for the segment's size: a reader stopped there, and the
// map of the first bytes claimed the whole segment, so that a download that failed part way
// (a full disk) was complete on its next start.
TEST(CatchItem, AnEncodedBodyIsCachedAsTheBytesItDecodesTo) {
    std::string body;
    for (int i = 0; i < 100; ++i) {
        body += MakeBody(188 * 20, 7);  // repeats, so that it encodes to a tenth of its size
    }
    ScriptedHttpServer server;
    server.Enqueue(cache_test::GzipReply(body));
    TempDir dir;
    const std::string path = dir.path() + "/0.mav";
    RefPtr<CCatchItem> item = NewItem(server.Url("/seg.ts"), path);
    item->OpenReader();
    item->StartFetch();
    const std::string read = ReadAllThroughReader(item.get());
    EXPECT_EQ(read.size(), body.size());
    EXPECT_TRUE(read == body);
    ASSERT_EQ(WaitSettled(item.get()), ITEM_COMPLETE);
    EXPECT_EQ(item->GetSize(), static_cast<int64_t>(body.size()));
    EXPECT_FALSE(item->IsSeekable()) << "ranges of an encoded body are not the segment's";
    item->CloseReader();
    item->WaitStopped();
    const cache_test::CacheHeader header = ReadCacheFile(path);
    EXPECT_TRUE(header.complete);
    EXPECT_FALSE(header.ranged);
    EXPECT_EQ(header.size, static_cast<int64_t>(body.size()));
    EXPECT_TRUE(header.body == body);
}

// One row: the body length, the kind set on the item, the state it must settle in and the error
// code it must report.
struct UnsizedCase {
    size_t length;
    int kind;
    int state;
    int error_code;
};

class UnsizedBody : public ::testing::TestWithParam<UnsizedCase> {};

TEST_P(UnsizedBody, TransportStreamsMustEndOnAPacket) {
    const UnsizedCase& c = GetParam();
    const std::string body = MakeBody(c.length);
    ScriptedHttpServer server;
    // No Content-Length: the end of the body is known only when the server closes the connection.
    server.Enqueue(ScriptedReply{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body});
    TempDir dir;
    RefPtr<CCatchItem> item = NewItem(server.Url("/seg.ts"), dir.path() + "/0.mav");
    item->SetKind(c.kind);
    item->StartFetch();
    ASSERT_EQ(WaitSettled(item.get()), c.state);
    item->WaitStopped();
    EXPECT_EQ(item->GetErrorCode(), c.error_code);
    if (c.state == ITEM_COMPLETE) {
        EXPECT_EQ(item->GetSize(), static_cast<int64_t>(c.length));
        EXPECT_FLOAT_EQ(item->GetProgress(), 1.0f);
        const cache_test::CacheHeader header = ReadCacheFile(dir.path() + "/0.mav");
        EXPECT_TRUE(header.complete);
        EXPECT_EQ(header.size, static_cast<int64_t>(c.length));
        EXPECT_EQ(header.body, body);
    }
}

// 1000 whole 188-byte units complete under kind 1. Five extra bytes fail under kind 1 with
// ENGINE_ESHORT, while the same length completes under kind 0.
INSTANTIATE_TEST_SUITE_P(Table, UnsizedBody,
                         ::testing::Values(UnsizedCase{188 * 1000, 1, ITEM_COMPLETE, 0},
                                           UnsizedCase{188 * 1000 + 5, 1, ITEM_FAILED,
                                                       ENGINE_ESHORT},
                                           UnsizedCase{188 * 1000 + 5, 0, ITEM_COMPLETE, 0}));

TEST(CatchItem, ReaderOfANonSeekableDownloadWaitsThenReadsWhatIsThere) {
    const std::string body = MakeBody(4000);
    ScriptedHttpServer server;
    ScriptedReply reply = ScriptedReply::Ok(body);
    // stall_after counts from the start of the reply: the header and 1000 body bytes go out, then
    // the server stalls.
    reply.stall_after = reply.bytes.size() - body.size() + 1000;
    server.Enqueue(reply);
    TempDir dir;
    RefPtr<CCatchItem> item = NewItem(server.Url("/seg.ts"), dir.path() + "/0.mav");
    item->OpenReader();
    item->StartFetch();
    ASSERT_TRUE(cache_test::WaitForItem(item.get(), [&] { return item->GetWritten() >= 1000; }));
    EXPECT_FALSE(item->IsSeekable());
    EXPECT_FALSE(item->IsRangeAvailable(500, 1000));
    EXPECT_EQ(item->SeekReader(2000), 0) << "nothing can bring a later byte sooner";
    // A seek back into the written bytes succeeds, and the next read returns only the 500 bytes
    // from 500 to 1000, not a full buffer.
    EXPECT_EQ(item->SeekReader(500), 1);
    char buffer[1000];
    EXPECT_EQ(item->ReadNext(buffer, sizeof buffer, 100), 500);
    EXPECT_EQ(std::string(buffer, 500), body.substr(500, 500));
    item->CloseReader();
    EXPECT_EQ(item->ReadNext(buffer, sizeof buffer, 100), 0) << "no reader is left";
    item->StopFetch();
    item->WaitStopped();
    EXPECT_EQ(item->GetState(), ITEM_STOPPED);
}

// A reader is handed the bytes that have arrived as soon as they are there, not once all it
// asked for has come: a demuxer that asks for a buffer's worth must not sit out the rest of
// a slow download while what it needs next is on disk. Here the rest comes 3 s later.
TEST(CatchItem, ReaderGetsWhatHasArrivedWithoutWaitingForTheRest) {
    const std::string body = MakeBody(4000);
    ScriptedHttpServer server;
    ScriptedReply reply = ScriptedReply::Ok(body);
    reply.stall_after = reply.bytes.size() - body.size() + 1000;
    reply.stall_for = std::chrono::milliseconds(3000);
    server.Enqueue(reply);
    TempDir dir;
    RefPtr<CCatchItem> item = NewItem(server.Url("/seg.ts"), dir.path() + "/0.mav");
    item->OpenReader();
    item->StartFetch();
    // The same count-then-check order as WaitForItem, written out here.
    for (uint64_t seen = item->ChangeCount(); item->GetWritten() < 1000;
         seen = item->ChangeCount()) {
        item->WaitForChange(seen, 1000);
    }
    char buffer[4000];
    // The 10 s allowance outlasts the 3 s stall. Had the read waited to fill the buffer, it would
    // have returned all 4000 bytes, so 1000 shows it returned with what was there.
    ASSERT_EQ(item->ReadNext(buffer, sizeof buffer, 10000), 1000);
    EXPECT_EQ(std::string(buffer, 1000), body.substr(0, 1000));
    item->CloseReader();
    item->StopFetch();
    item->WaitStopped();
}

// At 100 KB/s a jump 10 MB ahead is worth a reconnection; one 50 KB ahead is not. A jump back
// to a missing block is always taken; one back into the block being written (a probe going
// back to where it began) is not, since those bytes are there or arriving.
TEST(CatchItem, ReaderJumpsRepositionTheDownloadOnlyWhenWorthIt) {
    WebServerOptions options;
    // At 100 KB/s, 12 MB takes about two minutes, so the download is far from the 10 MB mark when
    // the jumps are made.
    options.kbytes_per_second = 100;
    WebServerFixture server(options);
    server.WriteFile("big.ts", MakeBody(12 * 1024 * 1024));
    TempDir dir;
    RefPtr<CCatchItem> item = NewItem(server.Url("/big.ts"), dir.path() + "/0.mav");
    item->SetForceRange(true);
    item->OpenReader();
    item->StartFetch();
    ASSERT_TRUE(cache_test::WaitForItem(item.get(), [&] { return item->GetSpeed() > 0; }));
    // Rounded down to a block boundary: a seek to the start of the block being written.
    const int64_t writing = (item->GetWritten() / kCacheBlockSize) * kCacheBlockSize;
    EXPECT_EQ(item->SeekReader(writing), 1);
    const int64_t near = ((item->GetWritten() + 50 * 1024) / kCacheBlockSize) * kCacheBlockSize;
    const int64_t far = 10 * 1024 * 1024;
    const int64_t back = far - 5 * kCacheBlockSize;
    // About 50 KB ahead is half a second of download at this rate, not worth a new connection.
    EXPECT_EQ(item->SeekReader(near + 10), 1);
    // far is about 100 s ahead at this rate, so the item reconnects there, and SeekReader returns
    // only once writing has moved to far.
    EXPECT_EQ(item->SeekReader(far + 10), 1);
    EXPECT_GE(item->GetWritten(), far) << "acknowledged only after the reconnection";
    EXPECT_EQ(item->GetReadPosition(), far + 10);
    // back lies five blocks below far, in bytes the file does not hold, so the item reconnects
    // there and GetWritten drops below far.
    EXPECT_EQ(item->SeekReader(back), 1);
    EXPECT_LT(item->GetWritten(), far);
    item->StopFetch();
    item->WaitStopped();
    item->CloseReader();

    std::vector<std::string> ranges;
    // The last field of each of the three log lines is the quoted Range header; sorting makes the
    // order of the requests irrelevant.
    for (const std::string& line : server.AccessLog(3)) {
        ranges.push_back(line.substr(line.rfind(' ') + 1));
    }
    std::sort(ranges.begin(), ranges.end());
    EXPECT_EQ(ranges,
              (std::vector<std::string>{"\"bytes=0-\"", "\"bytes=" + std::to_string(back) + "-\"",
                                        "\"bytes=" + std::to_string(far) + "-\""}))
        << "sorted: back is below far in text as in number";
}

// A complete download first fills the file with every block, then the file is damaged and fetched
// against a failing server.
TEST(CatchItem, FailuresKeepWhatIsCached) {
    const std::string body = MakeBody(3 * kCacheBlockSize);
    TempDir dir;
    const std::string path = dir.path() + "/0.mav";
    {
        ScriptedHttpServer server;
        server.SetHandler([&](const ReceivedRequest& req) { return RangeReply(body, req); });
        RefPtr<CCatchItem> item = NewItem(server.Url("/seg.ts"), path);
        item->SetForceRange(true);
        item->StartFetch();
        ASSERT_EQ(WaitSettled(item.get()), ITEM_COMPLETE);
        item->WaitStopped();
    }
    const std::string cached = vexa::test::ReadWholeFile(path);
    // Truncate the body's tail: the header still claims every block.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(cached.size() - 10)), 0);
    ScriptedHttpServer broken;
    broken.SetHandler(
        [](const ReceivedRequest&) { return ScriptedReply::Status(404, "Not Found"); });
    RefPtr<CCatchItem> item = NewItem(broken.Url("/seg.ts"), path);
    item->StartFetch();
    EXPECT_EQ(WaitSettled(item.get()), ITEM_FAILED) << "the lost tail must be fetched again";
    item->WaitStopped();
    const cache_test::CacheHeader header = ReadCacheFile(path);
    // Blocks 0 and 1 keep their claims even though the open failed, while block 2, which lost its
    // tail, loses its claim.
    EXPECT_TRUE(header.BlockPresent(0) && header.BlockPresent(1)) << "a failed open loses nothing";
    EXPECT_FALSE(header.BlockPresent(2));
    EXPECT_TRUE(MapClaimsOnlyTrueBlocks(header, body));

    // The missing directory is not created, so the file cannot be opened and StatFile reports -1.
    RefPtr<CCatchItem> unwritable = NewItem(broken.Url("/seg.ts"), dir.path() + "/missing/0.mav");
    unwritable->StartFetch();
    EXPECT_EQ(WaitSettled(unwritable.get()), ITEM_FAILED);
    unwritable->WaitStopped();
    struct stat info {};
    EXPECT_EQ(unwritable->StatFile(&info), -1);

    // An empty URL must make StartFetch return 0.
    RefPtr<CCatchItem> empty = NewItem("", path);
    EXPECT_EQ(empty->StartFetch(), 0);
}

// A size no segment has must fail the item, not size a block map for it (10^17 bytes threw
// bad_alloc on the fetch thread; 2^46 cost gigabytes of memory and a 268 MB header).
TEST(CatchItem, AnAbsurdAnnouncedSizeFailsTheItem) {
    // Three announced sizes, two far above any segment and one at 2^46, each on a 206 carrying ten
    // body bytes.
    const std::string absurd[] = {
        "Content-Length: 100000000000000000",
        "Content-Range: bytes 0-9/100000000000000000",
        "Content-Range: bytes 0-9/70368744177664",
    };
    for (const std::string& header : absurd) {
        SCOPED_TRACE(header);
        ScriptedHttpServer server;
        ScriptedReply reply;
        reply.bytes = "HTTP/1.1 206 Partial Content\r\n" + header + "\r\n\r\n0123456789";
        server.Enqueue(reply);
        TempDir dir;
        const std::string path = dir.path() + "/0.mav";
        RefPtr<CCatchItem> item = NewItem(server.Url("/seg.ts"), path);
        item->SetForceRange(true);
        item->StartFetch();
        EXPECT_EQ(WaitSettled(item.get()), ITEM_FAILED);
        item->WaitStopped();
        struct stat info {};
        // Either no file was made or it stayed under 4096 bytes, so no map was sized for the
        // announced length.
        EXPECT_TRUE(stat(path.c_str(), &info) != 0 || info.st_size < 4096) << info.st_size;
    }
}

TEST(CatchItem, NoNetworkModeServesOnlyTheFile) {
    ScriptedHttpServer server;
    TempDir dir;
    RefPtr<CCatchItem> item = NewItem(server.Url("/seg.ts"), dir.path() + "/0.mav");
    item->SetMode(ITEM_MODE_NO_NETWORK);
    item->StartFetch();
    // With no network the item settles as stopped, not failed, and the server sees no request.
    EXPECT_EQ(WaitSettled(item.get()), ITEM_STOPPED);
    item->WaitStopped();
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
