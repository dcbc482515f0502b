// vexa-cli end to end: every command against the stand-in portal, a failing, a garbage-
// answering and an unreachable service, and bad command lines.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/environment.h"
#include "tests/support/process.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/vexa-cli/json_lines.h"
#include "tools/vexa-portal/client_config.h"
#include "tools/vexa-portal/media_generator.h"
#include "tools/vexa-portal/portal_server.h"

namespace vexa::cli::test {
namespace {

using vexa::test::ProcessResult;
using vexa::test::RunProcess;

class VexaCliTest : public ::testing::Test {
protected:
    // Creates the test media with ffmpeg once for the whole suite, before any test's portal starts
    // serving it.
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(portal::GenerateMissingMedia(VEXA_PORTAL_TEST_MEDIA, "ffmpeg", &error))
            << error;
    }

    void SetUp() override {
        // The local playlists go under the data folder. Set before the server's threads run.
        vexa::test::SetEnvironment("XDG_DATA_HOME", dir_.path() + "/data");
        server_ = std::make_unique<portal::PortalServer>(
            portal::PortalSettings{0, VEXA_PORTAL_TEST_MEDIA});
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
        config_ = dir_.path() + "/config.json";
        // Each test gets its own client config, pointing at this test's portal and its upload list
        // port. Cli passes it to every command unless a test gives another file.
        ASSERT_TRUE(portal::WriteClientConfig(config_, server_->BaseUrl(),
                                              server_->upload_list_port(), &error));
    }

    // An empty config means the fixture's own file. Passing a path lets a test run against a
    // modified copy.
    ProcessResult Cli(std::vector<std::string> args, const std::string& config = "") {
        args.insert(args.begin(), {VEXA_CLI_BINARY, "--config", config.empty() ? config_ : config});
        return RunProcess(args, std::chrono::seconds(60));
    }

    std::vector<nlohmann::json> Records(const std::vector<std::string>& args) {
        ProcessResult result = Cli(args);
        EXPECT_EQ(result.exit_code, 0) << args.front() << ": " << result.err;
        // Unlike a bare Cli call, a Records call must succeed and print nothing on stderr.
        EXPECT_EQ(result.err, "");
        return JsonLines(result.out);
    }

    vexa::test::TempDir dir_{"vexa-cli"};
    std::unique_ptr<portal::PortalServer> server_;
    std::string config_;
};

TEST_F(VexaCliTest, EveryCommandPrintsItsRecords) {
    struct Case {
        std::vector<std::string> args;
        size_t records;
        // An empty key skips the field check. An empty value only requires the field to be a
        // non-empty string.
        std::string key, value;  // a field the first record must have
    };
    const std::string clip_detail =
        server_->Url(portal::Service::kVideoSite,
                     "/api/getVideoInfo.php?url=" + server_->RootUrl("/v/b/10001-1.html"));
    const std::string programme = server_->Url(
        portal::Service::kVideoSite, "/interface/movie/openapi/getProgramVideo.php?name_fl=qianfu");
    const std::string related = server_->Url(
        portal::Service::kVideoSite, "/interface/movie/openapi/getVideoYouLike.php?name_fl=qianfu");
    const Case kCases[] = {
        {{"top", "1", "0"}, 10, "channelType", "1"},
        {{"top", "14", "1"}, 20, "channelType", "14"},
        {{"channel", "0"}, 20, "channelType", "12"},
        {{"channel", "0", "--page", "3"}, 2, "title", "新闻回顾第29期：联合国气候大会闭幕"},
        {{"channel", "0", "--filter", "新闻=国际新闻"}, 4, "title", "联合国气候大会闭幕"},
        {{"channel", "3", "--filter", "地区=香港", "--sort", "2"}, 1, "title", "长江七号"},
        {{"channel", "15", "--filter", "风格=流行", "--filter", "地区=华语"},
         3,
         "channelType",
         "15"},
        {{"channel", "0", "--page", "4"}, 0, "", ""},
        {{"search", "NBA"}, 2, "videoId", "10020"},
        {{"search", "姜文", "--filter", "2", "--sort", "1"}, 1, "title", "让子弹飞"},
        {{"hot"}, 8, "keyword", "甄嬛传"},
        {{"detail", clip_detail}, 1, "videoId", "10001"},
        {{"detail", programme, "--kind", "4"}, 1, "title", "潜伏"},
        {{"related", related}, 4, "channelType", "12"},
        {{"comments", "sp", "1-1-10035", "--page", "2"}, 5, "commentUsername", ""},
        {{"live"}, 4, "title", "新闻直播间"},
        {{"sports"}, 4, "livecastId", "9001"},
        {{"upgrade"}, 1, "version", "2.10"},
    };
    for (const Case& c : kCases) {
        // Each failure is labelled with the command and its first argument, for example "channel
        // 0", because several cases share a command.
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        std::vector<nlohmann::json> records = Records(c.args);
        // The count is asserted before front() is read, so a case with zero records ("channel 0
        // --page 4") never reads an empty vector.
        ASSERT_EQ(records.size(), c.records);
        if (!c.key.empty()) {
            const nlohmann::json& field = records.front().at(c.key);
            if (c.value.empty()) {
                EXPECT_FALSE(field.get<std::string>().empty());
            } else {
                // Non-string fields are compared by their JSON text; for example, videoId 10020
                // dumps as "10020" and channelType 1 as "1".
                EXPECT_EQ(field.is_string() ? field.get<std::string>() : field.dump(), c.value);
            }
        }
    }
    // A detail carries its episodes.
    EXPECT_EQ(Records({"detail", programme, "--kind", "4"}).front().at("childVideos").size(), 12u);
}

TEST_F(VexaCliTest, PlaylistIsWrittenOnceUnderTheVideoCache) {
    std::vector<nlohmann::json> written = Records({"playlist", "30001"});
    ASSERT_EQ(written.size(), 1u);
    const std::string path = written[0].at("path");
    EXPECT_EQ(written[0].at("duration"), 12000);
    // The playlist lands under the XDG_DATA_HOME set in SetUp, in a folder named after the video
    // id.
    EXPECT_EQ(path, dir_.path() + "/data/vexavideo/temp/30001/30001.m3u8");
    const std::string text = vexa::test::ReadWholeFile(path);
    // Video 30001's playlist must start with the header, a seek-mode line, and a 4-second first
    // entry pointing at segment 0 on this portal.
    EXPECT_TRUE(text.starts_with("#EXTM3U\n#EXT-TAVO-SEEKMODE:vexahlv\n#EXTINF:4,\n" +
                                 server_->RootUrl("/media/v/30001/0.hlv\n")))
        << text;
    EXPECT_TRUE(text.ends_with("#EXT-X-ENDLIST"));
    // Asked again, the playlist is kept as it is.
    EXPECT_EQ(Records({"playlist", "30001"}), written);

    // A clip of MPEG-TS segments has no seek-mode line.
    std::vector<nlohmann::json> clip = Records({"playlist", "10003"});
    ASSERT_EQ(clip.size(), 1u);
    // Both videos report a duration of 12000, and this one's playlist starts with its first
    // 4-second entry right after the header.
    EXPECT_EQ(clip[0].at("duration"), 12000);
    EXPECT_TRUE(vexa::test::ReadWholeFile(clip[0].at("path")).starts_with("#EXTM3U\n#EXTINF:4,\n"));
}

// The local playlists play through the engine: every frame of both segment kinds.
TEST_F(VexaCliTest, LocalPlaylistsPlayInVexaPlay) {
    // An empty VEXA_PLAY_BINARY means the player was not built, so the test is skipped rather than
    // failed.
    if (std::string(VEXA_PLAY_BINARY).empty()) {
        GTEST_SKIP() << "vexa-play is not built";
    }
    for (const char* video : {"10003", "30001"}) {
        SCOPED_TRACE(video);
        std::vector<nlohmann::json> written = Records({"playlist", video});
        ASSERT_EQ(written.size(), 1u);
        // Each playlist is played with no window, using the test's own cache folder.
        ProcessResult played =
            RunProcess({VEXA_PLAY_BINARY, "--headless", "--fast", "--events", "--frame-md5",
                        "--cache", dir_.path() + "/cache", written[0].at("path")},
                       std::chrono::seconds(120));
        EXPECT_EQ(played.exit_code, 0) << played.err;
        EXPECT_NE(played.out.find("event 304 "), std::string::npos) << played.out.substr(0, 400);
        size_t frames = 0;
        std::istringstream lines(played.out);
        for (std::string line; std::getline(lines, line);) {
            // Only lines that start with a digit are counted as frames. The bool adds 0 or 1 to
            // the count.
            frames += !line.empty() && std::isdigit(static_cast<unsigned char>(line.front()));
        }
        // Twelve seconds at 25 frames a second.
        EXPECT_EQ(frames, 300u);
    }
}

TEST_F(VexaCliTest, FailingGarbageAndUnreachableServicesFailClearly) {
    httplib::Client client("127.0.0.1", server_->port());
    // Set straight on this test's portal: every request to /list now gets status 503, so "channel
    // 0" must fail with exit code 3 and print nothing on stdout.
    ASSERT_EQ(client.Post("/_knobs?path=/list&status=503", "", "text/plain")->status, 200);
    ProcessResult failing = Cli({"channel", "0"});
    EXPECT_EQ(failing.exit_code, 3);
    EXPECT_NE(failing.err.find("HTTP status 503"), std::string::npos) << failing.err;
    EXPECT_EQ(failing.out, "");

    // A search service that answers a web page instead of its JSON.
    vexa::test::ScriptedHttpServer garbage;
    garbage.SetHandler([](const vexa::test::ReceivedRequest&) {
        return vexa::test::ScriptedReply::Ok("<html><body>maintenance</body></html>", "text/html");
    });
    nlohmann::json config = nlohmann::json::parse(vexa::test::ReadWholeFile(config_));
    // The search service becomes the garbage server, using its base URL without the last
    // character.
    config["searchService"] = garbage.Url("").substr(0, garbage.Url("").size() - 1);
    // Hosted storage points at port 1 on loopback. The test expects nothing to answer there, so
    // "hot" must report that it cannot reach the service.
    config["hostedStorage"] = "http://127.0.0.1:1";
    // Failures are exercised through a modified copy of the config, so the fixture's own config_
    // stays unchanged.
    const std::string broken = dir_.WriteFile("broken.json", config.dump());
    ProcessResult nonsense = Cli({"search", "NBA"}, broken);
    EXPECT_EQ(nonsense.exit_code, 3);
    EXPECT_NE(nonsense.err.find("not its service's format"), std::string::npos) << nonsense.err;
    ProcessResult unreachable = Cli({"hot"}, broken);
    EXPECT_EQ(unreachable.exit_code, 3);
    EXPECT_NE(unreachable.err.find("cannot reach http://127.0.0.1:1/hotkey.json"),
              std::string::npos)
        << unreachable.err;
    // Not found is a failure too, not an empty success.
    ProcessResult missing = Cli({"playlist", "99"});
    // An unknown playlist id exits with 3, the same code as the service failures above, and prints
    // a "vexa-cli: " message.
    EXPECT_EQ(missing.exit_code, 3);
    EXPECT_NE(missing.err.find("vexa-cli: "), std::string::npos);
}

TEST_F(VexaCliTest, BadCommandLinesAreRefusedWithAMessage) {
    // Each command line here must be rejected with exit code 2, which keeps it apart from the
    // service failures (exit code 3) in the test above. It must print a "vexa-cli: " message on
    // stderr and nothing on stdout.
    const std::vector<std::vector<std::string>> kBad = {
        {},
        {"bogus"},
        {"top", "1"},
        {"top", "x", "0"},
        {"top", "17", "0"},
        {"channel", "11"},
        {"channel", "3", "--filter", "风格=摇滚"},
        {"channel", "3", "--filter", "地区"},
        {"channel", "0", "--page", "0"},
        {"channel", "0", "--page", "99999999999"},
        {"search", "NBA", "--sort", "9"},
        {"detail", "x", "--kind", "5"},
        {"comments", "sp"},
        {"playlist", "-3"},
        {"hot", "--page", "1"},
        {"live", "extra"},
    };
    for (const std::vector<std::string>& args : kBad) {
        SCOPED_TRACE(args.empty() ? "(none)"
                                  : args.front() + (args.size() > 1 ? " " + args[1] : ""));
        ProcessResult result = Cli(args);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_TRUE(result.err.starts_with("vexa-cli: ")) << result.err;
        EXPECT_EQ(result.out, "");
    }
    // A config file that does not exist is also a command-line error, and the message names the
    // file.
    ProcessResult no_config = Cli({"hot"}, dir_.path() + "/missing.json");
    EXPECT_EQ(no_config.exit_code, 2);
    EXPECT_NE(no_config.err.find("missing.json"), std::string::npos) << no_config.err;
}

}  // namespace
}  // namespace vexa::cli::test
