// The playback overlay by itself, over a black screen, with a player that records what it is
// asked: how it reads from a 320-point phone to a desktop window, what a finger does on it,
// and what it shows of the clock, the battery, the volume and the play list.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointingDevice>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/application_volume.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/display_app.h"
#include "tests/ui/player_controls.h"
#include "ui/player/playback_overlay.h"

namespace vexa {
namespace {

using Command = PlaybackOverlay::Command;

// Sending posted LayoutRequest events may make layouts resize children, which can post further
// requests, so three rounds of sending them and processing the rest let nested layouts settle
// before any geometry is read.
void LaidOut() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Each field comes from the id: Clip(2) has videoId 2, a title ending in " 2" and the playlist
// path "/nowhere/2/video.m3u8".
Video Clip(int id) {
    Video video;
    video.videoId = id;
    video.title = "片段 " + std::to_string(id);
    video.m3u8File = "/nowhere/" + std::to_string(id) + "/video.m3u8";
    return video;
}

// What the overlay asked of its player.
struct Asked {
    // Every seekTo argument is kept in order, so a gesture's last seek is seeks.back(); finishes
    // counts finish calls whatever flag they carry.
    std::vector<double> seeks;
    int finishes = 0;
};

// Each test builds its overlay through Make; screen_ owns the black parent widget, and overlay_ is
// a non-owning pointer to its child.
class Overlay : public ::testing::Test {
protected:
    void SetUp() override {
        test::displayApplication();
        // Starting at 0.5 leaves the volume swipes room both ways, up to 80 and down to 30.
        setApplicationVolume(0.5f);
    }
    void TearDown() override {
        // overlay_ is cleared before screen_ is destroyed, since destroying screen_ deletes the
        // overlay as its child. The default locale and the volume are process-wide, so they are
        // put back for later tests.
        overlay_ = nullptr;
        screen_.reset();
        QLocale::setDefault(QLocale::c());
        setApplicationVolume(1.0f);
    }

    // A play list of three clips playing the second, 100 s long, 20 s in.
    static PlaybackOverlay::Setup ThreeClips() {
        // Clip(2) at currentIndex 1 makes the video and the list's second entry agree, so the list
        // can mark it as playing. powerSupplies points away from the host's own folder; the
        // battery test swaps in a temporary one.
        PlaybackOverlay::Setup setup;
        setup.video = Clip(2);
        setup.playList = {PlayListEntry{Clip(1)}, PlayListEntry{Clip(2)}, PlayListEntry{Clip(3)}};
        setup.currentIndex = 1;
        setup.hasPlayList = true;
        setup.powerSupplies = "/nonexistent";
        return setup;
    }

    // The overlay fills a zero-margin layout, so overlay_->rect() matches the requested size
    // (480x320 by default). Calling Make again replaces screen_ and with it the previous overlay.
    PlaybackOverlay& Make(PlaybackOverlay::Setup setup = ThreeClips(), QSize size = {480, 320}) {
        PlaybackOverlay::Player player;
        player.seekTo = [this](double seconds) { asked_.seeks.push_back(seconds); };
        // The pause callback goes back into the overlay, so a play/pause press shows up in
        // overlay_->paused() as it would with a real player.
        player.setPaused = [this](bool paused) { overlay_->setPaused(paused); };
        player.finish = [this](bool) { ++asked_.finishes; };
        screen_ = std::make_unique<QWidget>();
        screen_->setAutoFillBackground(true);
        QPalette black = screen_->palette();
        black.setColor(QPalette::Window, Qt::black);
        screen_->setPalette(black);
        auto* layout = new QVBoxLayout(screen_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        overlay_ = new PlaybackOverlay(std::move(setup), std::move(player), screen_.get());
        layout->addWidget(overlay_);
        screen_->resize(size);
        screen_->show();
        // EXPECT is used rather than ASSERT because gtest's fatal assertions cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
        overlay_->setMaxProgress(100);
        // With a maximum of 100, a point on the bar maps straight to seconds: 0.75 of its width is
        // about 75 s. The thumb starts at 20.
        overlay_->setProgress(20);
        LaidOut();
        return *overlay_;
    }

    QToolButton* ButtonOf(Command command) { return test::buttonOf(*overlay_, command); }
    // This returns the first child of the given type whose accessible description matches. On a
    // miss it records a non-fatal failure and returns null, which is why the battery test checks
    // its image with ASSERT_NE before using it.
    template <typename Widget = QWidget>
    Widget* Described(const QString& description) {
        for (auto* widget : overlay_->findChildren<Widget*>()) {
            if (widget->accessibleDescription() == description) {
                return widget;
            }
        }
        ADD_FAILURE() << "nothing described as " << description.toStdString();
        return nullptr;
    }
    QSlider* Bar() {
        // Matching by accessible name keeps the volume slider, also a QSlider, from being picked.
        // A miss returns null without any failure.
        for (QSlider* slider : overlay_->findChildren<QSlider*>()) {
            if (slider->accessibleName() == "进度") {
                return slider;
            }
        }
        return nullptr;
    }
    // Each widget's top-left is mapped into overlay coordinates and its size kept, so rectangles
    // of widgets under different parents can be compared.
    QRect InOverlay(QWidget* widget) { return {widget->mapTo(overlay_, QPoint()), widget->size()}; }
    QRect PlayListPanel() {
        auto* scroll = overlay_->findChild<QScrollArea*>();
        // The panel that slides is the scroll area's parent, not the scroll area itself.
        return InOverlay(scroll->parentWidget());
    }
    // The list slides over kPlayListSlideMs; the test waits for where it ends.
    bool SlidTo(int width) {
        // A width of 0 stands for the panel being hidden, not for zero width. qWaitFor polls until
        // its default timeout of five seconds.
        return QTest::qWaitFor([&] {
            auto* panel = overlay_->findChild<QScrollArea*>()->parentWidget();
            return width == 0 ? !panel->isVisible() : panel->isVisible() && panel->width() == width;
        });
    }
    void Screenshot(const std::string& name) {
        std::filesystem::create_directories(VEXA_SCREENSHOTS);
        screen_->grab().save(QString::fromStdString(std::string(VEXA_SCREENSHOTS) + "/" + name));
    }

    std::unique_ptr<QWidget> screen_;
    PlaybackOverlay* overlay_ = nullptr;
    Asked asked_;
};

// Every control shown stands inside the screen at its full size, and the bars keep clear of
// each other: at a 320-point phone upright, a phone of two pixels a point, a tablet, a desktop
// window and the phone on its side.
TEST_F(Overlay, ReadsWellAtEverySize) {
    // Only the rows whose scale matches the display's device pixel ratio run. At ratio 1 that is
    // four of the six rows, and at ratio 2 it is the two rows marked scale2.
    const struct {
        int width;
        int height;
        qreal scale;
        const char* name;
    } sizes[] = {{320, 480, 1, "320x480"},        {480, 320, 1, "480x320"},
                 {360, 720, 2, "360x720_scale2"}, {720, 360, 2, "720x360_scale2"},
                 {768, 1024, 1, "768x1024"},      {1280, 800, 1, "1280x800"}};
    int shown = 0;
    for (const auto& size : sizes) {
        if (!qFuzzyCompare(qGuiApp->devicePixelRatio(), size.scale)) {
            continue;
        }
        Make(ThreeClips(), {size.width, size.height});
        ++shown;
        SCOPED_TRACE(size.name);
        const QRect whole = overlay_->rect();
        // Parts hidden within the overlay, or with zero width, are skipped. The others must lie
        // wholly inside the overlay. Buttons and labels must also be at least as large as their
        // minimum size hint, so their text is not clipped.
        const auto expectReadable = [&](const std::string& face) {
            LaidOut();
            for (QWidget* part : overlay_->findChildren<QWidget*>()) {
                if (!part->isVisibleTo(overlay_) || part->width() == 0) {
                    continue;
                }
                const std::string name = face + ": " + part->metaObject()->className() + " " +
                                         part->accessibleName().toStdString() + " " +
                                         part->accessibleDescription().toStdString();
                EXPECT_TRUE(whole.contains(InOverlay(part))) << name;
                if (qobject_cast<QToolButton*>(part) != nullptr ||
                    qobject_cast<QLabel*>(part) != nullptr) {
                    EXPECT_GE(part->width(), part->minimumSizeHint().width()) << name;
                    EXPECT_GE(part->height(), part->minimumSizeHint().height()) << name;
                }
            }
        };
        overlay_->showPanels();
        expectReadable("panels");
        // The status bar and the bottom bar are found as the parents of the back button and the
        // play/pause button.
        QWidget* status = ButtonOf(Command::kBack)->parentWidget();
        QWidget* bottom = ButtonOf(Command::kPlayPause)->parentWidget();
        const QRect list = InOverlay(ButtonOf(Command::kPlayList));
        EXPECT_LE(InOverlay(status).bottom(), list.top()) << "the list button under the bar";
        EXPECT_LE(InOverlay(status).bottom(), InOverlay(Bar()).top());
        // bottom() is the last row inside a QRect, so LT means the list button and the progress
        // bar share no row.
        EXPECT_LT(list.bottom(), InOverlay(Bar()).top()) << "clear of the progress bar";
        EXPECT_LT(InOverlay(Bar()).bottom(), InOverlay(bottom).top());
        EXPECT_GE(InOverlay(Bar()).width(), whole.width() / 2) << "most of the width to seek";
        Screenshot(std::string("overlay_") + size.name + ".png");

        ButtonOf(Command::kPlayList)->click();
        // The panel is 230 wide, capped at two thirds of the overlay. At 320 wide that is 640 / 3
        // = 213 in integer division; at 480 wide the cap is 320, so the panel gets the full 230.
        const int wide = std::min(230, whole.width() * 2 / 3);
        ASSERT_TRUE(SlidTo(wide));
        expectReadable("play list");
        // Equal right() values mean the panel sits flush with the overlay's right edge.
        EXPECT_EQ(PlayListPanel().right(), whole.right()) << "at the right edge";
        EXPECT_GE(PlayListPanel().top(), InOverlay(status).bottom());
        Screenshot(std::string("overlay_") + size.name + "_list.png");
        ButtonOf(Command::kPlayList)->click();
        ASSERT_TRUE(SlidTo(0));

        overlay_->action(Command::kLock)->trigger();
        expectReadable("locked");
        EXPECT_TRUE(ButtonOf(Command::kUnlock)->isVisible());
        EXPECT_FALSE(ButtonOf(Command::kPlayPause)->isVisible());
        Screenshot(std::string("overlay_") + size.name + "_locked.png");
    }
    // Requiring two runs keeps the test from passing with nothing checked when the display's scale
    // matches no row.
    EXPECT_GE(shown, 2) << "the sizes of this run's scale";
}

// What a finger does on the overlay, with a touch screen's events.
TEST_F(Overlay, FingersTapDragAndSwipe) {
    // All gestures share one touch device and use touch point id 0.
    const std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());
    // The thumb's centre is mapped from the bar's coordinates into the overlay's, because the
    // touch events are sent to the overlay.
    const auto thumb = [&](QSlider* bar) { return bar->mapTo(overlay_, test::sliderThumb(*bar)); };
    // share is a fraction of the bar's width, taken at mid-height: 0.25 of a 300-wide bar gives x
    // 75.
    const auto onBar = [&](double share) {
        QSlider* bar = Bar();
        return bar->mapTo(overlay_,
                          QPoint(static_cast<int>(bar->width() * share), bar->height() / 2));
    };
    // Fractions of the overlay's size, so the paths follow Make's size: at(0.9, 0.7) at 480x320 is
    // (432, 224).
    const auto at = [&](double x, double y) {
        return QPoint(static_cast<int>(overlay_->width() * x),
                      static_cast<int>(overlay_->height() * y));
    };
    const struct {
        const char* name;
        std::function<void()> before;
        std::function<std::vector<QPoint>()> path;
        std::function<void()> expect;
    } gestures[] = {
        {"a tap shows the hidden bars", [&] { overlay_->hidePanel(); },
         [&] { return std::vector{at(0.3, 0.5)}; }, [&] { EXPECT_TRUE(overlay_->panelsShown()); }},
        {"a tap hides the bars shown", [&] { overlay_->showPanels(); },
         [&] { return std::vector{at(0.4, 0.4)}; }, [&] { EXPECT_FALSE(overlay_->panelsShown()); }},
        {"a drag of the thumb seeks where it is let go", [&] { overlay_->showPanels(); },
         [&] {
             // The drag starts on the thumb at 20, passes the middle and lets go at three
             // quarters, so the expected seek is about 75. The tolerance of 4 absorbs pixel
             // rounding and the thumb's own extent.
             return std::vector{thumb(Bar()), onBar(0.5), onBar(0.75)};
         },
         [&] {
             ASSERT_FALSE(asked_.seeks.empty());
             EXPECT_NEAR(asked_.seeks.back(), 75, 4);
             EXPECT_NEAR(overlay_->barValue(), 75, 4);
         }},
        {"a tap on the bar seeks there", [&] { overlay_->showPanels(); },
         [&] { return std::vector{onBar(0.25)}; },
         [&] {
             ASSERT_FALSE(asked_.seeks.empty());
             EXPECT_NEAR(asked_.seeks.back(), 25, 4);
         }},
        {"an upward swipe at the right edge raises the volume", [&] { overlay_->hidePanel(); },
         [&] {
             // The finger rises 0.3 of the height and the volume goes from 50 to 80. The downward
             // case falls 0.2 of the height and goes from 50 to 30, the same rate of 100 points
             // per full height.
             return std::vector{at(0.9, 0.7), at(0.9, 0.6), at(0.9, 0.5), at(0.9, 0.4)};
         },
         [&] {
             EXPECT_NEAR(overlay_->volume(), 80, 2);
             // The sound level is polled, since the volume reaches it only after a delay.
             EXPECT_TRUE(QTest::qWaitFor([] {
                 return std::abs(applicationVolume() - 0.8f) < 0.03f;
             })) << "applied to the sound";
             EXPECT_FALSE(overlay_->panelsShown()) << "a swipe is no tap";
         }},
        {"a downward swipe at the right edge lowers it", [&] { overlay_->hidePanel(); },
         [&] {
             return std::vector{at(0.95, 0.4), at(0.95, 0.5), at(0.95, 0.6)};
         },
         [&] { EXPECT_NEAR(overlay_->volume(), 30, 2); }},
        {"a swipe at the left edge leaves the volume and the bars", [&] { overlay_->hidePanel(); },
         [&] {
             return std::vector{at(0.05, 0.7), at(0.05, 0.5), at(0.05, 0.3)};
         },
         [&] {
             EXPECT_EQ(overlay_->volume(), 50);
             EXPECT_FALSE(overlay_->panelsShown());
         }},
        {"a swipe from the middle to the right edge leaves the volume",
         [&] { overlay_->hidePanel(); },
         [&] {
             // Here the finger ends at the right edge but goes down in the middle, and the volume
             // must stay at 50.
             return std::vector{at(0.5, 0.7), at(0.7, 0.5), at(0.9, 0.3)};
         },
         [&] { EXPECT_EQ(overlay_->volume(), 50); }},
        {"locked, a tap shows the locked face alone",
         [&] {
             overlay_->action(Command::kLock)->trigger();
             // The panels are hidden after locking, so the tap falls on a bare locked screen.
             overlay_->hidePanel();
         },
         [&] { return std::vector{at(0.3, 0.5)}; },
         [&] {
             EXPECT_TRUE(ButtonOf(Command::kUnlock)->isVisible());
             EXPECT_FALSE(ButtonOf(Command::kBack)->isVisible());
         }},
        {"locked, a swipe at the right edge leaves the volume",
         [&] { overlay_->action(Command::kLock)->trigger(); },
         [&] {
             return std::vector{at(0.9, 0.7), at(0.9, 0.5), at(0.9, 0.3)};
         },
         [&] { EXPECT_EQ(overlay_->volume(), 50); }},
    };
    for (const auto& gesture : gestures) {
        SCOPED_TRACE(gesture.name);
        // Each gesture gets the volume reset to 0.5, asked_ cleared and a fresh overlay, so no
        // earlier gesture's effect carries over.
        setApplicationVolume(0.5f);
        asked_ = {};
        Make();
        gesture.before();
        LaidOut();
        const std::vector<QPoint> path = gesture.path();
        // The path is a press at its first point, moves through the rest, and a release at its
        // last. A single-point path is a press and release on the same spot, which is a tap.
        QTest::touchEvent(overlay_, touch.get()).press(0, path.front(), overlay_);
        for (size_t i = 1; i < path.size(); ++i) {
            QTest::touchEvent(overlay_, touch.get()).move(0, path[i], overlay_);
        }
        QTest::touchEvent(overlay_, touch.get()).release(0, path.back(), overlay_);
        LaidOut();
        gesture.expect();
    }
}

// The clock reads to the second in the locale's own way.
TEST_F(Overlay, TheClockShowsSeconds) {
    for (const QLocale& locale : {QLocale(QLocale::Chinese, QLocale::China),
                                  QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        Make();
        const QString clock = Described<QLabel>("clock")->text();
        // The pattern requires a seconds field, whatever the locale's hour format.
        EXPECT_TRUE(clock.contains(QRegularExpression(R"(\d{1,2}:\d{2}:\d{2})")))
            << clock.toStdString();
        EXPECT_EQ(Described<QLabel>("locked clock")->text(), clock);
    }
}

// The locked face shows the battery as the status bar does: its image and its level.
TEST_F(Overlay, TheLockedFaceShowsTheBattery) {
    // The temporary folder holds a BAT0 entry laid out like Linux's power-supply files: type
    // Battery, capacity 55 and status Discharging. The label must show that capacity, "55".
    test::TempDir supplies("vexa-power");
    std::filesystem::create_directories(supplies.path() + "/BAT0");
    std::ofstream(supplies.path() + "/BAT0/type") << "Battery\n";
    std::ofstream(supplies.path() + "/BAT0/capacity") << "55\n";
    std::ofstream(supplies.path() + "/BAT0/status") << "Discharging\n";
    PlaybackOverlay::Setup setup = ThreeClips();
    setup.powerSupplies = supplies.path();
    Make(std::move(setup));
    overlay_->action(Command::kLock)->trigger();
    LaidOut();
    auto* image = Described<QLabel>("locked battery image");
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->isVisible());
    EXPECT_FALSE(image->pixmap().isNull());
    EXPECT_EQ(Described<QLabel>("locked battery")->text(), "55");
    Screenshot("overlay_locked_battery.png");
}

// Moving the volume shows at once and reaches the sound 0.1 s after the last move, once for
// a whole drag.
TEST_F(Overlay, TheVolumeIsAppliedAfterTheLastMove) {
    Make();
    QSignalSpy applied(overlay_, &PlaybackOverlay::volumeChanged);
    QSlider* volume = nullptr;
    // The loop does not break, so the last slider with that name is the one used.
    for (QSlider* slider : overlay_->findChildren<QSlider*>()) {
        if (slider->accessibleName() == "音量") {
            volume = slider;
        }
    }
    ASSERT_NE(volume, nullptr);
    // The three values are set back to back with no event processing, so only the label can change
    // before the delayed apply.
    for (const int level : {60, 70, 80}) {
        volume->setValue(level);
    }
    EXPECT_EQ(Described<QLabel>("volume")->text(), "80%");
    EXPECT_FLOAT_EQ(applicationVolume(), 0.5f) << "not yet";
    // wait() returns on the first emission, or fails after its default five seconds.
    ASSERT_TRUE(applied.wait());
    EXPECT_FLOAT_EQ(applicationVolume(), 0.8f);
    // Waiting three times the delay leaves room for a second emission to appear.
    QTest::qWait(3 * PlaybackOverlay::kApplyVolumeMs);
    ASSERT_EQ(applied.size(), 1) << "once for the drag";
    EXPECT_EQ(applied.front().front().toInt(), 80);
}

// The play list slides in from the right, marks the entry playing, and slides away again.
TEST_F(Overlay, ThePlayListSlidesInAndMarksTheEntryPlaying) {
    Make();
    QToolButton* button = ButtonOf(Command::kPlayList);
    button->click();
    EXPECT_TRUE(overlay_->playListOpen());
    // A width under 230 right after the click shows the panel animating in rather than appearing
    // at once.
    EXPECT_LT(PlayListPanel().width(), 230) << "on its way, not there at once";
    EXPECT_FALSE(ButtonOf(Command::kPlayPause)->isVisible()) << "the control panel makes room";
    ASSERT_TRUE(SlidTo(230));
    std::vector<QToolButton*> rows;
    // The rows are taken in findChildren order, and the test expects index 1 to be the entry at
    // currentIndex 1.
    for (QToolButton* row : overlay_->findChild<QScrollArea*>()->findChildren<QToolButton*>()) {
        rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1]->accessibleDescription(), "playing");
    // Icons are compared as 16x16 images, so only the playing row may carry that mark.
    const QImage mark = rows[1]->icon().pixmap(16, 16).toImage();
    for (QToolButton* other : {rows[0], rows[2]}) {
        EXPECT_TRUE(other->accessibleDescription().isEmpty());
        EXPECT_NE(other->icon().pixmap(16, 16).toImage(), mark) << "only the playing one marked";
    }
    // Pixel (2, 2) samples the row's background near its corner, away from the text and the icon.
    EXPECT_NE(rows[1]->grab().toImage().pixel(2, 2), rows[0]->grab().toImage().pixel(2, 2))
        << "its background set apart";
    Screenshot("overlay_play_list_open.png");
    button->click();
    EXPECT_FALSE(overlay_->playListOpen());
    ASSERT_TRUE(SlidTo(0));
    EXPECT_TRUE(ButtonOf(Command::kPlayPause)->isVisible());
}

// Every control has a name a screen reader says, and its press does what a click does.
TEST_F(Overlay, EveryControlIsNamedAndPressable) {
    Make();
    overlay_->showPanels();
    // The bottom bar's two pages are switched with their page actions, so controls on both are
    // checked.
    for (const int page : {0, 1}) {
        (page == 0 ? overlay_->action(Command::kFirstPage) : overlay_->action(Command::kSecondPage))
            ->trigger();
        LaidOut();
        for (QWidget* control : overlay_->findChildren<QWidget*>()) {
            // Only visible controls that can take focus are checked, the ones a keyboard or a
            // screen reader reaches.
            if (!control->isVisible() || control->focusPolicy() == Qt::NoFocus) {
                continue;
            }
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
            ASSERT_NE(accessible, nullptr);
            EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
                << control->metaObject()->className();
            if (auto* button = qobject_cast<QToolButton*>(control)) {
                // A click on a menu's button opens the menu.
                const QString click = button->menu() != nullptr
                                          ? QAccessibleActionInterface::showMenuAction()
                                          : QAccessibleActionInterface::pressAction();
                ASSERT_NE(accessible->actionInterface(), nullptr);
                EXPECT_TRUE(accessible->actionInterface()->actionNames().contains(click))
                    << accessible->text(QAccessible::Name).toStdString();
            }
        }
    }
    // The press goes through the accessibility action interface, as a screen reader would do it,
    // not through a click.
    const auto press = [&](Command command) {
        QAccessible::queryAccessibleInterface(ButtonOf(command))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
    };
    press(Command::kLock);
    // The states are polled rather than read at once, so an action delivered through the event
    // loop is still seen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay_->screenLocked(); }));
    press(Command::kUnlock);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !overlay_->screenLocked(); }));
    press(Command::kPlayList);
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay_->playListOpen(); }));
    // Pressing play/pause reaches the player's pause callback, which Make routes back into
    // overlay_->setPaused; that is what makes paused() turn true.
    press(Command::kPlayPause);
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay_->paused(); }));
}

}  // namespace
}  // namespace vexa
