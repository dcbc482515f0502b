#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/log/error_text.h"
#include "tests/engine/cache/cache_test_support.h"
#include "tests/support/process.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_server_fixture.h"

namespace {

using vexa::test::ProcessResult;
using vexa::test::ReadWholeFile;
using vexa::test::ReceivedRequest;
using vexa::test::RunProcess;
using vexa::test::ScriptedHttpServer;
using vexa::test::ScriptedReply;
using vexa::test::SpawnedProcess;
using vexa::test::TempDir;
using vexa::test::WebServerFixture;
using vexa::test::WebServerOptions;

ProcessResult Fetch(std::vector<std::string> args) {
    args.insert(args.begin(), VEXA_FETCH_PATH);
    return RunProcess(args, std::chrono::seconds(300));
}

std::vector<std::string> ServedSegments(const std::string& dir) {
    std::vector<std::string> segments;
    for (int i = 0;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/seg%03d.ts", i);
        std::string body = ReadWholeFile(dir + name);
        if (body.empty()) {
            return segments;
        }
        segments.push_back(std::move(body));
    }
}

// The answer with a playlist of 2 s segments of these names.
ScriptedReply PlaylistOf(const std::vector<std::string>& segments) {
    std::string text = "#EXTM3U\n";
    for (const std::string& name : segments) {
        text += "#EXTINF:2,\n" + name + "\n";
    }
    return ScriptedReply::Ok(text + "#EXT-X-ENDLIST\n", "application/vnd.apple.mpegurl");
}

void ExpectCachedIdentically(const std::vector<std::string>& served, const std::string& cache) {
    ASSERT_FALSE(served.empty());
    for (size_t i = 0; i < served.size(); ++i) {
        const cache_test::CacheHeader header =
            cache_test::ReadCacheFile(cache + "/" + std::to_string(i) + ".mav");
        EXPECT_TRUE(header.complete) << "segment " << i;
        EXPECT_TRUE(header.body == served[i]) << "segment " << i << " differs";
    }
}

TEST(VexaFetch, DownloadsAnHlsPlaylistAndASecondRunFetchesNothing) {
    WebServerFixture server;
    const std::string served = server.document_root() + "/hls";
    std::filesystem::create_directories(served);
    cache_test::MakeHls(served, 5);
    TempDir cache;
    const std::string url = server.Url("/hls/index.m3u8");

    const ProcessResult first = Fetch({url, cache.path()});
    ASSERT_EQ(first.exit_code, 0) << first.err;
    EXPECT_NE(first.out.find("segments cached"), std::string::npos);
    ExpectCachedIdentically(ServedSegments(served), cache.path());

    const size_t requests = server.AccessLog(ServedSegments(served).size() + 1).size();
    const ProcessResult second = Fetch({"--quiet", url, cache.path()});
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_EQ(second.out, "");
    // A request made after the run is logged after any of the run's.
    ASSERT_EQ(vexa::test::RunProcess({"curl", "-s", "-o", "/dev/null", server.Url("/after-run")})
                  .exit_code,
              0);
    const std::vector<std::string> logged = server.AccessLog(requests + 1);
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("/after-run"), std::string::npos) << logged.back();
    EXPECT_EQ(logged.size(), requests + 1) << "a complete cache needs no request";

    const ProcessResult report = Fetch({"--no-network", url, cache.path()});
    EXPECT_EQ(report.exit_code, 0) << report.err;
    const std::string count = std::to_string(ServedSegments(served).size());
    EXPECT_NE(report.out.find(count + " of " + count + " segments cached"), std::string::npos)
        << report.out;
}

// A complete cache the user may read but not write (another user's, a read-only medium) is
// still complete; it used to report "0 of N cached". The test runs the report as another user.
TEST(VexaFetch, AReadOnlyCacheReportsWhatItHolds) {
    const std::string setpriv = vexa::test::FindExecutable("setpriv");
    if (geteuid() != 0 || setpriv.empty()) {
        GTEST_SKIP() << "needs root and setpriv to read the cache as another user";
    }
    WebServerFixture server;
    const std::string served = server.document_root() + "/hls";
    std::filesystem::create_directories(served);
    cache_test::MakeHls(served, 3);
    TempDir cache;
    const std::string url = server.Url("/hls/index.m3u8");
    ASSERT_EQ(Fetch({"--quiet", url, cache.path()}).exit_code, 0);
    ASSERT_EQ(chmod(cache.path().c_str(), 0755), 0);  // readable, not writable, by others

    const ProcessResult report =
        RunProcess({setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", VEXA_FETCH_PATH,
                    "--no-network", url, cache.path()});
    EXPECT_EQ(report.exit_code, 0) << report.err;
    const std::string count = std::to_string(ServedSegments(served).size());
    EXPECT_NE(report.out.find(count + " of " + count + " segments cached"), std::string::npos)
        << report.out;
}

TEST(VexaFetch, ClearErrors) {
    WebServerFixture server;
    server.WriteFile("broken.m3u8",
                     "#EXTM3U\n#EXTINF:10,\na.ts\n#EXTINF:10,\nb.ts\n#EXTINF:10,\n"
                     "c.ts\n#EXTINF:10,\nd.ts\n#EXTINF:10,\ne.ts\n#EXTINF:10,\n"
                     "f.ts\n#EXTINF:10,\ng.ts\n#EXT-X-ENDLIST\n");
    TempDir cache;
    const std::string not_a_playlist = cache.WriteFile("notes.txt", "hello\n");
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        const char* message;
    };
    // A folder below a plain file cannot be made, whoever runs the test.
    const std::string not_a_folder = cache.WriteFile("plain-file", "x");
    const Case cases[] = {
        // Each says why.
        {{server.Url("/missing.m3u8"), cache.path() + "/a"}, 1, "answered HTTP 404"},
        {{not_a_playlist, cache.path() + "/b"}, 1, "the file is not a playlist"},
        {{"http://127.0.0.1:1/x.m3u8", cache.path() + "/c"}, 1, "no connection to the server"},
        {{server.Url("/broken.m3u8"), cache.path() + "/d"}, 1, "giving up"},
        {{server.Url("/broken.m3u8"), not_a_folder + "/e"}, 1, "cannot write the cache folder"},
        {{"--no-network", server.Url("/other.m3u8"), cache.path() + "/f"}, 1, "no playlist for"},
        {{"--bogus", "u", "d"}, 2, "unknown option"},
        {{"--io-timeout", "0", "u", "d"}, 2, "--io-timeout takes a number of milliseconds"},
        {{"only-a-url"}, 2, "usage:"},
    };
    for (const Case& c : cases) {
        const ProcessResult result = Fetch(c.args);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.args[0];
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.args[0] << ": " << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(cache.path() + "/f")) << "--no-network writes nothing";
}

// A full disk, here a file size limit that fails the writes of the one large segment the same
// way: the run gives up with a message, and every other segment is cached and claimed truly.
TEST(VexaFetch, FailedWritesKeepWhatIsCached) {
    WebServerFixture server;
    std::vector<std::string> served;
    std::string playlist = "#EXTM3U\n";
    for (int i = 0; i < 4; ++i) {
        served.push_back(cache_test::MakeBody(i == 2 ? 600 * 1024 : 50 * 1024, i + 1));
        server.WriteFile("seg" + std::to_string(i) + ".ts", served.back());
        playlist += "#EXTINF:10,\nseg" + std::to_string(i) + ".ts\n";
    }
    server.WriteFile("list.m3u8", playlist + "#EXT-X-ENDLIST\n");
    TempDir cache;
    const ProcessResult result =
        RunProcess({"bash", "-c", "trap '' XFSZ; ulimit -f 400; exec \"$0\" \"$@\"",
                    VEXA_FETCH_PATH, "--quiet", server.Url("/list.m3u8"), cache.path()},
                   std::chrono::seconds(300));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("giving up"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("segment 2: "), std::string::npos) << result.err;
    for (size_t i = 0; i < served.size(); ++i) {
        const cache_test::CacheHeader header =
            cache_test::ReadCacheFile(cache.path() + "/" + std::to_string(i) + ".mav");
        EXPECT_TRUE(cache_test::MapClaimsOnlyTrueBlocks(header, served[i])) << "segment " << i;
        EXPECT_EQ(header.complete, i != 2) << "segment " << i;
        if (i != 2) {
            EXPECT_TRUE(header.body == served[i]) << "segment " << i;
        }
    }
}

// A gzip-encoded segment that inflates past what the disk takes (here a file size limit, which
// fails the write as a full disk does): the run gives up naming the segment and the cause, the
// partial file is not taken for the segment, and the other segments are cached. It used to say
// "3 segments cached": the encoded length stood for the segment's size, and the map of the
// first bytes claimed all of it. A run without the limit then caches it whole.
TEST(VexaFetch, AnEncodedSegmentThatOutgrowsTheDiskFails) {
    std::string inflated;
    for (int i = 0; i < 1000; ++i) {
        inflated += cache_test::MakeBody(188 * 20, 5);  // 3.7 MB, encoded to a few hundred kB
    }
    const std::vector<std::string> plain = {cache_test::MakeBody(188 * 300, 1),
                                            cache_test::MakeBody(188 * 300, 2)};
    ScriptedHttpServer server;
    server.SetHandler([&](const ReceivedRequest& request) {
        if (request.target == "/list.m3u8") {
            return PlaylistOf({"seg0.ts", "seg1.ts", "seg2.ts"});
        }
        if (request.target == "/seg1.ts") {
            return cache_test::GzipReply(inflated);
        }
        return ScriptedReply::Ok(plain[request.target == "/seg0.ts" ? 0 : 1]);
    });
    TempDir cache;
    const std::string url = server.Url("/list.m3u8");
    const ProcessResult full =
        RunProcess({"bash", "-c", "trap '' XFSZ; ulimit -f 1024; exec \"$0\" \"$@\"",
                    VEXA_FETCH_PATH, "--quiet", url, cache.path()},
                   std::chrono::seconds(300));
    EXPECT_EQ(full.exit_code, 1) << full.out;
    EXPECT_NE(full.err.find("segment 1: " + server.Url("/seg1.ts") +
                            ": cannot write the cache file: " + vexa::errorText(EFBIG)),
              std::string::npos)
        << full.err;
    const auto segment = [&](int i) {
        return cache_test::ReadCacheFile(cache.path() + "/" + std::to_string(i) + ".mav");
    };
    EXPECT_FALSE(segment(1).complete);
    for (int i : {0, 2}) {
        EXPECT_TRUE(segment(i).complete) << "segment " << i;
        EXPECT_TRUE(segment(i).body == plain[i / 2]) << "segment " << i;
    }

    const ProcessResult again = Fetch({"--quiet", url, cache.path()});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_TRUE(segment(1).complete);
    EXPECT_EQ(segment(1).size, static_cast<int64_t>(inflated.size()));
    EXPECT_TRUE(segment(1).body == inflated);
}

// A segment server that accepts and never answers: the run gives up on the segment after a few
// silent tries, naming it and why, with the other segments cached.
TEST(VexaFetch, ASegmentWhoseServerStaysSilentIsGivenUp) {
    const std::string body = cache_test::MakeBody(188 * 100);
    ScriptedHttpServer server;
    server.SetHandler([&](const ReceivedRequest& request) {
        if (request.target == "/list.m3u8") {
            return PlaylistOf({"seg0.ts", "silent.ts"});
        }
        if (request.target == "/seg0.ts") {
            return ScriptedReply::Ok(body);
        }
        ScriptedReply silent{"HTTP/1.1 200 OK\r\n\r\n"};
        silent.stall_after = 0;
        return silent;
    });
    TempDir cache;
    const ProcessResult result =
        Fetch({"--quiet", "--io-timeout", "300", server.Url("/list.m3u8"), cache.path()});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("segment 1: " + server.Url("/silent.ts") +
                              ": the server sent nothing for 0.3 s (3 times in a row)"),
              std::string::npos)
        << result.err;
    size_t silent_requests = 0;
    for (const ReceivedRequest& request : server.Requests()) {
        silent_requests += request.target == "/silent.ts" ? 1 : 0;
    }
    EXPECT_EQ(silent_requests, static_cast<size_t>(kMaxSilentAttempts));
    EXPECT_TRUE(cache_test::ReadCacheFile(cache.path() + "/0.mav").body == body);
}

// What the cache files of the first `segments` segments claim to hold: their blocks a map marks,
// or all of one without a map that says it is complete.
int64_t ClaimedBytes(const std::string& folder, size_t segments) {
    int64_t claimed = 0;
    for (size_t i = 0; i < segments; ++i) {
        const cache_test::CacheHeader header =
            cache_test::ReadCacheFile(folder + "/" + std::to_string(i) + ".mav");
        if (header.map.empty()) {
            claimed += header.complete ? header.size : 0;
            continue;
        }
        for (int64_t b = 0; b * kCacheBlockSize < header.size; ++b) {
            if (header.BlockPresent(b)) {
                claimed += std::min<int64_t>(kCacheBlockSize, header.size - b * kCacheBlockSize);
            }
        }
    }
    return claimed;
}

// A download killed with SIGKILL leaves cache files whose maps claim only what is on disk; the
// next run fetches what was missing plus at most about a second of download, and ends with
// every segment identical to the served one. SIGTERM stops cleanly in the same way.
TEST(VexaFetch, KilledRunResumes) {
    WebServerOptions options;
    options.kbytes_per_second = 150;
    WebServerFixture server(options);
    const std::string served_dir = server.document_root() + "/hls";
    std::filesystem::create_directories(served_dir);
    cache_test::MakeHls(served_dir, 6, 2400);
    const std::vector<std::string> served = ServedSegments(served_dir);
    int64_t total = 0;
    for (const std::string& s : served) {
        total += static_cast<int64_t>(s.size());
    }
    const std::string url = server.Url("/hls/index.m3u8");

    for (const int signal_number : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal_number == SIGKILL ? "SIGKILL" : "SIGTERM");
        TempDir cache;
        {
            SpawnedProcess fetch({VEXA_FETCH_PATH, "--quiet", url, cache.path()});
            // Stopped in mid-download: once the saved maps claim a third of it.
            ASSERT_TRUE(vexa::test::WaitForFileContents(
                cache.path() + "/0.mav",
                [&](const std::string&) {
                    return ClaimedBytes(cache.path(), served.size()) >= total / 3;
                },
                std::chrono::seconds(30)));
            ASSERT_TRUE(fetch.Running());
            kill(fetch.pid(), signal_number);
            EXPECT_EQ(fetch.WaitExit(std::chrono::seconds(5)), 128 + signal_number);
        }
        const int64_t present = ClaimedBytes(cache.path(), served.size());
        int64_t on_disk = 0;  // what the first run wrote
        for (size_t i = 0; i < served.size(); ++i) {
            const cache_test::CacheHeader header =
                cache_test::ReadCacheFile(cache.path() + "/" + std::to_string(i) + ".mav");
            on_disk += std::min<int64_t>(static_cast<int64_t>(header.body.size()), header.size);
            if (!header.map.empty()) {
                EXPECT_TRUE(cache_test::MapClaimsOnlyTrueBlocks(header, served[i]))
                    << "segment " << i;
            }
        }
        ASSERT_GT(present, 0);
        ASSERT_LT(present, total);

        const ProcessResult again = Fetch({url, cache.path()});
        ASSERT_EQ(again.exit_code, 0) << again.err;
        ExpectCachedIdentically(served, cache.path());
        // What the second run read again of what the first had written: the tail of the
        // segment in flight that no saved map claimed yet, at most about one second of download
        // at the server's 150 KB/s, plus the block that was half written and one of slack.
        const size_t at = again.out.find("; ");
        ASSERT_NE(at, std::string::npos) << again.out;
        const int64_t fetched_now = std::stoll(again.out.substr(at + 2));
        EXPECT_EQ(fetched_now, total - present) << "the second run fetches what no map claims";
        const int64_t refetched = fetched_now - (total - on_disk);
        std::printf("%s: %lld bytes fetched again\n",
                    signal_number == SIGKILL ? "SIGKILL" : "SIGTERM",
                    static_cast<long long>(refetched));
        EXPECT_LE(refetched, 150 * 1024 + 2 * kCacheBlockSize)
            << "more than about a second of download fetched twice";
        if (signal_number == SIGTERM) {
            EXPECT_LE(refetched, kCacheBlockSize) << "a clean stop saves the map at once";
        }
    }
}

// Whether the server goes silent on the playlist or on a segment, SIGINT and SIGTERM end the
// download at once; the 10 s bound only catches a hang.
TEST(VexaFetch, StopSignalsEndItWhileTheServerIsSilent) {
    ScriptedHttpServer server;
    server.SetHandler([](const ReceivedRequest& request) {
        if (request.target == "/answered.m3u8") {
            return ScriptedReply::Ok("#EXTM3U\n#EXTINF:2,\nseg0.ts\n#EXT-X-ENDLIST\n",
                                     "application/vnd.apple.mpegurl");
        }
        ScriptedReply silent;
        silent.bytes = "HTTP/1.1 200 OK\r\n\r\n";
        silent.stall_after = 0;
        return silent;
    });
    for (const char* path : {"/silent.m3u8", "/answered.m3u8"}) {
        for (const int signal_number : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::string(path) + (signal_number == SIGINT ? " SIGINT" : " SIGTERM"));
            TempDir cache;
            const size_t before = server.Requests().size();
            SpawnedProcess fetch({VEXA_FETCH_PATH, "--quiet", server.Url(path), cache.path()});
            // The silent request is the first for a silent playlist, the segment's otherwise.
            ASSERT_TRUE(server.WaitForRequests(before + (path[1] == 's' ? 1 : 2)));
            kill(fetch.pid(), signal_number);
            EXPECT_EQ(fetch.WaitExit(std::chrono::seconds(10)), 128 + signal_number);
        }
    }
}

}  // namespace
