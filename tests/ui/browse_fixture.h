// The app launched in process against the stand-in portal with its generated pictures,
// and what the list screens' tests look for in it.
#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/ui/app_against_portal.h"
#include "tests/ui/qt_test_app.h"
#include "tools/vexa-portal/media_generator.h"
#include "tools/vexa-portal/portal_server.h"
#include "ui/app/vexa_video_app.h"
#include "ui/browse/video_header_view.h"
#include "ui/browse/video_list_view_controller.h"
#include "ui/lists/video_row_list.h"
#include "ui/shell/phone_window.h"

namespace vexa {

inline QString toastText(QWidget& window) {
    QString text;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->accessibleDescription() == "toast" && label->isVisible()) {
            text = label->text();
        }
    }
    return text;
}

// The rows of the list that show a video, in order.
inline std::vector<int> videoRows(const VideoRowList& list) {
    std::vector<int> rows;
    for (int row = 0; row < list.rows().rowCount(); ++row) {
        if (list.rows().item(row).kind == VideoRowItem::Kind::kVideo) {
            rows.push_back(row);
        }
    }
    return rows;
}

inline std::vector<std::string> videoTitles(const VideoRowList& list) {
    std::vector<std::string> titles;
    for (int row : videoRows(list)) {
        titles.push_back(list.rows().item(row).video.title);
    }
    return titles;
}

// Where a tap on the row (or on one of its buttons) lands, the row scrolled into view.
inline QPoint pointOn(VideoRowList& list, int row, RowButton button = RowButton::kNone) {
    list.scrollTo(list.rows().index(row));
    const QRect rect = list.rowRect(row);
    const VideoRowParts parts = videoRowParts(list.rows().item(row), rect);
    switch (button) {
        case RowButton::kWatchLater:
            return parts.watchLater.center();
        case RowButton::kFavourite:
            return parts.favourite.center();
        case RowButton::kInfo:
            return parts.info.center();
        case RowButton::kNone:
            break;
    }
    return QPoint(rect.left() + 40, rect.center().y());
}

inline void tapRow(VideoRowList& list, int row, RowButton button = RowButton::kNone) {
    const QPoint at = list.viewport()->mapTo(list.window(), pointOn(list, row, button));
    QTest::mouseClick(list.window()->windowHandle(), Qt::LeftButton, {}, at);
}

// A drag on the list with the mouse: press, move in steps, release.
inline void drag(QWidget& widget, QPoint from, QPoint by, bool release = true) {
    QTest::mousePress(&widget, Qt::LeftButton, {}, from);
    const int steps = 6;
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(&widget, from + by * i / steps, 15);
    }
    if (release) {
        QTest::mouseRelease(&widget, Qt::LeftButton, {}, from + by, 15);
    }
}

// A drag as a hand makes it on an area the scroller moves: through the window, as the mouse's
// events come, the button going up once the scroller (on its own frame timer) has followed,
// as `followed` says, or after a moment.
inline void fingerDrag(QWidget& widget, QPoint from, QPoint by, bool release = true,
                       const std::function<bool()>& followed = {}) {
    QWindow* window = widget.window()->windowHandle();
    const QPoint start = widget.mapTo(widget.window(), from);
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(window, start + by * i / steps, 30);
    }
    if (followed) {
        EXPECT_TRUE(QTest::qWaitFor(followed, 5000)) << "the page did not follow the drag";
    } else {
        QTest::qWait(100);
    }
    if (release) {
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + by, 30);
    }
}

class Browse : public ::testing::Test {
protected:
    // `uploads`: the stand-in's uploaded clips when more than its own few.
    explicit Browse(size_t uploads = 0)
        : portal_{portal::PortalSettings{0, VEXA_BROWSE_MEDIA, uploads}} {}

    void SetUp() override {
        test::testApplication();
        std::string error;
        ASSERT_TRUE(portal::GenerateMissingMedia(VEXA_BROWSE_MEDIA, "ffmpeg", &error)) << error;
        ASSERT_NO_FATAL_FAILURE(
            test::startAppAgainstPortal(portal_, folder_.path(), PortalAddress()));
        Launch(NetworkStatus::ReachableViaWiFi);
        DeclineUpgrade();
    }

    // The upgrade prompt comes a moment after the first launch and, window-modal, takes every
    // press the window gets: it is declined ("返回") before the tests drive the window.
    void DeclineUpgrade() {
        QPushButton* decline = nullptr;
        // Its absence after a while is no failure: a relaunch on the same data asks nothing.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                for (QMessageBox* box : app_->window().findChildren<QMessageBox*>()) {
                    for (QPushButton* button : box->findChildren<QPushButton*>()) {
                        if (box->isVisible() && button->text() == "返回") {
                            decline = button;
                        }
                    }
                }
                return decline != nullptr;
            },
            3000));
        if (decline != nullptr) {
            decline->click();
        }
    }
    void TearDown() override {
        app_.reset();
        setAppDataFolder({});
    }

    // A new app in place of the one running, on the same data, told that network; what it
    // reads at launch is read afresh.
    void Launch(NetworkStatus reachability = NetworkStatus::ReachableViaWiFi) {
        app_.reset();
        AppOptions options;
        options.reachability = reachability;
        options.keyringTimeout = std::chrono::milliseconds(0);
        options.freeSpaceQuery = [](const std::filesystem::path&) {
            return std::optional<std::uint64_t>(std::uint64_t(1) << 40);
        };
        Configure(options);
        app_ = std::make_unique<VexaVideoApp>(std::move(options));
        app_->launch();
    }

    // What a fixture of its own adds to the launch options.
    virtual void Configure(AppOptions& /*options*/) {}
    // The portal's address as the app is told it; empty: the portal's own.
    virtual std::string PortalAddress() { return {}; }

    // Selects the home tab and waits for its focus gallery and first rows.
    VideoHeaderView* OpenHome() {
        app_->window().selectTab(VexaVideoApp::kHomePosition);
        VideoListViewController& home = app_->homeScreen();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return home.focusHeader() != nullptr && !videoRows(home.listView()).empty(); },
            20000));
        return home.focusHeader();
    }

    // Opens a channel from the picker's side and waits for its first rows.
    VideoListViewController& OpenChannel(int channelType) {
        app_->showChannelType(channelType);
        auto* screen = dynamic_cast<VideoListViewController*>(app_->window().topScreen());
        EXPECT_NE(screen, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !videoRows(screen->listView()).empty(); }, 20000));
        return *screen;
    }

    test::TempDir folder_{"vexa-browse"};
    portal::PortalServer portal_;
    std::unique_ptr<VexaVideoApp> app_;
};

}  // namespace vexa
