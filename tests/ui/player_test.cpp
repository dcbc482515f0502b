// A video played as a user plays it, in the app on a real display (Xvfb) against the
// stand-in portal and its generated media: the waiting screen, the picture moving, the
// position kept on closing, what follows the end, backing out while the portal is slow, and
// a stream whose segments vanish.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSurfaceFormat>
#include <QTest>
#include <filesystem>

#include "app/play_list_notifications.h"
#include "data/config.h"
#include "data/portal_configuration.h"
#include "data/web_api.h"
#include "platform/services/app_data_folder.h"
#include "store/database_helper.h"
#include "store/setting.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/app_against_portal.h"
#include "tools/vexa-portal/client_config.h"
#include "tools/vexa-portal/media_generator.h"
#include "tools/vexa-portal/portal_server.h"
#include "ui/app/vexa_video_app.h"
#include "ui/player/engine_player_screen.h"
#include "ui/player/player_presenter.h"
#include "ui/player/system_player_screen.h"
#include "ui/shell/phone_window.h"
#include "ui/shell/waiting_screen.h"

// Fontconfig, the GL drivers, SDL's audio devices and D-Bus keep what they made until exit;
// it is not ours to free. Qt 6.4's FFmpeg media backend leaves an option dictionary behind
// per opened stream; its frames carry no frame pointers, so only libavutil shows in the stack;
// the engine's FFmpeg use is leak-checked by the engine's tests.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libGLX_mesa\nleak:swrast_dri\nleak:libxcb\nleak:libX11\n"
           "leak:libSDL2\nleak:libdbus-1\nleak:libavutil\n"
           "leak:libffmpegmediaplugin\n";
}

namespace vexa {
namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "ui_player_tests";
    static char* argv[] = {name, nullptr};
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *existing;
    }
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGLES);
    format.setVersion(2, 0);
    QSurfaceFormat::setDefaultFormat(format);
    return *new QApplication(argc, argv);
}

void screenshot(QWidget& widget, const std::string& name) {
    std::filesystem::create_directories(VEXA_SCREENSHOTS);
    widget.grab().save(QString::fromStdString(std::string(VEXA_SCREENSHOTS) + "/" + name));
}

class Player : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(portal::GenerateMissingMedia(VEXA_PLAYER_MEDIA, "ffmpeg", &error)) << error;
    }
    void SetUp() override {
        application();
        ASSERT_NO_FATAL_FAILURE(test::startAppAgainstPortal(portal_, folder_.path()));
        AppOptions options;
        options.reachability = NetworkStatus::ReachableViaWiFi;
        options.keyringTimeout = std::chrono::milliseconds(0);
        app_ = std::make_unique<VexaVideoApp>(std::move(options));
        app_->launch();
        // The upgrade offer is declined for the week: these tests watch the player alone.
        recordUpgradeDeclined(static_cast<std::int64_t>(std::time(nullptr)));
    }
    void TearDown() override {
        app_.reset();
        QTest::qWait(200);  // media closing after their screens went
        setAppDataFolder({});
    }

    PhoneWindow& window() { return app_->window(); }
    EnginePlayerScreen* player() {
        return dynamic_cast<EnginePlayerScreen*>(app_->players().presentedPlayer());
    }
    bool waiting() { return dynamic_cast<WaitingScreen*>(window().presented()) != nullptr; }
    // The first video of the home channel, as its row gives it.
    Video homeVideo(int which = 0) {
        Video record;
        record.title = "视频 " + std::to_string(which + 1);
        record.videoInfoUrl =
            portal_.Url(portal::Service::kVideoSite, "/api/getVideoInfo.php") +
            "?url=" + portal_.RootUrl("/v/b/1000" + std::to_string(which + 1) + "-1.html");
        return record;
    }
    bool waitForFrames(int frames, int timeoutMs = 30000) {
        const bool drawn = QTest::qWaitFor(
            [&] { return player() != nullptr && player()->picture().framesDrawn() >= frames; },
            timeoutMs);
        if (!drawn) {
            QWidget* shown = window().presented();
            ADD_FAILURE() << "presented: " << (shown ? shown->objectName().toStdString() : "none")
                          << ", frames: " << (player() ? player()->picture().framesDrawn() : -1)
                          << ", record: " << homeVideo().videoInfoUrl;
        }
        return drawn;
    }
    QMessageBox* failureAlert() {
        for (QMessageBox* box : window().findChildren<QMessageBox*>()) {
            if (box->isVisible() && box->accessibleDescription() == "alert 201") {
                return box;
            }
        }
        return nullptr;
    }

    test::TempDir folder_{"vexa-player"};
    portal::PortalServer portal_{portal::PortalSettings{0, VEXA_PLAYER_MEDIA}};
    std::unique_ptr<VexaVideoApp> app_;
};

TEST_F(Player, AVideoPlaysInLandscapeAndItsPositionIsKeptOnClosing) {
    app_->players().play(homeVideo());
    EXPECT_TRUE(QTest::qWaitFor([&] { return waiting(); }, 5000)) << "the waiting screen first";
    ASSERT_TRUE(waitForFrames(5));
    EXPECT_GT(window().width(), window().height()) << "landscape";
    QTest::qWait(300);
    const QImage first = window().grab().toImage();
    screenshot(window(), "player_first.png");
    QTest::qWait(1000);
    const QImage second = window().grab().toImage();
    screenshot(window(), "player_second.png");
    EXPECT_NE(first, second) << "the picture moves";
    const QRect picture = player()->pictureRect();
    EXPECT_EQ(picture.height() * 16 / 9, picture.width()) << "fit keeps the aspect ratio";

    QTest::qWait(1500);
    const double position = player()->mediaPosition();
    EXPECT_GT(position, 1.0);
    const int videoId = player()->video().videoId;
    const std::string playlist = player()->video().m3u8File;
    QTest::keyClick(player(), Qt::Key_Escape);
    EXPECT_EQ(window().presented(), nullptr);
    EXPECT_LT(window().width(), window().height()) << "portrait again";

    // The position reaches the history once the engine has let go, off the GUI thread.
    std::vector<StoredVideo> history;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            history = DatabaseHelper().getVideos(2).value_or(std::vector<StoredVideo>{});
            return !history.empty() && history[0].playPosition > 0;
        },
        10000));
    EXPECT_EQ(history[0].videoId, videoId);
    EXPECT_NEAR(history[0].playPosition / 1000.0, position, 1.0);
    EXPECT_FALSE(std::filesystem::exists(playlist)) << "the playlist made for it is gone";
}

TEST_F(Player, TheEndOpensTheNextEntryOrClosesWithOneEntry) {
    // One entry: the player closes at the end.
    NotificationCenter::defaultCenter().postNotificationName(
        "notify_playlist", nullptr, playListPayload({PlayListEntry{homeVideo(0)}}, 0));
    app_->players().play(homeVideo(0));
    ASSERT_TRUE(waitForFrames(1));
    player()->seekTo(10.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().presented() == nullptr; }, 30000));

    // Two entries: the second one opens.
    NotificationCenter::defaultCenter().postNotificationName(
        "notify_playlist", nullptr,
        playListPayload({PlayListEntry{homeVideo(0)}, PlayListEntry{homeVideo(1)}}, 0));
    app_->players().play(homeVideo(0));
    ASSERT_TRUE(waitForFrames(1));
    EnginePlayerScreen* firstScreen = player();
    const int firstId = firstScreen->video().videoId;
    player()->seekTo(10.5);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return player() != nullptr && player()->video().videoId != firstId; }, 30000));
    EXPECT_TRUE(waitForFrames(1));
    screenshot(window(), "player_next.png");
}

TEST_F(Player, BackingOutWhileThePortalIsSlowPresentsNothingLater) {
    portal::Knob slow;
    slow.latency_ms = 3000;
    portal_.knobs().Set(portal::KnobSetting{"/", slow});
    app_->players().play(homeVideo());
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting(); }, 5000));
    screenshot(window(), "waiting.png");
    // The window answers while the portal keeps it waiting.
    QTest::qWait(300);
    auto* back = window().presented()->findChild<QAbstractButton*>();
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_EQ(window().presented(), nullptr);
    QTest::qWait(8000);
    EXPECT_EQ(window().presented(), nullptr) << "nothing was presented after backing out";
}

TEST_F(Player, SegmentsThatVanishEndInOneAlertNotAFrozenPicture) {
    portal::Knob missing;
    missing.status = 404;
    portal_.knobs().Set(portal::KnobSetting{"/media/v/", missing});
    app_->players().play(homeVideo());
    QMessageBox* alert = nullptr;
    // The engine passes over failed segments for up to a minute before it gives up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (alert = failureAlert()) != nullptr; }, 150000));
    screenshot(*alert, "player_failed.png");
    QTest::qWait(2000);
    int alerts = 0;
    for (QMessageBox* box : window().findChildren<QMessageBox*>()) {
        alerts += box->isVisible() && box->accessibleDescription() == "alert 201";
    }
    EXPECT_EQ(alerts, 1);
    alert->buttons().front()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window().presented() == nullptr; }, 5000));
}

// A programme on air: its stream address goes to the platform player; when that player fails
// on it, the engine's screen takes the same video over.
TEST_F(Player, ALiveProgrammePlaysOnThePlatformPlayerAndTheEngineTakesOverItsFailure) {
    Video programme;
    programme.title = "新闻直播间";
    programme.rid = 1;
    programme.endTime = Date(std::chrono::seconds(1));  // ended before its stream ends
    app_->players().play(programme);
    SystemPlayerScreen* platform = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (platform = dynamic_cast<SystemPlayerScreen*>(window().presented())); },
        20000));
    EXPECT_TRUE(platform->video().m3u8File.starts_with("http://"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return platform->framesShown() >= 10; }, 30000))
        << "the stream plays";
    const QImage frame = platform->lastFrame();
    EXPECT_GT(frame.width(), 0);
    frame.save(VEXA_SCREENSHOTS "/live_platform_frame.png");
    screenshot(window(), "live_platform.png");
    QTest::keyClick(platform, Qt::Key_Escape);
    EXPECT_EQ(window().presented(), nullptr);

    portal::Knob failing;
    failing.status = 503;
    portal_.knobs().Set(portal::KnobSetting{"/hls/", failing});
    app_->players().play(programme);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player() != nullptr; }, 30000))
        << "the engine's screen replaced the platform player";
}

}  // namespace
}  // namespace vexa
