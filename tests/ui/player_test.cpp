// A video played as a user plays it, in the app on a real display (Xvfb) against the
// stand-in portal and its generated media: the waiting screen, the picture moving, the
// position kept on closing, what follows the end, backing out while the portal is slow, and
// a stream whose segments vanish.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <utility>

#include "app/current_play_list.h"
#include "data/config.h"
#include "data/portal_configuration.h"
#include "data/web_api.h"
#include "downloads/downloading.h"
#include "platform/services/app_data_folder.h"
#include "resolve/play_position.h"
#include "resolve/video_history.h"
#include "store/database_helper.h"
#include "store/setting.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/app_against_portal.h"
#include "tests/ui/display_app.h"
#include "tests/ui/player_controls.h"
#include "tests/ui/shown_key_list.h"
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
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name LeakSanitizer looks for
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
        Launch();
        // The upgrade offer is declined for the week: these tests watch the player alone.
        recordUpgradeDeclined(static_cast<std::int64_t>(std::time(nullptr)));
        // The launch's top list becomes the play list when it arrives; the tests post their
        // own lists after that.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app_->playList().videoList().empty(); }, 20000));
    }
    void TearDown() override {
        app_.reset();
        QTest::qWait(200);  // media closing after their screens went
        setAppDataFolder({});
    }

    // Launches the app (again), with what a test adds to its options.
    void Launch(const std::function<void(AppOptions&)>& configure = {}) {
        app_.reset();
        QTest::qWait(200);  // media closing after their screens went
        AppOptions options;
        options.reachability = NetworkStatus::ReachableViaWiFi;
        options.keyringTimeout = std::chrono::milliseconds(0);
        options.quit = [this](int status) { quitStatus_ = status; };
        if (configure) {
            configure(options);
        }
        app_ = std::make_unique<VexaVideoApp>(std::move(options));
        app_->launch();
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
                          << ", media requests served: " << portal_.ServedUnder("/media/")
                          << ", record: " << homeVideo().videoInfoUrl;
            // Once a run: where every thread stood says more than the state above.
            static bool stacksShown = false;
            if (!std::exchange(stacksShown, true)) {
                std::cerr << test::ThreadStacksOfThisProcess() << "\n";
            }
        }
        return drawn;
    }
    // The first of two home videos playing, with its pictures coming.
    EnginePlayerScreen* playFirstOfTwo() {
        app_->playList().setVideoList({PlayListEntry{homeVideo(0)}, PlayListEntry{homeVideo(1)}},
                                      0);
        app_->players().play(homeVideo(0));
        return waitForFrames(3) ? player() : nullptr;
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
    std::optional<int> quitStatus_;  // what the application asked its event loop to end with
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

// Paused, the picture is resized (the window turned, say): its new framebuffer shows the
// picture on screen again rather than nothing until the next frame, which does not come.
TEST_F(Player, APausedPictureResizedStillShowsThePicture) {
    app_->players().play(homeVideo());
    ASSERT_TRUE(waitForFrames(5));
    player()->setPaused(true);
    QTest::qWait(300);
    EnginePicture& picture = player()->picture();
    const int drawn = picture.framesDrawn();
    picture.resize(picture.width() - 40, picture.height() - 20);
    const QImage shown = picture.grabFramebuffer();
    EXPECT_EQ(picture.framesDrawn(), drawn) << "no new frame while paused";
    ASSERT_FALSE(shown.isNull());
    int lit = 0;
    for (int y = 0; y < shown.height(); y += 8) {
        for (int x = 0; x < shown.width(); x += 8) {
            lit += qGray(shown.pixel(x, y)) > 40 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 0) << "the resized picture is black";
}

// Closing the window while a video plays quits as "完成" would have closed the video first.
TEST_F(Player, ClosingTheWindowWhilePlayingKeepsThePlaceBeforeQuitting) {
    app_->players().play(homeVideo());
    ASSERT_TRUE(waitForFrames(5));
    QTest::qWait(1500);
    const double position = player()->mediaPosition();
    ASSERT_GT(position, 1.0);
    const int videoId = player()->video().videoId;
    const std::string playlist = player()->video().m3u8File;
    window().close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return quitStatus_.has_value(); }, 10000));
    EXPECT_EQ(*quitStatus_, 0);
    // Stored before the application was told to quit.
    const auto history = DatabaseHelper().getVideos(2);
    ASSERT_TRUE(history.has_value());
    EXPECT_EQ(history->front().videoId, videoId);
    EXPECT_NEAR(history->front().playPosition / 1000.0, position, 1.0);
    EXPECT_FALSE(std::filesystem::exists(playlist)) << "the playlist made for it is gone";
}

// `vexavideo --play`: the video plays as its row would have it, and the upgrade prompt waits
// until the player has gone.
TEST_F(Player, PlayOnLaunchResolvesTheRecordAndHoldsTheUpgradePrompt) {
    const portal::Clip* clip = portal_.catalogue().FindClip(10001);
    ASSERT_NE(clip, nullptr);
    Video favourite;
    favourite.videoId = 10002;
    favourite.title = "收藏过的视频";
    ASSERT_TRUE(DatabaseHelper().insertVideo(storedVideoFrom(favourite), kFavourites));
    const struct {
        std::string wanted;
        int id;
        std::string title;
    } cases[] = {
        {homeVideo(0).videoInfoUrl, 10001, clip->title},  // the detail's
        {"10002", 10002, favourite.title},                // what the device keeps
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        recordUpgradeDeclined(0);  // long ago: the offer is due again
        Launch([&](AppOptions& options) { options.playOnLaunch = c.wanted; });
        ASSERT_TRUE(waitForFrames(3));
        EXPECT_EQ(player()->video().title, c.title);
        QTest::qWait(2500);  // the upgrade check answers about a second after launch
        const auto upgradePrompt = [&] {
            for (QMessageBox* box : window().findChildren<QMessageBox*>()) {
                if (box->isVisible() && box->accessibleName() == "升级提示") {
                    return true;
                }
            }
            return false;
        };
        EXPECT_FALSE(upgradePrompt()) << "not over the playing video";
        QTest::keyClick(player(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor(upgradePrompt, 20000)) << "once the player has gone";
        const std::optional<Video> history = historyEntryFor(c.id);
        ASSERT_TRUE(history);
        EXPECT_EQ(history->title, c.title) << "the history row has its title";
    }
}

TEST_F(Player, TheEndOpensTheNextEntryOrClosesWithOneEntry) {
    // One entry: the player closes at the end.
    app_->playList().setVideoList({PlayListEntry{homeVideo(0)}}, 0);
    app_->players().play(homeVideo(0));
    ASSERT_TRUE(waitForFrames(1));
    player()->seekTo(10.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().presented() == nullptr; }, 30000));

    // Two entries: the second one opens.
    app_->playList().setVideoList({PlayListEntry{homeVideo(0)}, PlayListEntry{homeVideo(1)}}, 0);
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

// In the background a video pauses, as it always did. With 后台播放 on it plays on with its
// sound and not a picture drawn, whether the app is told so or its window is minimised; it
// pauses and plays there as the media keys ask, its end opens the next entry just as unseen,
// and in front again the pictures come back.
TEST_F(Player, InTheBackgroundAVideoPausesOrPlaysOnWithoutPictures) {
    const auto position = [&] { return player() != nullptr ? player()->mediaPosition() : -1.0; };
    const auto advances = [&](double seconds) {
        const double from = position();
        return QTest::qWaitFor([&] { return position() > from + seconds; }, 10000);
    };
    app_->playList().setVideoList({PlayListEntry{homeVideo(0)}, PlayListEntry{homeVideo(1)}}, 0);

    app_->players().play(homeVideo(0));
    ASSERT_TRUE(waitForFrames(3));
    app_->didEnterBackground();
    EXPECT_TRUE(player()->paused()) << "paused while 后台播放 is off";
    const double pausedAt = position();
    QTest::qWait(1000);
    EXPECT_EQ(position(), pausedAt);
    app_->willEnterForeground();
    QTest::keyClick(player(), Qt::Key_Escape);
    QTest::qWait(300);

    app_->screenServices().setBackgroundPlay(true);
    for (const bool minimise : {false, true}) {
        SCOPED_TRACE(minimise ? "minimised" : "told");
        app_->players().play(homeVideo(0));
        ASSERT_TRUE(waitForFrames(3));
        // Past the place an earlier round left, and not yet at the place kept every 5 s.
        ASSERT_TRUE(QTest::qWaitFor([&] { return position() > 3.5; }, 10000));
        const int id = player()->video().videoId;
        const double hiddenAt = position();
        minimise ? window().showMinimized() : app_->didEnterBackground();
        ASSERT_TRUE(QTest::qWaitFor([&] { return app_->backgroundMode(); }, 2000));
        // As the pause there did: a kill now loses nothing.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const std::optional<Video> kept = historyEntryFor(id);
                return kept && std::abs(kept->playPosition / 1000.0 - hiddenAt) < 1.0;
            },
            3000))
            << "the place is not kept going to the background";
        QTest::qWait(300);  // a picture on its way as they went off
        EnginePlayerScreen* screen = player();
        const int frames = screen->picture().framesDrawn();
        EXPECT_FALSE(screen->paused());
        ASSERT_TRUE(advances(1.5)) << "plays on in the background";
        EXPECT_EQ(screen->picture().framesDrawn(), frames) << "pictures drawn in the background";
        if (!minimise) {
            // As the media keys do it.
            screen->setPaused(true);
            QTest::qWait(500);
            const double at = position();
            QTest::qWait(1000);
            EXPECT_EQ(position(), at) << "paused in the background";
            screen->setPaused(false);
            ASSERT_TRUE(advances(1.0));
            const int firstId = screen->video().videoId;
            screen->seekTo(10.5);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return player() != nullptr && player()->video().videoId != firstId; },
                30000));
            ASSERT_TRUE(advances(1.5)) << "the next entry plays on in the background";
            EXPECT_EQ(player()->picture().framesDrawn(), 0) << "pictures of the next entry";
        }
        const int hidden = player()->picture().framesDrawn();
        minimise ? window().showNormal() : app_->willEnterForeground();
        EXPECT_TRUE(waitForFrames(hidden + 5)) << "no pictures in front again";
        screenshot(window(),
                   std::string("player_background_") + (minimise ? "minimised" : "told") + ".png");
        QTest::keyClick(player(), Qt::Key_Escape);
        QTest::qWait(300);
    }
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
    EnginePlayerScreen* screen = playFirstOfTwo();
    ASSERT_NE(screen, nullptr);
    PlaybackOverlay* overlay = screen->overlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->barMaximum() == 12; }, 5000));
    EXPECT_TRUE(overlay->action(PlaybackOverlay::Command::kPrevious)->isEnabled());
    EXPECT_TRUE(overlay->action(PlaybackOverlay::Command::kNext)->isEnabled());
    screenshot(window(), "overlay.png");

    // Picture size: own size, fill, fit.
    std::vector<QRect> rects{screen->pictureRect()};
    QToolButton* size = test::buttonOf(*overlay, PlaybackOverlay::Command::kPictureSize);
    for (int press = 0; press < 3; ++press) {
        size->click();
        rects.push_back(screen->pictureRect());
    }
    EXPECT_EQ(rects[1].size(), QSize(320, 180)) << "the video's own size";
    EXPECT_EQ(rects[2], screen->rect()) << "fill";
    EXPECT_EQ(rects[3], rects[0]) << "back to fit";

    // Play-list panel: open, the current row grey.
    test::buttonOf(*overlay, PlaybackOverlay::Command::kPlayList)->click();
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
    test::buttonOf(*overlay, PlaybackOverlay::Command::kPlayList)->click();

    // A drag to the middle of the bar plays from about half the duration.
    auto* bar = overlay->findChild<QSlider*>();
    ASSERT_NE(bar, nullptr);
    const QPoint thumb = test::sliderThumb(*bar);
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
    test::buttonOf(*overlay, PlaybackOverlay::Command::kLock)->click();
    EXPECT_TRUE(overlay->screenLocked());
    screenshot(window(), "overlay_locked.png");
    test::buttonOf(*overlay, PlaybackOverlay::Command::kUnlock)->click();
    EXPECT_FALSE(overlay->screenLocked());

    // Help pauses and shows the help page.
    test::buttonOf(*overlay, PlaybackOverlay::Command::kHelp)->click();
    EXPECT_TRUE(screen->paused());
    screenshot(window(), "overlay_help.png");

    // Download queues the video once.
    QToolButton* download = test::buttonOf(*overlay, PlaybackOverlay::Command::kDownload);
    ASSERT_TRUE(download->isEnabled());
    download->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !download->isEnabled(); }, 5000));
    EXPECT_TRUE(Downloading::getDownloadingByUrl(screen->video().m3u8File).has_value());
}

// The keyboard's way through the player: Tab reaches every control shown, in reading order
// (the top bar, the list, the progress bar, the buttons left to right) with a ring on the one
// it reached; Space and Enter press it; Escape leaves the player.
TEST_F(Player, TabReachesEveryControlAndEscapeGoesBack) {
    EnginePlayerScreen* screen = playFirstOfTwo();
    ASSERT_NE(screen, nullptr);
    PlaybackOverlay* overlay = screen->overlay();
    overlay->showPanels();
    screen->activateWindow();
    screen->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->hasFocus(); }));
    QStringList reached;
    for (int press = 0; press < 20; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        if (focused == screen) {
            break;
        }
        reached << QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name);
    }
    EXPECT_EQ(reached, QStringList({"完成", "播放列表", "进度", "上一个", "后退", "暂停", "前进",
                                    "下一个", "画面", "更多"}))
        << reached.join(" ").toStdString();
    QTest::keyClick(screen, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(),
              test::buttonOf(*overlay, PlaybackOverlay::Command::kSecondPage))
        << "Shift+Tab goes back from the end";

    // The ring: the focused button looks otherwise than when it is not focused.
    QToolButton* more = test::buttonOf(*overlay, PlaybackOverlay::Command::kSecondPage);
    const QImage focusedLook = more->grab().toImage();
    more->clearFocus();
    EXPECT_NE(more->grab().toImage(), focusedLook) << "the focus shows";

    more->setFocus();
    QTest::keyClick(more, Qt::Key_Space);
    QToolButton* firstPage = test::buttonOf(*overlay, PlaybackOverlay::Command::kFirstPage);
    EXPECT_TRUE(QTest::qWaitFor([&] { return firstPage->isVisible(); })) << "Space pressed 更多";
    firstPage->setFocus();
    QTest::keyClick(firstPage, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return more->isVisible(); })) << "Enter pressed 返回";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player() == nullptr; }, 5000)) << "Escape went back";
}

TEST_F(Player, WithOneEntryPreviousAndNextAreDisabled) {
    app_->playList().setVideoList({PlayListEntry{homeVideo(0)}}, 0);
    app_->players().play(homeVideo(0));
    ASSERT_TRUE(waitForFrames(1));
    EXPECT_FALSE(player()->overlay()->action(PlaybackOverlay::Command::kPrevious)->isEnabled());
    EXPECT_FALSE(player()->overlay()->action(PlaybackOverlay::Command::kNext)->isEnabled());
}

// A file with a subtitle stream: its lines reach the overlay while the picture plays.
// Where a video was left outlives whatever ends the app without closing the player (a kill,
// a crash): the database has the place after a seek, on going to the background and after
// every five seconds of play, what a kill would leave. The next opening resumes a little
// before it, offering to start over; a video watched to its end starts from the beginning.
TEST_F(Player, ThePlaceIsKeptWhilePlayingAndTheNextOpeningResumesThere) {
    const std::string clip = (appDataFolder() / "long.mp4").string();
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i testsrc=size=160x90:rate=25 -f lavfi -i sine -t 40 "
        "-c:v mpeg4 -c:a aac '" +
        clip + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Video portalVideo;
    portalVideo.videoId = 777;
    portalVideo.title = "长视频";
    portalVideo.m3u8File = clip;
    ASSERT_TRUE(DatabaseHelper().insertVideo(storedVideoFrom(portalVideo), kPlayHistory));
    Downloading row;
    row.name = "下载的长视频";
    row.url = folder_.path() + "/long.m3u8";
    row.status = kDownloadDone;
    ASSERT_TRUE(Downloading::insert(row));
    Video download;
    download.title = row.name;
    download.downloadId = Downloading::getDownloadingByUrl(row.url)->id;
    download.m3u8File = clip;

    const auto historyPlace = [] { return historyEntryFor(777)->playPosition; };
    const auto downloadPlace = [&] {
        return Downloading::getDownloadingById(download.downloadId)->playPosition;
    };
    struct Case {
        const char* what;
        const Video& record;
        std::function<int()> place;  // milliseconds, as stored
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"a seek", portalVideo, historyPlace, [&] { player()->seekFromUser(25); }},
        {"the background", portalVideo, historyPlace, [&] { app_->didEnterBackground(); }},
        {"five seconds of play", portalVideo, historyPlace, [&] { QTest::qWait(5500); }},
        {"a download offline", download, downloadPlace, [&] { QTest::qWait(5500); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app_->willEnterForeground();
        Video fresh = c.record;
        fresh.playPosition = 0;
        app_->players().playVideo(fresh);
        ASSERT_TRUE(waitForFrames(3));
        QTest::qWait(4500);  // far enough in for a resume a few seconds before
        c.leave();
        QTest::qWait(400);  // the position reports catch up with a seek
        const double left = player()->mediaPosition();
        // A kill now leaves what the database holds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.place() / 1000.0 > left - 5.5; }, 3000))
            << "left at " << left << " s, kept " << c.place() << " ms";
        const int kept = c.place();
        QTest::keyClick(player(), Qt::Key_Escape);
        QTest::qWait(300);

        Video again = c.record;
        again.playPosition = kept;
        app_->players().playVideo(again);
        ASSERT_TRUE(waitForFrames(3));
        EXPECT_FALSE(player()->startOverButton()->isHidden()) << "offered to start over";
        QTest::qWait(600);
        EXPECT_NEAR(player()->mediaPosition(), kept / 1000.0 - kResumeLeadSeconds, 1.5)
            << "resumed a little before the place";
        screenshot(window(),
                   std::string("player_resumed_") + (c.record.downloadId ? "d" : "v") + ".png");
        QTest::mouseClick(player()->startOverButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player()->mediaPosition() < 2.0; }, 5000))
            << "started over";
        EXPECT_TRUE(player()->startOverButton()->isHidden());
        QTest::keyClick(player(), Qt::Key_Escape);
        QTest::qWait(300);
    }

    // Watched to the end: it starts over, with nothing to offer.
    Video watched = portalVideo;
    watched.playPosition = kWatchedToTheEnd;
    app_->players().playVideo(watched);
    ASSERT_TRUE(waitForFrames(3));
    EXPECT_LT(player()->mediaPosition(), 2.0);
    EXPECT_TRUE(player()->startOverButton()->isHidden());
}

// The sleep timer, with its minutes shortened to 200 ms as a user may shorten them to try it:
// "15分钟" shows the time left, fades and pauses; "播完本集" stops at the end instead of
// going on to the next entry.
TEST_F(Player, TheSleepTimerPausesOrStopsAtTheEndOfTheEpisode) {
    qputenv("VEXA_SLEEP_MINUTE_MS", "200");
    Launch();
    qunsetenv("VEXA_SLEEP_MINUTE_MS");
    const auto choose = [&](const QString& choice) {
        QToolButton* timer = player()->overlay()->sleepButton();
        for (QAction* action : timer->menu()->actions()) {
            if (action->text() == choice) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no choice " << choice.toStdString();
    };

    app_->players().play(homeVideo(0));
    ASSERT_TRUE(waitForFrames(3));
    choose("15分钟");
    EXPECT_TRUE(player()->overlay()->sleepLeft()->isVisible());
    EXPECT_TRUE(player()->overlay()->sleepLeft()->text().startsWith("定时 0:0"))
        << player()->overlay()->sleepLeft()->text().toStdString();
    screenshot(window(), "player_sleep_timer.png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return player()->paused(); }, 10000)) << "paused";
    bool toasted = false;
    for (QLabel* label : window().findChildren<QLabel*>()) {
        toasted = toasted || (label->accessibleDescription() == "toast" &&
                              label->text() == "定时关闭：已暂停播放");
    }
    EXPECT_TRUE(toasted);
    EXPECT_FALSE(player()->overlay()->sleepLeft()->isVisible());
    QTest::keyClick(player(), Qt::Key_Escape);

    app_->playList().setVideoList({PlayListEntry{homeVideo(0)}, PlayListEntry{homeVideo(1)}}, 0);
    app_->players().play(homeVideo(0));
    ASSERT_TRUE(waitForFrames(1));
    choose("播完本集");
    EXPECT_EQ(player()->overlay()->sleepLeft()->text(), "定时 播完本集");
    player()->seekTo(10.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().presented() == nullptr; }, 30000))
        << "the player closed at the end instead of opening the next entry";
    QTest::qWait(1500);
    EXPECT_EQ(window().presented(), nullptr);
}

// Keys as the user's key map gives them: an edited key seeks, the media keys pause, ? lists
// every key; a key map that cannot be read is said with its line, and ours are used.
TEST_F(Player, KeysFollowTheUsersKeyMapAndAreListed) {
    const std::filesystem::path config = folder_.path() + "/config";
    std::filesystem::create_directories(config / "vexavideo");
    const auto relaunch = [&] {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.string()));
        Launch();
        qunsetenv("XDG_CONFIG_HOME");
        // The map is read off the GUI thread, after the window is up.
        EXPECT_TRUE(QTest::qWaitFor([&] { return app_->keyMapRead(); }, 10000));
    };
    const auto toastSays = [&](const QString& part) {
        for (QLabel* label : window().findChildren<QLabel*>()) {
            if (label->accessibleDescription() == "toast" && label->text().contains(part)) {
                return true;
            }
        }
        return false;
    };
    std::ofstream(config / "vexavideo" / "keys.json")
        << "{\n  \"seek_forward\": [\"D\"],\n  \"seek_back\": [\"Left\"]\n}\n";
    relaunch();
    EXPECT_FALSE(toastSays("按键设置有误"));
    app_->players().play(homeVideo(0));
    ASSERT_TRUE(waitForFrames(3));
    QTest::keyClick(player(), Qt::Key_Right);
    QTest::qWait(600);
    EXPECT_LT(player()->mediaPosition(), 5.0) << "Right is no longer a step";
    QTest::keyClick(player(), Qt::Key_D);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player()->mediaPosition() >= 9.0; }, 5000))
        << "D steps 10 s";
    // Keys QTest cannot type by name, sent as the keyboard sends them.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(player(), &down);
        QApplication::sendEvent(player(), &up);
    };
    press(Qt::Key_MediaTogglePlayPause, Qt::NoModifier, {});
    EXPECT_TRUE(player()->paused());
    press(Qt::Key_MediaTogglePlayPause, Qt::NoModifier, {});
    EXPECT_FALSE(player()->paused());
    press(Qt::Key_Question, Qt::ShiftModifier, "?");
    const test::ShownKeyList shown = test::shownKeyList(*player());
    QWidget* list = shown.panel;
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(shown.texts.contains("D")) << shown.texts.join(" | ").toStdString();
    EXPECT_TRUE(shown.texts.contains("前进 10 秒"));
    screenshot(window(), "player_keys.png");
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, 2000)) << "any key closes it";
    QTest::keyClick(player(), Qt::Key_Escape);

    std::ofstream(config / "vexavideo" / "keys.json")
        << "{\n  \"close\": [\"Esc\"],\n  \"fly\": []\n}\n";
    relaunch();
    EXPECT_TRUE(QTest::qWaitFor([&] { return toastSays("line 3"); }, 3000));
}

// A record that cannot be played once resolved (its play list's addresses all refused, no
// segments, no stream) takes the waiting screen away with a word, instead of leaving
// "正在加载视频…" to spin.
TEST_F(Player, NothingToPlayEndsTheWaitingScreenWithAMessage) {
    app_->players().waitView();
    ASSERT_TRUE(waiting());
    app_->players().nothingToPlay("the play list has no address that may be played");
    EXPECT_EQ(window().presented(), nullptr);
    bool toasted = false;
    for (QLabel* label : window().findChildren<QLabel*>()) {
        toasted = toasted || (label->accessibleDescription() == "toast" &&
                              label->text() == kPlayFailedToast && label->isVisible());
    }
    EXPECT_TRUE(toasted);
}

// Speed: chosen in the overlay it plays the video faster and stays for the next video; = goes
// back to normal; a press held on the picture plays at 2x until it is let go, and is no tap.
// The media time that passes in the same wall time is compared, not timed: a busy machine
// slows both alike.
TEST_F(Player, TheSpeedChosenPlaysAndStaysAndAHeldPressPlaysFast) {
    const auto advanceOver = [&](int ms) {
        const double from = player()->mediaPosition();
        QTest::qWait(ms);
        return player()->mediaPosition() - from;
    };
    constexpr double kFaster = 1.4;  // 2x against 1x, with room for a moment's buffering
    app_->players().play(homeVideo(0));
    ASSERT_TRUE(waitForFrames(3));
    for (QAction* action : player()->overlay()->speedButton()->menu()->actions()) {
        if (action->text() == "2x") {
            action->trigger();
        }
    }
    EXPECT_DOUBLE_EQ(player()->rate(), 2.0);
    QTest::qWait(300);
    const double chosenFast = advanceOver(1500);
    QTest::keyClick(player(), Qt::Key_Escape);

    app_->players().play(homeVideo(0));
    ASSERT_TRUE(waitForFrames(3));
    EXPECT_DOUBLE_EQ(player()->rate(), 2.0) << "the next video keeps the speed";
    QTest::keyClick(player(), Qt::Key_Equal);
    EXPECT_DOUBLE_EQ(player()->rate(), 1.0);
    QTest::qWait(300);
    const double normal = advanceOver(1500);
    EXPECT_GT(chosenFast, kFaster * normal) << chosenFast << " s against " << normal << " s";

    PlaybackOverlay& overlay = *player()->overlay();
    const QPoint middle = overlay.rect().center();
    QTest::mousePress(&overlay, Qt::LeftButton, {}, middle);
    QTest::qWait(PlaybackOverlay::kHoldFastMs + 300);
    const double held = advanceOver(1500);
    QTest::mouseRelease(&overlay, Qt::LeftButton, {}, middle);
    QTest::qWait(300);
    const double letGo = advanceOver(1500);
    EXPECT_GT(held, kFaster * letGo) << "held: 2x; let go: the speed chosen again";
    EXPECT_DOUBLE_EQ(player()->rate(), 1.0);
}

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
