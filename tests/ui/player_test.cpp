// A video played as a user plays it, in the app on a real display (Xvfb) against the
// stand-in portal and its generated media: the waiting screen, the picture moving, the
// position kept on closing, what follows the end, backing out while the portal is slow, and
// a stream whose segments vanish.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/play_list_notifications.h"
#include "data/config.h"
#include "data/portal_configuration.h"
#include "data/web_api.h"
#include "downloads/downloading.h"
#include "platform/services/app_data_folder.h"
#include "store/database_helper.h"
#include "store/setting.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/app_against_portal.h"
#include "tests/ui/display_app.h"
#include "tools/vexa-portal/client_config.h"
#include "tools/vexa-portal/media_generator.h"
#include "tools/vexa-portal/portal_server.h"
#include "ui/app/vexa_video_app.h"
#include "ui/player/engine_player_screen.h"
#include "ui/player/playback_overlay.h"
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
        test::displayApplication();
        ASSERT_NO_FATAL_FAILURE(test::startAppAgainstPortal(portal_, folder_.path()));
        app_ = test::launchAppForPlayer();
        // The launch's top list becomes the play list when it arrives; the tests post their
        // own lists after that.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app_->playList().videoList().empty(); }, 20000));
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
            EnginePlayerScreen* screen = player();
            ADD_FAILURE() << "presented: " << (shown ? shown->objectName().toStdString() : "none")
                          << ", frames: " << (screen ? screen->picture().framesDrawn() : -1)
                          << ", GL ready: " << (screen && screen->picture().isValid())
                          << ", visible: " << (screen && screen->picture().isVisible())
                          << ", duration: " << (screen ? screen->duration() : -1)
                          << ", position: " << (screen ? screen->mediaPosition() : -1)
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

// The overlay as a user meets it: shown, locked, help, the play list with the current row
// grey, the picture-size cycle, a drag of the bar, the neighbours' enable rules, download.
TEST_F(Player, TheOverlayDrivesThePlayer) {
    NotificationCenter::defaultCenter().postNotificationName(
        "notify_playlist", nullptr,
        playListPayload({PlayListEntry{homeVideo(0)}, PlayListEntry{homeVideo(1)}}, 0));
    app_->players().play(homeVideo(0));
    ASSERT_TRUE(waitForFrames(3));
    EnginePlayerScreen* screen = player();
    PlaybackOverlay* overlay = screen->overlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->barMaximum() == 12; }, 5000));
    EXPECT_TRUE(overlay->button(112)->isEnabled());
    EXPECT_TRUE(overlay->button(113)->isEnabled());
    screenshot(window(), "overlay.png");

    // Picture size: own size, fill, fit.
    std::vector<QRect> rects{screen->pictureRect()};
    QToolButton* size = overlay->button(103);
    for (int press = 0; press < 3; ++press) {
        size->click();
        rects.push_back(screen->pictureRect());
    }
    EXPECT_EQ(rects[1].size(), QSize(320, 180)) << "the video's own size";
    EXPECT_EQ(rects[2], screen->rect()) << "fill";
    EXPECT_EQ(rects[3], rects[0]) << "back to fit";

    // Play-list panel: open, the current row grey.
    overlay->button(118)->click();
    EXPECT_TRUE(overlay->playListOpen());
    QToolButton* playing = nullptr;
    for (QToolButton* row : overlay->findChildren<QToolButton*>()) {
        if (row->accessibleDescription() == "playing") {
            playing = row;
        }
    }
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(playing->text(), "视频 1");
    screenshot(window(), "overlay_play_list.png");
    overlay->button(119)->click();

    // A drag to the middle of the bar plays from about half the duration.
    auto* bar = overlay->findChild<QSlider*>();
    ASSERT_NE(bar, nullptr);
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    const QPoint thumb =
        bar->style()
            ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar)
            .center();
    QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
    QTest::mouseMove(bar, QPoint(bar->width() / 4, bar->height() / 2));
    QTest::mouseMove(bar, QPoint(bar->width() / 2, bar->height() / 2));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
    EXPECT_NEAR(overlay->barValue(), 6.0, 1.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->mediaPosition() >= 5.0; }, 10000))
        << "plays from there";
    const int framesAfterSeek = screen->picture().framesDrawn();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return screen->picture().framesDrawn() >= framesAfterSeek + 5; }, 5000))
        << "pictures keep coming after the seek";

    // Locked: only the unlock button answers.
    overlay->button(101)->click();
    EXPECT_TRUE(overlay->screenLocked());
    screenshot(window(), "overlay_locked.png");
    overlay->button(102)->click();
    EXPECT_FALSE(overlay->screenLocked());

    // Help pauses and shows the help page.
    overlay->button(116)->click();
    EXPECT_TRUE(screen->paused());
    screenshot(window(), "overlay_help.png");

    // Download queues the video once.
    QToolButton* download = overlay->button(117);
    ASSERT_TRUE(download->isEnabled());
    download->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !download->isEnabled(); }, 5000));
    EXPECT_TRUE(Downloading::getDownloadingByUrl(screen->video().m3u8File).has_value());
}

TEST_F(Player, WithOneEntryPreviousAndNextAreDisabled) {
    NotificationCenter::defaultCenter().postNotificationName(
        "notify_playlist", nullptr, playListPayload({PlayListEntry{homeVideo(0)}}, 0));
    app_->players().play(homeVideo(0));
    ASSERT_TRUE(waitForFrames(1));
    EXPECT_FALSE(player()->overlay()->button(112)->isEnabled());
    EXPECT_FALSE(player()->overlay()->button(113)->isEnabled());
}

// A file with a subtitle stream: its lines reach the overlay while the picture plays.
TEST_F(Player, SubtitlesOfTheMediaShowOverThePicture) {
    const std::string srt = folder_.path() + "/lines.srt";
    std::ofstream(srt) << "1\n00:00:00,200 --> 00:00:05,000\n第一行字幕\n";
    // In the app's own folder: a local path anywhere else is refused before it reaches a player.
    const std::string clip = (appDataFolder() / "subtitled.mkv").string();
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=320x180:rate=25 -i '" +
                                srt + "' -t 4 -c:v mpeg4 -c:s srt '" + clip + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Video local;
    local.title = "字幕";
    local.m3u8File = clip;
    app_->players().playVideo(local);
    ASSERT_TRUE(waitForFrames(1));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return player()->overlay()->subtitleShown() == "第一行字幕"; }, 10000));
    screenshot(window(), "subtitle.png");
}

}  // namespace
}  // namespace vexa
