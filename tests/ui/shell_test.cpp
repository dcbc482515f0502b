// The launch window as a user meets it, against the stand-in portal: the five tabs in order,
// the title, the top list's rows, the badge on my space, the upgrade prompt and the network
// alerts. Each test writes a screenshot.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QTabBar>
#include <QTest>
#include <filesystem>

#include "app/network_alert.h"
#include "app/upgrade_policy.h"
#include "data/config.h"
#include "data/portal_configuration.h"
#include "platform/services/app_data_folder.h"
#include "store/database_helper.h"
#include "store/setting.h"
#include "tests/support/temp_dir.h"
#include "tools/vexa-portal/client_config.h"
#include "tools/vexa-portal/portal_server.h"
#include "ui/app/vexa_video_app.h"
#include "ui/shell/phone_window.h"

// Fontconfig keeps its caches until exit; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace vexa {
namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "ui_shell_tests";
    static char* argv[] = {name, nullptr};
    // One application object for the whole test program, whichever test comes first.
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *existing;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return *new QApplication(argc, argv);
}

void screenshot(QWidget& widget, const std::string& name) {
    std::filesystem::create_directories(VEXA_SCREENSHOTS);
    widget.grab().save(QString::fromStdString(std::string(VEXA_SCREENSHOTS) + "/" + name));
}

QMessageBox* alertTitled(PhoneWindow& window, const QString& title) {
    for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
        if (box->isVisible() && box->accessibleName() == title) {
            return box;
        }
    }
    return nullptr;
}

void press(QMessageBox* box, const QString& button) {
    for (QAbstractButton* candidate : box->buttons()) {
        if (candidate->text() == button) {
            candidate->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << button.toStdString();
}

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        std::string error;
        ASSERT_TRUE(portal_.Start(&error)) << error;
        ASSERT_TRUE(portal::WriteClientConfig(folder_.path() + "/config.json", portal_.BaseUrl(),
                                              portal_.upload_list_port(), &error))
            << error;
        configurePortal(DataConfig::load(folder_.path() + "/config.json"));
        setAppDataFolder(folder_.path() + "/data");
        Setting::checkDatabaseVersion();
    }
    void TearDown() override {
        app_.reset();
        setAppDataFolder({});
    }
    VexaVideoApp& Launch(std::optional<NetworkStatus> network = NetworkStatus::ReachableViaWiFi) {
        quitStatus_.reset();
        app_ = std::make_unique<VexaVideoApp>(
            AppOptions{network, false, [this](int status) { quitStatus_ = status; }});
        app_->launch();
        return *app_;
    }
    QListWidget* TopList() { return app_->window().tabScreen(0)->findChild<QListWidget*>(); }

    test::TempDir folder_{"vexa-ui"};
    portal::PortalServer portal_{portal::PortalSettings{}};
    std::unique_ptr<VexaVideoApp> app_;
    std::optional<int> quitStatus_;  // what the app asked to end with, if it did
};

TEST_F(Shell, LaunchShowsTheFiveTabsTheTitleAndTheDailyTopList) {
    PhoneWindow& window = Launch().window();
    QTabBar* tabs = window.findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    QStringList titles;
    std::vector<int> tags;
    for (int i = 0; i < tabs->count(); ++i) {
        titles << tabs->tabText(i);
        tags.push_back(window.tabTag(i));
    }
    EXPECT_EQ(titles, (QStringList{"排行", "频道", "直播", "首页", "我的"}));
    EXPECT_EQ(tags, (std::vector<int>{102, 1, 101, 10, 103}));
    EXPECT_EQ(window.selectedTab(), 0);
    EXPECT_EQ(window.navigationTitle(), "排行榜");
    ASSERT_TRUE(QTest::qWaitFor([&] { return TopList()->count() > 0; }, 20000));
    EXPECT_TRUE(TopList()->item(0)->text().startsWith("1. "));
    EXPECT_EQ(window.tabBadge(VexaVideoApp::kMySpacePosition), "") << "no watch-later rows";
    screenshot(window, "launch.png");

    // My space: its title and the settings button in place of search.
    window.selectTab(VexaVideoApp::kMySpacePosition);
    EXPECT_EQ(window.navigationTitle(), "我的空间");
    QWidget* settings = nullptr;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (child->accessibleName() == "设置" && child->isVisible()) {
            settings = child;
        }
    }
    EXPECT_NE(settings, nullptr);
    EXPECT_EQ(TopList()->count(), 0) << "the screen left behind was cleaned";
    screenshot(window, "my_space.png");
}

TEST_F(Shell, ThreeWatchLaterRowsShowAsTheBadge) {
    DatabaseHelper db;
    for (int id : {1, 2, 3}) {
        StoredVideo video;
        video.videoId = id;
        video.title = "稍后看 " + std::to_string(id);
        ASSERT_TRUE(db.insertVideo(video, 0));
    }
    PhoneWindow& window = Launch().window();
    EXPECT_EQ(window.tabBadge(VexaVideoApp::kMySpacePosition), "3");
    screenshot(window, "badge.png");
}

TEST_F(Shell, TheUpgradePromptComesAboutASecondAfterLaunchAndBackKeepsItAwayForAWeek) {
    PhoneWindow& window = Launch().window();
    QMessageBox* prompt = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (prompt = alertTitled(window, "升级提示")); }, 15000));
    screenshot(*prompt, "upgrade_prompt.png");
    const auto before = std::chrono::system_clock::now();
    press(prompt, "返回");
    const std::optional<std::int64_t> declined = upgradeDeclinedAt();
    ASSERT_TRUE(declined);
    EXPECT_NEAR(static_cast<double>(*declined),
                static_cast<double>(std::chrono::system_clock::to_time_t(before)), 5.0);
    // The next check finds the same offer and keeps quiet.
    app_->startCheckVersion();
    QTest::qWait(1500);
    EXPECT_EQ(alertTitled(window, "升级提示"), nullptr);
}

// Each alert offers a way to stay (the no-network one too: downloads play offline) and a
// way to quit.
TEST_F(Shell, NetworkAlertsShowAndOnlyTheirQuitButtonEndsTheApp) {
    struct Case {
        NetworkStatus status;
        NetworkAlertKind kind;
        int pressed;
        std::optional<int> quit;
        const char* screenshotName;
    };
    const Case cases[] = {
        {NetworkStatus::ReachableViaWWAN, NetworkAlertKind::kCellular, 1, std::nullopt,
         "cellular_alert.png"},
        {NetworkStatus::NotReachable, NetworkAlertKind::kNoNetwork, 1, std::nullopt,
         "no_network_alert.png"},
        {NetworkStatus::NotReachable, NetworkAlertKind::kNoNetwork, 0, 0, ""},
        {NetworkStatus::ReachableViaWiFi, NetworkAlertKind::kNone, -1, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status) * 10 + c.pressed);
        PhoneWindow& window = Launch(c.status).window();
        const NetworkAlertTexts texts = networkAlertTexts(c.kind);
        QMessageBox* alert = nullptr;
        for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
            if (box->isVisible() && box->accessibleDescription() == "alert 104") {
                alert = box;
            }
        }
        if (c.kind == NetworkAlertKind::kNone) {
            EXPECT_EQ(alert, nullptr);
            continue;
        }
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->accessibleName().toStdString(), texts.title);
        ASSERT_EQ(alert->buttons().size(), 2) << "a way to quit and a way to stay";
        if (*c.screenshotName != '\0') {
            screenshot(*alert, c.screenshotName);
        }
        const QString title = alert->accessibleName();
        press(alert,
              QString::fromStdString(c.pressed == 0 ? texts.cancelButton : texts.otherButton));
        QTest::qWait(100);
        EXPECT_EQ(quitStatus_, c.quit);
        EXPECT_EQ(alertTitled(window, title), nullptr) << "the alert went away";
    }
}

}  // namespace
}  // namespace vexa
