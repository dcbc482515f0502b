// The app launched in process against the stand-in portal with its generated pictures,
// and what the list screens' tests look for in it.
#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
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
#include "ui/lists/video_cell_view.h"
#include "ui/lists/video_list_view.h"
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

inline std::vector<VideoCellView*> videoRows(VideoListView& list) {
    std::vector<VideoCellView*> rows;
    for (QWidget* row : list.rows()) {
        if (auto* cell = dynamic_cast<VideoCellView*>(row)) {
            rows.push_back(cell);
        }
    }
    return rows;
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
        VideoListView& list = app_->homeScreen().listView();
        VideoHeaderView* header = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const std::vector<QWidget*> rows = list.rows();
                header = rows.empty() ? nullptr : dynamic_cast<VideoHeaderView*>(rows.front());
                return header != nullptr && !videoRows(list).empty();
            },
            20000));
        return header;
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
