// What the app hands a player, on a real display (Xvfb) so that a player presented does what
// it does for a user: the engine's screen opens the playlist it is given and keeps its cache
// files ("desc", "0.mav", ...) beside it. Only web addresses and files of the app's own may
// get that far; anything else fails as a video that cannot be had.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <filesystem>
#include <set>

#include "platform/services/app_data_folder.h"
#include "tests/support/process.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/app_against_portal.h"
#include "tests/ui/display_app.h"
#include "tools/vexa-portal/portal_server.h"
#include "ui/app/vexa_video_app.h"
#include "ui/player/engine_player_screen.h"
#include "ui/player/player_presenter.h"
#include "ui/player/system_player_screen.h"
#include "ui/shell/phone_window.h"

namespace vexa {
namespace {

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class PlayerAddresses : public ::testing::Test {
protected:
    void SetUp() override {
        test::displayApplication();
        ASSERT_NO_FATAL_FAILURE(test::startAppAgainstPortal(portal_, folder_.path()));
        app_ = test::launchAppForPlayer();
    }
    void TearDown() override {
        app_.reset();
        QTest::qWait(200);  // media closing after their screens went
        setAppDataFolder({});
    }

    QString toastText() {
        QString text;
        for (QLabel* label : app_->window().findChildren<QLabel*>()) {
            if (label->accessibleDescription() == "toast" && label->isVisible()) {
                text = label->text();
            }
        }
        return text;
    }

    test::TempDir folder_{"vexa-player-address"};
    portal::PortalServer portal_{portal::PortalSettings{}};
    std::unique_ptr<VexaVideoApp> app_;
};

TEST_F(PlayerAddresses, OnlyWebAddressesAndFilesOfOurOwnReachAPlayer) {
    // One short clip served for every address: a stream the platform player can open, and
    // the segments of the playlists.
    const std::string clipPath = folder_.path() + "/clip.ts";
    const test::ProcessResult made = test::RunProcess(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t",
         "1", "-c:v", "mpeg2video", "-f", "mpegts", clipPath});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const std::string clip = test::ReadWholeFile(clipPath);
    test::ScriptedHttpServer server;
    server.SetHandler([&clip](const test::ReceivedRequest&) {
        return test::ScriptedReply::Ok(clip, "video/mp2t");
    });
    const std::string playlist = "#EXTM3U\n#EXTINF:1,\n" + server.Url("/0.ts") + "\n#EXTINF:1,\n" +
                                 server.Url("/1.ts") + "\n#EXT-X-ENDLIST\n";
    const test::TempDir outside("vexa-player-outside");
    outside.WriteFile("list.m3u8", playlist);
    const std::filesystem::path data = appDataFolder();
    const std::string own = (data / "__ignore" / "Download" / "3" / "list.m3u8").string();
    test::WriteWholeFile(own, playlist);
    std::filesystem::create_directories(data / "temp");
    std::filesystem::create_directory_symlink(outside.path(), data / "temp" / "out");
    const std::string climbing = (data / "temp" / ".." / ".." / "..").string() + "/" +
                                 std::filesystem::path(outside.path()).filename().string() +
                                 "/list.m3u8";
    ASSERT_TRUE(std::filesystem::exists(climbing));

    enum class Shown { kNothing, kPlatformPlayer, kEnginePlayer };
    const struct {
        const char* what;
        std::string address;
        Shown shown;
    } cases[] = {
        {"a live address naming a local file", "file:///etc/passwd", Shown::kNothing},
        {"a script", "javascript:alert(1)", Shown::kNothing},
        {"a scheme of nobody's", "x-evil:payload", Shown::kNothing},
        {"a playlist path climbing out of the data folder", climbing, Shown::kNothing},
        {"a playlist through a link out of the data folder",
         (data / "temp" / "out" / "list.m3u8").string(), Shown::kNothing},
        {"an upper-case web address", "HTTP" + server.Url("/live.ts").substr(4),
         Shown::kPlatformPlayer},
        {"a download of our own", own, Shown::kEnginePlayer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Video record;
        record.title = c.what;
        record.m3u8File = c.address;
        app_->players().playVideo(record);
        PlayerScreen* shown = app_->players().presentedPlayer();
        switch (c.shown) {
            case Shown::kNothing:
                EXPECT_EQ(shown, nullptr);
                EXPECT_EQ(toastText(), "视频播放失败");
                break;
            case Shown::kPlatformPlayer:
                EXPECT_NE(dynamic_cast<SystemPlayerScreen*>(shown), nullptr);
                break;
            case Shown::kEnginePlayer:
                EXPECT_NE(dynamic_cast<EnginePlayerScreen*>(shown), nullptr);
                // What the engine does with whatever playlist it is handed: the harm the
                // refused ones would have done outside.
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] {
                        return std::filesystem::exists(std::filesystem::path(own).parent_path() /
                                                       "0.mav");
                    },
                    30000))
                    << "the engine's cache beside the playlist";
                break;
        }
        app_->players().dismissPresented();
    }
    EXPECT_EQ(namesIn(outside.path()), std::set<std::string>{"list.m3u8"});
}

// The platform player is given a web address as one, https included, and a file of ours as a
// file: an https stream used to be opened as a local path, fail, and fall to the engine.
TEST(PlatformPlayerSource, WebAddressesStayAddressesAndOwnFilesAreFiles) {
    const struct {
        const char* address;
        const char* url;
    } cases[] = {
        {"http://live/tv.m3u8", "http://live/tv.m3u8"},
        {"https://live/tv.m3u8", "https://live/tv.m3u8"},
        {"HTTPS://live/tv.m3u8", "https://live/tv.m3u8"},
        {"/data/vexavideo/temp/1/1.m3u8", "file:///data/vexavideo/temp/1/1.m3u8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemPlayerScreen::movieUrl(c.address).toString().toStdString(), c.url)
            << c.address;
    }
}

}  // namespace
}  // namespace vexa
