// The vexa-portal program: its command line, the configuration it writes, its knobs.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tools/vexa-portal/portal_server.h"
#include "tools/vexa-portal/services.h"

namespace vexa::portal::test {
namespace {

using vexa::test::RunProcess;
using vexa::test::SpawnedProcess;
using vexa::test::TempDir;

// Waits for the program to write its configuration.
nlohmann::json WaitForConfig(const std::string& path, SpawnedProcess& process) {
    // Up to a minute: the first start makes its media with ffmpeg.
    const std::optional<std::string> written = vexa::test::WaitForFileContents(
        path,
        [&](const std::string& text) {
            // The wait ends as soon as the text reads as JSON, or once the program has exited, so
            // a failed start is not waited out for the whole minute.
            return !nlohmann::json::parse(text, nullptr, false).is_discarded() ||
                   !process.Running();
        },
        std::chrono::minutes(1));
    // When nothing usable was written, the empty text is not JSON either, and that leads to the
    // failure below.
    nlohmann::json config = nlohmann::json::parse(written.value_or(""), nullptr, false);
    if (config.is_discarded()) {
        ADD_FAILURE() << "no configuration in " << path;
        return nullptr;
    }
    return config;
}

// XDG_CACHE_HOME points into the temporary folder, so the default media folder sits under
// dir/cache/vexa-portal/media and the test leaves nothing behind. The knob makes the list service
// answer 502, which is checked further down.
TEST(PortalProgramTest, WritesTheConfigurationAndServesEveryServiceThroughIt) {
    TempDir dir("vexa-portal");
    const std::string config_path = dir.path() + "/client.json";
    // Started plainly, as a new user would: the media go to the user's cache folder.
    SpawnedProcess portal(
        {"/usr/bin/env", "XDG_CACHE_HOME=" + dir.path() + "/cache", VEXA_PORTAL_BINARY,
         "--write-config", config_path, "--knob", "/list:status=502"},
        dir.path() + "/portal.log");
    nlohmann::json config = WaitForConfig(config_path, portal);
    ASSERT_TRUE(config.is_object());
    const std::filesystem::path media = dir.path() + "/cache/vexa-portal/media";
    EXPECT_TRUE(std::filesystem::is_directory(media));
    EXPECT_FALSE(std::filesystem::is_empty(media)) << "media made on the first start";
    EXPECT_EQ(config["playListAppKey"], kPlayListAppKey);
    EXPECT_EQ(config["commentSourceKey"], kCommentSource);

    const std::string list = config.at("listService");
    const std::string base = list.substr(0, list.find('/', 7));
    httplib::Client client(base);
    for (const ServiceInfo& info : kServices) {
        // Services with no configuration key are not written to the configuration and are skipped.
        if (info.config_key.empty()) {
            continue;
        }
        const std::string host = config.at(std::string(info.config_key));
        EXPECT_TRUE(host.starts_with("http://127.0.0.1:")) << host;
        // Each service's address must be base followed by exactly its own prefix.
        EXPECT_EQ(host.substr(base.size()), info.prefix);
    }
    const std::string storage = config.at("hostedStorage");
    // The storage address is turned back into a path on the same server before it is requested.
    httplib::Result hot = client.Get((storage.substr(base.size()) + "/hotkey.json").c_str());
    ASSERT_TRUE(hot);
    EXPECT_EQ(hot->status, 200);
    EXPECT_TRUE(nlohmann::json::parse(hot->body).contains("keyword"));
    // The knob from the command line.
    EXPECT_EQ(client.Get("/list/zt_list?channel=video&cat_1=xwzx")->status, 502);
    // Stopping must end the program with exit code 0, and the log must show the address it served
    // on.
    EXPECT_EQ(portal.Stop(), 0);
    EXPECT_NE(vexa::test::ReadWholeFile(dir.path() + "/portal.log").find("serving on " + base),
              std::string::npos);
}

// A stop that came before the listening loops ran used to be lost, leaving Stop waiting.
TEST(PortalServerTest, StopRightAfterStartReturns) {
    // Each server is destroyed right after a successful Start; fifty rounds make a hang that
    // depends on timing likely to show.
    for (int i = 0; i < 50; ++i) {
        PortalServer server(PortalSettings{});
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
    }
}

TEST(PortalProgramTest, BadCommandLinesFailWithAMessage) {
    // Each line is one kind of bad input: an unknown option, a missing or invalid port, a badly
    // formed knob, or a path that cannot be written.
    const std::vector<std::vector<std::string>> kBad = {
        {"--bogus"},
        {"--port"},
        {"--port", "abc"},
        {"--port", "70000"},
        {"--knob", "latency=x"},
        {"--knob", "/list"},
        {"--write-config", "/nonexistent-folder/x/config.json"},
        {"--media-dir", "/proc/vexa-portal-media"},
    };
    for (const std::vector<std::string>& args : kBad) {
        std::vector<std::string> argv = {VEXA_PORTAL_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        // The 30-second limit makes a hang show as timed_out instead of blocking the test.
        vexa::test::ProcessResult result = RunProcess(argv, std::chrono::seconds(30));
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_TRUE(result.err.starts_with("vexa-portal: ")) << result.err;
        // The error must be the program's own message, not the text of an uncaught exception
        // ending the program.
        EXPECT_EQ(result.err.find("terminate"), std::string::npos) << result.err;
    }
    // Without HOME or XDG_CACHE_HOME there is no default media folder, so the program must stop
    // with code 2 and ask for --media-dir.
    vexa::test::ProcessResult homeless =
        RunProcess({"/usr/bin/env", "-u", "HOME", "-u", "XDG_CACHE_HOME", VEXA_PORTAL_BINARY});
    EXPECT_EQ(homeless.exit_code, 2);
    EXPECT_NE(homeless.err.find("give --media-dir DIR"), std::string::npos) << homeless.err;
    // Help is printed on standard output and ends with code 0, unlike the errors above.
    vexa::test::ProcessResult help = RunProcess({VEXA_PORTAL_BINARY, "--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("--write-config FILE"), std::string::npos);
}

}  // namespace
}  // namespace vexa::portal::test
