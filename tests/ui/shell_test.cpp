// The launch window as a user meets it, against the stand-in portal: the five tabs in order,
// the title, the top list's rows, the badge on my space, the upgrade prompt and the network
// alerts. Each test writes a screenshot.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTabBar>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/network_alert.h"
#include "app/upgrade_policy.h"
#include "data/config.h"
#include "data/portal_configuration.h"
#include "downloads/downloading.h"
#include "downloads/free_space_check.h"
#include "platform/services/app_data_folder.h"
#include "platform/services/file_user_defaults.h"
#include "platform/services/loop_main_queue.h"
#include "social/plumo_login_store.h"
#include "social/plumo_url.h"
#include "social/secret_store.h"
#include "store/database_helper.h"
#include "store/setting.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/app_against_portal.h"
#include "tests/ui/shown_key_list.h"
#include "tests/ui/test_browser.h"
#include "tools/vexa-portal/client_config.h"
#include "tools/vexa-portal/portal_server.h"
#include "tools/vexa-portal/services.h"
#include "ui/account/browser_log_in_sheet.h"
#include "ui/app/vexa_video_app.h"
#include "ui/browse/top_list_view_controller.h"
#include "ui/lists/video_row_list.h"
#include "ui/myspace/my_space_view_controller.h"
#include "ui/myspace/section_records.h"
#include "ui/shell/phone_window.h"

// Fontconfig keeps its caches until exit; they are not ours to free.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name LeakSanitizer looks for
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
        ASSERT_NO_FATAL_FAILURE(test::startAppAgainstPortal(portal_, folder_.path()));
    }
    void TearDown() override {
        app_.reset();
        setAppDataFolder({});
    }
    VexaVideoApp& Launch(std::optional<NetworkStatus> network = NetworkStatus::ReachableViaWiFi) {
        quitStatus_.reset();
        AppOptions options;
        options.reachability = network;
        options.quit = [this](int status) { quitStatus_ = status; };
        // No keyring is asked: the saved log-in lives in the data folder's file.
        options.keyringTimeout = std::chrono::milliseconds(0);
        options.freeSpaceQuery = [this](const std::filesystem::path&) { return freeBytes_; };
        options.openBrowser = browser_.opener();
        app_ = std::make_unique<VexaVideoApp>(std::move(options));
        app_->launch();
        return *app_;
    }
    // The titles of the top list's rows, in order.
    std::vector<std::string> TopListTitles() {
        const VideoRowModel& rows = app_->topListScreen().listView().rows();
        std::vector<std::string> titles;
        for (int row = 0; row < rows.rowCount(); ++row) {
            titles.push_back(rows.item(row).video.title);
        }
        return titles;
    }

    test::TempDir folder_{"vexa-ui"};
    portal::PortalServer portal_{portal::PortalSettings{}};
    std::unique_ptr<VexaVideoApp> app_;
    std::optional<int> quitStatus_;           // what the app asked to end with, if it did
    std::optional<std::uint64_t> freeBytes_;  // what the disk reports as free
    test::TestBrowser browser_;               // never the machine's own browser
};

QMessageBox* alertWithText(PhoneWindow& window, const QString& text) {
    QMessageBox* found = nullptr;
    for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
        if (box->isVisible() && (box->text() == text || box->informativeText() == text)) {
            found = box;
        }
    }
    return found;
}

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TopListTitles().empty(); }, 20000));
    EXPECT_FALSE(TopListTitles().front().empty());
    EXPECT_EQ(app_->topListScreen().getChannelType(), 14) << "the whole site's ranking";
    EXPECT_EQ(app_->topListScreen().getTopType(), 0);
    EXPECT_EQ(window.tabBadge(VexaVideoApp::kMySpacePosition), "") << "no watch-later rows";
    screenshot(window, "launch.png");

    // My space: its title and the settings button in place of search.
    window.selectTab(VexaVideoApp::kMySpacePosition);
    EXPECT_EQ(window.navigationTitle(), "我的");
    QWidget* settings = nullptr;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (child->accessibleName() == "设置" && child->isVisible()) {
            settings = child;
        }
    }
    EXPECT_NE(settings, nullptr);
    EXPECT_TRUE(TopListTitles().empty()) << "the screen left behind was cleaned";
    screenshot(window, "my_space.png");
}

// Each screen that comes in sight is one page view under its page's name, a pushed screen as
// well as a tab's; a screen without a name (my space) is none.
TEST_F(Shell, PageViewsFollowTheScreenInSightUnderThePagesNames) {
    PhoneWindow& window = Launch().window();
    for (int tab : {1, 2, 3, VexaVideoApp::kMySpacePosition, 0}) {
        window.selectTab(tab);
    }
    window.searchClicked();
    window.popScreen();
    window.selectTab(VexaVideoApp::kMySpacePosition);
    window.settingsClicked();
    window.popScreen();
    app_->pageViews().waitForWrites();

    std::ifstream log(app_->pageViews().path());
    std::vector<std::string> views;
    for (std::string line; std::getline(log, line);) {
        views.push_back(line.substr(line.find(' ') + 1));  // the time goes
    }
    const std::vector<std::string> expected = {
        "begin 排行榜列表", "end 排行榜列表", "begin 所有频道", "end 所有频道",
        "begin 直播列表",   "end 直播列表",   "begin 首页",     "end 首页",
        "begin 排行榜列表", "end 排行榜列表", "begin 视频搜索", "end 视频搜索",
        "begin 排行榜列表", "end 排行榜列表", "begin 设置",     "end 设置",
    };
    EXPECT_EQ(views, expected);
}

// F1 (or ?) lists the keys of the screens; any key closes the list.
TEST_F(Shell, F1ListsTheKeysOfTheScreens) {
    PhoneWindow& window = Launch().window();
    QTest::keyClick(&window, Qt::Key_F1);
    const test::ShownKeyList shown = test::shownKeyList(window);
    QWidget* list = shown.panel;
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(shown.texts.contains("刷新列表")) << shown.texts.join(" | ").toStdString();
    EXPECT_TRUE(shown.texts.contains("F5"));
    screenshot(window, "keys_of_the_screens.png");
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, 2000));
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
    // Kept off the GUI thread, so a moment later.
    std::optional<std::int64_t> declined;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (declined = upgradeDeclinedAt()).has_value(); }, 5000));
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

// The guard before each download, as the download manager calls it: below 1 GiB free with
// a download running the user is told and the download refused; without one, refused
// silently; at 1 GiB, allowed.
TEST_F(Shell, TheFreeSpaceGuardWarnsOnlyWhileADownloadRuns) {
    struct Case {
        std::optional<std::uint64_t> freeBytes;
        bool running;
        bool allowed;
        bool alert;
    };
    const Case cases[] = {
        {1000000000, true, false, true},
        {1000000000, false, false, false},
        {kLowSpaceLimitBytes, true, true, false},
        {std::nullopt, true, true, false},  // the figure cannot be read
    };
    const QString message = "剩余空间小于1G，建议您删除看过的视频，避免下载的视频被系统清空。";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.freeBytes.value_or(0) << (c.running ? " running" : ""));
        PhoneWindow& window = Launch().window();
        const std::string url = folder_.path() + "/running.m3u8";
        if (c.running) {
            Downloading record;
            record.name = "下载中";
            record.url = url;
            record.status = kDownloadRunning;
            ASSERT_TRUE(Downloading::insert(record));
        }
        freeBytes_ = c.freeBytes;
        EXPECT_EQ(app_->checkFreeSpace(), c.allowed);
        QTest::qWait(200);
        QMessageBox* alert = alertWithText(window, message);
        EXPECT_EQ(alert != nullptr, c.alert);
        if (alert) {
            EXPECT_EQ(alert->buttons().size(), 1);
            screenshot(*alert, "low_space_alert.png");
            press(alert, "知道了");
        }
        if (c.running) {
            ASSERT_TRUE(Downloading::deleteById(Downloading::getDownloadingByUrl(url)->id));
        }
    }
}

// A saved log-in is given back to the client only whole; a failed log-in offers to try again.
TEST_F(Shell, TheSavedLogInComesBackWholeOrNotAtAll) {
    const std::filesystem::path data = appDataFolder();
    {
        LoopMainQueue queue;
        VexaPlumo saved(MicroblogConfig{}, nullptr, queue);
        saved.setUserID("2110357");
        saved.setAccessToken("token-of-2110357");
        saved.setExpirationDate(VexaPlumo::Clock::now() + std::chrono::hours(24));
        FileUserDefaults defaults(data / FileUserDefaults::kFileName);
        std::unique_ptr<SecretStore> secrets =
            openSecretStore(data / "microblog-credentials.json", std::chrono::milliseconds(0));
        ASSERT_TRUE(PlumoLogInStore(defaults, *secrets).store(saved));
    }
    Launch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app_->microblogAccount().savedLogInRead(); }, 5000));
    EXPECT_TRUE(app_->vexaplumo().isLoggedIn());
    EXPECT_EQ(app_->vexaplumo().userID(), "2110357");
    EXPECT_EQ(app_->vexaplumo().accessToken(), "token-of-2110357");
    app_.reset();

    // Without "UserIDKey" the client stays logged out.
    {
        FileUserDefaults defaults(data / FileUserDefaults::kFileName);
        nlohmann::json record = *defaults.objectForKey(kPlumoAuthDataKey);
        record.erase("UserIDKey");
        ASSERT_TRUE(defaults.setObject(record, kPlumoAuthDataKey));
    }
    PhoneWindow& window = Launch().window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app_->microblogAccount().savedLogInRead(); }, 5000));
    EXPECT_FALSE(app_->vexaplumo().isLoggedIn());

    // The service refuses the log-in (its token has run out before it was given): the failure
    // is told, and "重新登录" opens the log-in page again.
    app_->microblogAccount().logIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser_.opened.size() == 1; }, 5000));
    const std::string page = browser_.opened.front();
    const std::string back = *getParamValueFromUrl(page, "redirect_uri");
    EXPECT_EQ(test::TestBrowser::Load(
                  back + "?error=expired_token&error_code=21327" +
                  "&error_description=expired&state=" + *getParamValueFromUrl(page, "state")),
              200);
    QMessageBox* failure = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (failure = alertWithText(window, "登录失败！")); }, 5000));
    EXPECT_EQ(failure->accessibleDescription(), "alert 105");
    EXPECT_EQ(app_->logInSheet().sheet(), nullptr) << "the waiting sheet went with the page";
    screenshot(*failure, "log_in_failed.png");
    press(failure, "重新登录");
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser_.opened.size() == 2; }, 5000))
        << "the log-in was started again";
    ASSERT_NE(app_->logInSheet().sheet(), nullptr);
    QTest::mouseClick(app_->logInSheet().sheet()->findChild<QAbstractButton*>(), Qt::LeftButton);
    EXPECT_EQ(app_->logInSheet().sheet(), nullptr) << "cancel ends the log-in";
    EXPECT_FALSE(app_->vexaplumo().isLoggedIn());
}

// Minimising the window is the desktop's background: progress notifications stop, and on
// coming back my space asks for its uploaded videos again, as they may have changed.
TEST_F(Shell, BackgroundAndForeground) {
    PhoneWindow& window = Launch().window();
    window.selectTab(VexaVideoApp::kMySpacePosition);
    const auto uploadsAsked = [&] {
        return portal_.Served("/vexa_videos.php") +
               portal_.Served(std::string(portal::ServicePrefix(portal::Service::kUploadList)) +
                              "/vexa_videos.php");
    };
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return app_->mySpaceScreen().strip(kUploadsSection); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploadsAsked() > 0; }, 20000));
    QTest::qWait(50);
    const size_t before = uploadsAsked();
    window.showMinimized();
    QTest::qWait(50);
    EXPECT_TRUE(app_->backgroundMode());
    EXPECT_EQ(uploadsAsked(), before);
    window.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app_->backgroundMode(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return uploadsAsked() > before; }, 20000));
}

}  // namespace
}  // namespace vexa
