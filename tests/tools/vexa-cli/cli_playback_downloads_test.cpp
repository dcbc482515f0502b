// vexa-cli's resolve, play, download, history, later and fav commands end to end against a
// vexa-portal process, with the portal's knobs slowing and cutting the media.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "tests/engine/cache/cache_test_support.h"
#include "tests/support/environment.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/vexa-cli/cli_portal_process.h"

namespace vexa::cli::test {
namespace {

using vexa::test::ProcessResult;

class CliPlaybackTest : public CliPortalTest {
protected:
    // Builds the detail address the CLI accepts in place of a video id. For 10001 that is
    // base_url_ + "/site/api/getVideoInfo.php?url=" + base_url_ + "/v/b/10001-1.html".
    std::string DetailAddress(int id) const {
        return base_url_ + "/site/api/getVideoInfo.php?url=" + base_url_ + "/v/b/" +
               std::to_string(id) + "-1.html";
    }

    // Every segment the download's playlist names is complete in its cache file and holds
    // exactly the bytes the portal serves.
    void ExpectSegmentsAsServed(int id) {
        // Segment cache files are named by their order in the playlist: the Nth line starting with
        // "http", counting from 0, belongs to N.mav.
        const std::string folder = DownloadFolder() + "/" + std::to_string(id);
        std::ifstream playlist(folder + "/1.m3u8");
        std::string line;
        int segment = 0;
        while (std::getline(playlist, line)) {
            if (!line.starts_with("http")) {
                continue;
            }
            // Fetches the portal's current answer for that segment; -f makes an HTTP error fail
            // here.
            const ProcessResult served = vexa::test::RunProcess({"curl", "-sf", line});
            ASSERT_EQ(served.exit_code, 0) << line;
            const cache_test::CacheHeader header =
                cache_test::ReadCacheFile(folder + "/" + std::to_string(segment) + ".mav");
            EXPECT_TRUE(header.complete) << id << " segment " << segment;
            EXPECT_TRUE(header.body == served.out) << id << " segment " << segment;
            ++segment;
        }
        // More than one segment is required, so a playlist with no segment lines cannot pass with
        // nothing checked.
        EXPECT_GT(segment, 1) << "the playlist of download " << id;
    }
};

TEST_F(CliPlaybackTest, ResolvesByIdAndAddressAndPlaysFromTheStoredPosition) {
    // resolve prints one record holding the video and its playlist text, and the playlist names
    // media URLs on the portal.
    std::vector<nlohmann::json> resolved = Records({"resolve", "30001"});
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_EQ(resolved[0]["record"]["videoId"], 30001);
    const std::string playlist = resolved[0]["playlist"];
    EXPECT_TRUE(playlist.starts_with("#EXTM3U\n")) << playlist;
    EXPECT_NE(playlist.find(base_url_ + "/media/v/30001/0.hlv\n"), std::string::npos) << playlist;

    resolved = Records({"resolve", DetailAddress(10001)});
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_EQ(resolved[0]["record"]["videoId"], 10001);
    EXPECT_NE(resolved[0]["playlist"].get<std::string>().find("/media/v/10001/"),
              std::string::npos);

    // An id the portal does not know exits with status 3.
    const ProcessResult unknown = Cli({"resolve", "99"});
    EXPECT_EQ(unknown.exit_code, 3);
    EXPECT_NE(unknown.err.find("vexa-cli: cannot resolve 99"), std::string::npos) << unknown.err;

    // Three seconds of the twelve, then two more from where it stopped.
    std::vector<nlohmann::json> played = Records({"play", "30001", "--seconds", "3"});
    ASSERT_EQ(played.size(), 1u);
    // Positions are in milliseconds. Three seconds of play must land between 2000 and 4000, which
    // leaves room for start-up and timing.
    const int first = played[0]["playPosition"];
    EXPECT_GE(first, 2000);
    EXPECT_LE(first, 4000);
    std::vector<nlohmann::json> history = Records({"history"});
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history[0]["videoId"], 30001);
    EXPECT_EQ(history[0]["playPosition"], first);

    // The second play resumes from first, so two more seconds must land 1000 to 3000 ms beyond it.
    played = Records({"play", "30001", "--seconds", "2"});
    ASSERT_EQ(played.size(), 1u);
    const int second = played[0]["playPosition"];
    EXPECT_GE(second, first + 1000);
    EXPECT_LE(second, first + 3000);
    EXPECT_EQ(Records({"history"})[0]["playPosition"], second);
}

TEST_F(CliPlaybackTest, QueueIsPausedResumedCancelledAndRunToTheEnd) {
    ASSERT_EQ(Records({"download", "add", "10002"}).size(), 1u);
    std::vector<nlohmann::json> added = Records({"download", "add", "30001"});
    ASSERT_EQ(added.size(), 1u);
    const int second = added[0]["id"];
    // Adding a video that is already queued is refused with status 1.
    const ProcessResult again = Cli({"download", "add", "10002"});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.err.find("queued already"), std::string::npos) << again.err;

    std::vector<nlohmann::json> listed = Records({"download", "list"});
    ASSERT_EQ(listed.size(), 2u);
    // The list is newest first, so listed[1] is the first download added.
    const int first = listed[1]["id"];
    EXPECT_EQ(listed[1]["status"], "waiting");

    EXPECT_EQ(Cli({"download", "pause", std::to_string(first)}).exit_code, 0);
    EXPECT_EQ(Records({"download", "list"})[1]["status"], "paused");
    // Pausing a paused download is refused; resume then sets it back to waiting.
    const ProcessResult twice = Cli({"download", "pause", std::to_string(first)});
    EXPECT_EQ(twice.exit_code, 1);
    EXPECT_NE(twice.err.find("is paused; it cannot be paused"), std::string::npos) << twice.err;
    EXPECT_EQ(Cli({"download", "resume", std::to_string(first)}).exit_code, 0);
    EXPECT_EQ(Records({"download", "list"})[1]["status"], "waiting");

    // Cancelling removes both the entry and its folder, after which the same video can be queued
    // again under a new id.
    EXPECT_EQ(Cli({"download", "cancel", std::to_string(second)}).exit_code, 0);
    listed = Records({"download", "list"});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["id"], first);
    EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/" + std::to_string(second)));
    const int third = Records({"download", "add", "30001"})[0]["id"];

    // run works through every waiting download and prints counts; both downloads must end done at
    // 100.
    const ProcessResult run = Cli({"download", "run"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("2 done, 0 failed, 0 paused"), std::string::npos) << run.out;
    for (const nlohmann::json& row : Records({"download", "list"})) {
        EXPECT_EQ(row["status"], "done");
        EXPECT_EQ(row["progress"], 100);
    }
    ExpectSegmentsAsServed(first);
    ExpectSegmentsAsServed(third);
}

TEST_F(CliPlaybackTest, KilledAndCutRunsAreFinishedByTheNextRun) {
    const int id = Records({"download", "add", "30001"})[0]["id"];
    const std::string first_segment = DownloadFolder() + "/" + std::to_string(id) + "/0.mav";
    // The media rate knob slows the transfer, so the run is still busy after its first segment
    // completes.
    SetKnobs("/media", "rate=100000");
    {
        vexa::test::SpawnedProcess run({VEXA_CLI_BINARY, "--config", config_, "download", "run"});
        // The folder is created up front, so the wait can watch the segment file before the run
        // creates it.
        std::filesystem::create_directories(std::filesystem::path(first_segment).parent_path());
        EXPECT_TRUE(vexa::test::WaitForFileContents(
            first_segment,
            [&](const std::string&) { return cache_test::ReadCacheFile(first_segment).complete; },
            std::chrono::seconds(60)));
        ASSERT_TRUE(run.Running());
        // SIGKILL gives the run no chance to wind down, and Stop reports 128 plus the signal.
        kill(run.pid(), SIGKILL);
        EXPECT_EQ(run.Stop(), 128 + SIGKILL);
    }
    // Keeps the finished segment's bytes, to check at the end that later runs leave them
    // untouched.
    const std::string kept = cache_test::ReadCacheFile(first_segment).body;

    // Every answer of the media is refused: the download fails and stays failed, and the
    // next run says so, until it is resumed. (Answers cut short no longer do it: each retry
    // asks for the bytes still missing, so the segment completes piece by piece.)
    SetKnobs("", "");
    // With status=503 on all media, the run exits 3 and the download is marked failed. A later run
    // without the knob still skips it until it is resumed.
    SetKnobs("/media", "status=503");
    const ProcessResult cut = Cli({"download", "run"});
    EXPECT_EQ(cut.exit_code, 3) << cut.out;
    EXPECT_NE(cut.out.find("0 done, 1 failed, 0 paused"), std::string::npos) << cut.out;
    EXPECT_EQ(Records({"download", "list"})[0]["status"], "failed");
    SetKnobs("", "");
    const ProcessResult skipped = Cli({"download", "run"});
    EXPECT_EQ(skipped.exit_code, 3);
    EXPECT_NE(skipped.err.find("failed before; resume it"), std::string::npos) << skipped.err;

    // After resume, the run completes every segment, and the segment finished before the kill
    // keeps the same bytes.
    EXPECT_EQ(Cli({"download", "resume", std::to_string(id)}).exit_code, 0);
    const ProcessResult finish = Cli({"download", "run"});
    ASSERT_EQ(finish.exit_code, 0) << finish.err;
    EXPECT_NE(finish.out.find("1 done, 0 failed, 0 paused"), std::string::npos) << finish.out;
    ExpectSegmentsAsServed(id);
    EXPECT_EQ(cache_test::ReadCacheFile(first_segment).body, kept);
}

// SIGINT and SIGTERM end vexa-cli within the grace whatever it waits for, and what it was doing
// winds down first: a player stops and its position is stored (it used to be lost), and a
// download run's segment claims every whole block it wrote (a kill lost up to a second of it).
// The 10 s bound only catches a hang.
TEST_F(CliPlaybackTest, StopSignalsEndItAndWhatItDidIsKept) {
    // A scripted server whose reply to every request is only a status line and an empty header
    // block, with stall_after 0. The search service is pointed at it through a separate
    // configuration file.
    vexa::test::ScriptedHttpServer silent;
    silent.SetHandler([](const vexa::test::ReceivedRequest&) {
        vexa::test::ScriptedReply reply;
        reply.bytes = "HTTP/1.1 200 OK\r\n\r\n";
        reply.stall_after = 0;
        return reply;
    });
    nlohmann::json config = nlohmann::json::parse(vexa::test::ReadWholeFile(config_));
    // The search service base is the server's URL for "" with its last character dropped.
    config["searchService"] = silent.Url("").substr(0, silent.Url("").size() - 1);
    const std::string silentConfig = dir_.WriteFile("silent.json", config.dump());
    // One queued download; the downloading case watches its first segment.
    const int download = Records({"download", "add", "10002"})[0]["id"];
    const std::string segment = DownloadFolder() + "/" + std::to_string(download) + "/0.mav";
    const std::string log = dir_.path() + "/cli.log";

    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::function<bool()> busy;  // waits until it is well into its work; false: it never was
        std::function<void()> kept;  // checks what was kept after the stop
    };
    // These counters carry from one run to the next. searches is the request count after the last
    // stop, and written is the segment body size after it. Each busy step waits for progress
    // beyond them, so a run that only inherits earlier work does not count as busy.
    size_t searches = 0;
    size_t written = 0;
    const Case kCases[] = {
        {"a service that never answers",
         {"--config", silentConfig, "search", "NBA"},
         [&] { return silent.WaitForRequests(searches + 1, std::chrono::seconds(60)); },
         [&] { searches = silent.Requests().size(); }},
        {"playing",
         {"--config", config_, "play", "30001"},
         [&] {
             // 2 s or more in: the second run resumes where the first was stopped, which can
             // be past the second that begins at 2 s.
             static const std::regex kTwoSecondsIn("vexa-play: 00:(0[2-9]|[1-5][0-9]) / ");
             return vexa::test::WaitForFileContents(
                        log,
                        [](const std::string& text) {
                            return std::regex_search(text, kTwoSecondsIn);
                        },
                        std::chrono::seconds(60))
                 .has_value();
         },
         [&] {
             const std::vector<nlohmann::json> history = Records({"history"});
             ASSERT_FALSE(history.empty());
             EXPECT_EQ(history[0]["videoId"], 30001);
             EXPECT_GE(history[0]["playPosition"], 2000);
         }},
        {"downloading",
         {"--config", config_, "download", "run"},
         [&] {
             std::filesystem::create_directories(std::filesystem::path(segment).parent_path());
             return vexa::test::WaitForFileContents(
                        segment,
                        [&](const std::string&) {
                            // The run counts as busy once the body holds two blocks more than the
                            // previous stop left, for example 2 blocks for the first run.
                            return cache_test::ReadCacheFile(segment).body.size() >=
                                   written + 2 * kCacheBlockSize;
                        },
                        std::chrono::seconds(60))
                 .has_value();
         },
         [&] {
             const cache_test::CacheHeader header = cache_test::ReadCacheFile(segment);
             int64_t claimed = 0;
             // Counts the blocks marked present within the file's size. The bytes written beyond
             // the claimed blocks must be less than one block: with 5.5 blocks written, 5 claimed
             // passes and 4 claimed fails.
             for (int64_t block = 0; block * kCacheBlockSize < header.size; ++block) {
                 claimed += header.BlockPresent(block) ? 1 : 0;
             }
             written = header.body.size();
             EXPECT_LT(static_cast<int64_t>(written) - claimed * kCacheBlockSize, kCacheBlockSize)
                 << "a whole block written and not claimed";
             // After the stop signal the download is still listed as running.
             EXPECT_EQ(Records({"download", "list"})[0]["status"], "running");
         }},
    };
    // The media rate knob keeps both playing and downloading in progress long enough for them to
    // be stopped mid-work.
    SetKnobs("/media", "rate=40000");
    for (const Case& c : kCases) {
        for (const int signalNumber : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(c.name + (signalNumber == SIGINT ? ", SIGINT" : ", SIGTERM"));
            // Each case runs once per signal, and the log is removed first so that busy reads only
            // this run's output.
            std::filesystem::remove(log);
            std::vector<std::string> args = c.args;
            args.insert(args.begin(), VEXA_CLI_BINARY);
            vexa::test::SpawnedProcess cli(args, log);
            ASSERT_TRUE(c.busy()) << vexa::test::ReadWholeFile(log);
            kill(cli.pid(), signalNumber);
            // The process must exit within 10 s with status 128 plus the signal.
            EXPECT_EQ(cli.WaitExit(std::chrono::seconds(10)), 128 + signalNumber)
                << vexa::test::ReadWholeFile(log);
            c.kept();
        }
    }
}

TEST_F(CliPlaybackTest, VanishedPlaylistFailsItsDownloadAlone) {
    // Two downloads, of which only lost has its own playlist removed.
    const int lost = Records({"download", "add", "10002"})[0]["id"];
    const int kept = Records({"download", "add", "30001"})[0]["id"];
    // The player's temporary playlist going does not matter: the download kept its own.
    std::filesystem::remove(dir_.path() + "/data/vexavideo/temp/10002/10002.m3u8");
    // Removing the download's own playlist fails that download with "its playlist is gone", while
    // the other one still completes.
    std::filesystem::remove(DownloadFolder() + "/" + std::to_string(lost) + "/1.m3u8");
    const ProcessResult run = Cli({"download", "run"});
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_NE(run.out.find("1 done, 1 failed, 0 paused"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("vexa-cli: not every download finished"), std::string::npos) << run.err;
    for (const nlohmann::json& row : Records({"download", "list"})) {
        EXPECT_EQ(row["status"], row["id"] == lost ? "failed" : "done") << row.dump();
        // value("failure", "") yields "" when a row has no failure field, so a done row must have
        // none or an empty one.
        EXPECT_EQ(row.value("failure", ""), row["id"] == lost ? "its playlist is gone" : "")
            << row.dump();
    }
    ExpectSegmentsAsServed(kept);
}

TEST_F(CliPlaybackTest, DownloadedVideoPlaysFromItsDownloadWithoutThePortal) {
    const int id = Records({"download", "add", "30001"})[0]["id"];
    ASSERT_EQ(Cli({"download", "run"}).exit_code, 0);
    const std::string folder = DownloadFolder() + "/" + std::to_string(id);
    const std::string downloaded = cache_test::ReadCacheFile(folder + "/0.mav").body;
    // Only the download's own files can play it now.
    portal_->Stop();
    std::vector<nlohmann::json> played = Records({"play", "30001", "--seconds", "2"});
    ASSERT_EQ(played.size(), 1u);
    EXPECT_GE(played[0]["playPosition"].get<int>(), 1000);
    EXPECT_TRUE(cache_test::ReadCacheFile(folder + "/0.mav").body == downloaded);
}

TEST_F(CliPlaybackTest, NearlyFullDiskLeavesDownloadsPausedWithAWarning) {
    // A 64 MiB tmpfs gives the CLI a data folder with little free space. Mounting needs rights the
    // test may lack, and in that case the test is skipped.
    const std::string small = dir_.path() + "/small";
    std::filesystem::create_directories(small);
    const ProcessResult mounted =
        vexa::test::RunProcess({"mount", "-t", "tmpfs", "-o", "size=64m", "tmpfs", small});
    if (mounted.exit_code != 0) {
        GTEST_SKIP() << "a small file system needs mount rights: " << mounted.err;
    }
    // XDG_DATA_HOME moves the CLI's data, downloads included, onto the small file system.
    vexa::test::SetEnvironment("XDG_DATA_HOME", small);
    // Nothing returns early while the file system is mounted.
    EXPECT_EQ(Records({"download", "add", "30001"}).size(), 1u);
    const ProcessResult run = Cli({"download", "run"});
    // The list is read before unmounting, because the data lives on the mount.
    const std::vector<nlohmann::json> listed = Records({"download", "list"});
    vexa::test::RunProcess({"umount", small});
    // The run pauses the download, prints the low-space warning on standard error and exits 3.
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_NE(run.out.find("0 done, 0 failed, 1 paused"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("剩余空间小于1G"), std::string::npos) << run.err;
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["status"], "paused");
}

TEST_F(CliPlaybackTest, WatchLaterAndFavouritesKeepOneEntryPerVideo) {
    // Both lists go through the same steps. Comparing the other list's size before and after shows
    // that an add touches only its own list.
    for (const std::string list : {"later", "fav"}) {
        SCOPED_TRACE(list);
        const std::string other = list == "later" ? "fav" : "later";
        const size_t others = Records({other, "list"}).size();
        ASSERT_EQ(Records({list, "add", "30001"}).size(), 1u);
        std::vector<nlohmann::json> detail = Records({list, "add", DetailAddress(10001)});
        ASSERT_EQ(detail.size(), 1u);
        // Adding by detail address resolves to the video id and fills in the title.
        EXPECT_EQ(detail[0]["videoId"], 10001);
        EXPECT_FALSE(detail[0]["title"].get<std::string>().empty());
        // Added again, a video moves to the top instead of being listed twice.
        Records({list, "add", "30001"});
        std::vector<nlohmann::json> listed = Records({list, "list"});
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_EQ(listed[0]["videoId"], 30001);
        EXPECT_EQ(listed[1]["videoId"], 10001);
        EXPECT_EQ(listed[1]["title"], detail[0]["title"]);
        EXPECT_EQ(Records({other, "list"}).size(), others);

        EXPECT_EQ(Cli({list, "remove", "30001"}).exit_code, 0);
        listed = Records({list, "list"});
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0]["videoId"], 10001);
        // Removing a video that is not in the list exits with status 1.
        const ProcessResult missing = Cli({list, "remove", "30001"});
        EXPECT_EQ(missing.exit_code, 1);
        EXPECT_NE(missing.err.find("30001 is not in the list"), std::string::npos) << missing.err;
    }
    EXPECT_TRUE(Records({"history"}).empty()) << "adding to a list plays nothing";
}

TEST_F(CliPlaybackTest, BadCommandLinesAndUnreachablePortalFailClearly) {
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string message;
    };
    // Usage errors exit 2, while a well-formed id that is not queued exits 1.
    const Case kCases[] = {
        {{"download"}, 2, "download needs add"},
        {{"download", "bogus"}, 2, "unknown download action 'bogus'"},
        {{"download", "pause", "x"}, 2, "the download id must be a whole number"},
        {{"download", "pause", "77"}, 1, "no download 77"},
        {{"download", "cancel", "77"}, 1, "no download 77"},
        {{"download", "list", "extra"}, 2, "list takes 0 values"},
        {{"resolve"}, 2, "resolve takes 1 value"},
        {{"resolve", "abc"}, 2, "VIDEO is a video id or a detail address, not 'abc'"},
        {{"play", "30001", "--seconds", "0"}, 2, "--seconds must be a whole number from 1"},
        {{"later"}, 2, "later needs add, list or remove"},
        {{"fav", "add", "-3"}, 2, "not '-3'"},
        {{"history", "x"}, 2, "history takes 0 values"},
    };
    for (const Case& c : kCases) {
        // The trace names the command and its first argument.
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const ProcessResult result = Cli(c.args);
        EXPECT_EQ(result.exit_code, c.exit_code);
        EXPECT_NE(result.err.find("vexa-cli: "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }

    // With the portal stopped, every command that must reach it exits 3, and the failed add leaves
    // the queue empty.
    portal_->Stop();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"resolve", "30001"},
                                                 {"download", "add", "30001"},
                                                 {"later", "add", DetailAddress(10001)}}) {
        const ProcessResult unreachable = Cli(args);
        EXPECT_EQ(unreachable.exit_code, 3) << args[0];
        EXPECT_NE(unreachable.err.find("vexa-cli: "), std::string::npos) << unreachable.err;
    }
    EXPECT_TRUE(Records({"download", "list"}).empty());
}

}  // namespace
}  // namespace vexa::cli::test
