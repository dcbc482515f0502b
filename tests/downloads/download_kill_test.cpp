// "download run" in a process of its own, killed with SIGKILL half-way: a second run finishes
// with byte-identical segments, fetches nothing again that was complete, and resumes a segment
// it was part-way through.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "downloads/downloading.h"
#include "platform/services/app_data_folder.h"
#include "store/setting.h"
#include "tests/engine/cache/cache_test_support.h"
#include "tests/support/process.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_media.h"
#include "tests/support/web_server_fixture.h"

namespace {

using vexa::Downloading;

constexpr int kSegments = 5;

std::string SegmentName(int i) {
    return "seg00" + std::to_string(i) + ".ts";
}

std::string SegmentCache(int id, int i) {
    return (vexa::Setting::getDownloadingFolder() / std::to_string(id) /
            (std::to_string(i) + ".mav"))
        .string();
}

std::vector<std::string> ServedSegments() {
    std::vector<std::string> served;
    for (int i = 0; i < kSegments; ++i) {
        served.push_back(
            vexa::test::ReadWholeFile(vexa::test::MediaPath("hls/vod/" + SegmentName(i))));
    }
    return served;
}

// Queues a download of a playlist file in the app folder naming `base` + segment + `query`.
int QueuePlaylistFile(vexa::test::TempDir& app, const std::string& name, const std::string& base,
                      const std::string& query) {
    std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
    for (int i = 0; i < kSegments; ++i) {
        text += "#EXTINF:2.0,\n" + base + SegmentName(i) + query + "\n";
    }
    text += "#EXT-X-ENDLIST\n";
    Downloading record;
    record.name = name;
    record.url = app.WriteFile("playlists/" + name + ".m3u8", text);
    if (!Downloading::insert(record)) {
        return 0;
    }
    return Downloading::getDownloadingByUrl(record.url)->id;
}

TEST(DownloadRun, KilledRunResumesWithoutFetchingCompleteSegmentsAgain) {
    vexa::test::WebServerOptions options;
    options.document_root = vexa::test::MediaFolder() + "/hls/vod";
    options.kbytes_per_second = 150;
    vexa::test::WebServerFixture server(options);
    vexa::test::TempDir app("vexa-download-run");
    vexa::setAppDataFolder(app.path());
    vexa::Setting::checkDatabaseVersion();

    // Two downloads of the same media told apart by a query the server ignores.
    std::vector<int> ids;
    for (const std::string tag : {"a", "b"}) {
        ids.push_back(QueuePlaylistFile(app, tag, server.Url("/"), "?" + tag));
        ASSERT_NE(ids.back(), 0);
    }
    const std::vector<std::string> served = ServedSegments();

    {
        vexa::test::SpawnedProcess run({DOWNLOAD_QUEUE_DRIVER, app.path()});
        // Killed once the first download has a complete segment and more to go.
        for (int waited = 0; waited < 600; ++waited) {
            if (cache_test::ReadCacheFile(SegmentCache(ids[0], 1)).complete) {
                break;
            }
            usleep(50000);
        }
        ASSERT_TRUE(run.Running());
        kill(run.pid(), SIGKILL);
        EXPECT_EQ(run.Stop(), 128 + SIGKILL);
    }
    EXPECT_EQ(Downloading::getDownloadingById(ids[0])->status, vexa::kDownloadRunning)
        << "a killed run leaves its download stored as running";
    std::vector<std::string> complete;
    for (int i = 0; i < kSegments; ++i) {
        if (cache_test::ReadCacheFile(SegmentCache(ids[0], i)).complete) {
            complete.push_back("/" + SegmentName(i) + "?a");
        }
    }
    ASSERT_FALSE(complete.empty());
    ASSERT_LT(complete.size(), static_cast<size_t>(kSegments));
    usleep(1500000);  // the killed connection's log line
    const size_t logged = server.AccessLog().size();

    const vexa::test::ProcessResult again =
        vexa::test::RunProcess({DOWNLOAD_QUEUE_DRIVER, app.path()}, std::chrono::seconds(240));
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_NE(again.out.find("2 done, 0 failed, 0 paused"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("download " + std::to_string(ids[1]) + ": "), std::string::npos)
        << "a progress line for each download";
    for (int id : ids) {
        EXPECT_EQ(Downloading::getDownloadingById(id)->status, vexa::kDownloadDone);
        for (int i = 0; i < kSegments; ++i) {
            const cache_test::CacheHeader header = cache_test::ReadCacheFile(SegmentCache(id, i));
            EXPECT_TRUE(header.complete && header.body == served[i]) << id << " segment " << i;
        }
    }
    const std::vector<std::string> log = server.AccessLog(logged + 1);
    for (size_t line = logged; line < log.size(); ++line) {
        for (const std::string& target : complete) {
            EXPECT_EQ(log[line].find("GET " + target + " "), std::string::npos)
                << "fetched again: " << log[line];
        }
    }
    vexa::setAppDataFolder({});
}

size_t BlocksClaimed(const cache_test::CacheHeader& header) {
    size_t blocks = 0;
    for (const uint32_t word : header.map) {
        blocks += static_cast<size_t>(__builtin_popcount(word));
    }
    return blocks;
}

// A playlist file naming remote segments, the first served whole (200) to a request without a
// range: a burst, then nothing. What arrived is claimed on disk although the read still waits,
// so a run killed then resumes the segment at the first block it lacks (it used to start over),
// and every segment ends identical to the served one.
TEST(DownloadRun, KilledRunResumesTheSegmentItWasWaitingFor) {
    const std::vector<std::string> served = ServedSegments();
    constexpr size_t kBurst = 5 * kCacheBlockSize + 1000;
    std::atomic<bool> stalling{true};
    vexa::test::ScriptedHttpServer server;
    server.SetHandler([&](const vexa::test::ReceivedRequest& request) {
        for (int i = 0; i < kSegments; ++i) {
            if (request.target == "/" + SegmentName(i)) {
                vexa::test::ScriptedReply reply = cache_test::RangeReply(served[i], request);
                if (stalling.load()) {
                    reply.stall_after = reply.bytes.find("\r\n\r\n") + 4 + kBurst;
                }
                return reply;
            }
        }
        return vexa::test::ScriptedReply::Status(404, "Not Found");
    });
    vexa::test::TempDir app("vexa-download-burst");
    vexa::setAppDataFolder(app.path());
    vexa::Setting::checkDatabaseVersion();
    const int id = QueuePlaylistFile(app, "burst", server.Url("/"), "");
    ASSERT_NE(id, 0);

    size_t claimed = 0;
    {
        vexa::test::SpawnedProcess run({DOWNLOAD_QUEUE_DRIVER, app.path()});
        // Far less than the read's 30 s time-out, after which the old code saved the map too.
        for (int waited = 0; waited < 200 && claimed < kBurst / kCacheBlockSize; ++waited) {
            claimed = BlocksClaimed(cache_test::ReadCacheFile(SegmentCache(id, 0)));
            usleep(50000);
        }
        ASSERT_TRUE(run.Running());
        kill(run.pid(), SIGKILL);
        EXPECT_EQ(run.Stop(), 128 + SIGKILL);
    }
    ASSERT_EQ(claimed, kBurst / kCacheBlockSize) << "what arrived was not claimed on disk";
    const size_t before = server.Requests().size();

    stalling = false;
    const vexa::test::ProcessResult again =
        vexa::test::RunProcess({DOWNLOAD_QUEUE_DRIVER, app.path()}, std::chrono::seconds(240));
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(Downloading::getDownloadingById(id)->status, vexa::kDownloadDone);
    for (int i = 0; i < kSegments; ++i) {
        const cache_test::CacheHeader header = cache_test::ReadCacheFile(SegmentCache(id, i));
        EXPECT_TRUE(header.complete && header.body == served[i]) << "segment " << i;
    }
    const std::vector<vexa::test::ReceivedRequest> requests = server.Requests();
    ASSERT_GT(requests.size(), before);
    EXPECT_EQ(requests[before].target, "/" + SegmentName(0));
    EXPECT_EQ(cache_test::RangeStart(requests[before]),
              static_cast<int64_t>(claimed) * kCacheBlockSize)
        << requests[before].raw;
    vexa::setAppDataFolder({});
}

}  // namespace
