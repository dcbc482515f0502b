// The library file from the settings screen, with the file dialog answered by the test: the
// export's toast and file, the lists wiped and brought back by the import (my space showing
// them again), a damaged file refused with its reason and nothing changed.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "downloads/download_budget.h"
#include "store/database_helper.h"
#include "store/setting.h"
#include "tests/ui/browse_fixture.h"
#include "ui/lists/video_cell_view.h"
#include "ui/myspace/my_space_view_controller.h"
#include "ui/myspace/section_records.h"
#include "ui/myspace/tile_strip.h"
#include "ui/settings/settings_view_controller.h"

namespace vexa {
namespace {

using test::screenshot;

struct Lists {
    std::vector<StoredVideo> history;
    std::vector<StoredVideo> favourites;
    std::vector<StoredVideo> watchLater;
    bool operator==(const Lists&) const = default;
};

Lists stored() {
    DatabaseHelper database;
    auto list = [&database](int videoType) {
        return database.getVideos(videoType).value_or(std::vector<StoredVideo>{});
    };
    return {list(kPlayHistory), list(kFavourites), list(kWatchLater)};
}

size_t videoTiles(MySpaceViewController& space, int section) {
    size_t count = 0;
    if (TileStrip* strip = space.strip(section)) {
        for (QWidget* tile : strip->tiles()) {
            count += dynamic_cast<VideoCellView*>(tile) != nullptr ? 1 : 0;
        }
    }
    return count;
}

class SettingsLibrary : public Browse {
protected:
    void SetUp() override {
        Browse::SetUp();
        DatabaseHelper database;
        for (int id : {30002, 30001}) {
            StoredVideo video;
            video.videoId = id;
            video.title = "看过的视频 " + std::to_string(id);
            video.playPosition = 5000;
            video.savedAt = 1700000000 + id;
            ASSERT_TRUE(database.insertVideo(video, kPlayHistory));
        }
        StoredVideo favourite;
        favourite.videoId = 10001;
        favourite.title = "收藏的视频";
        ASSERT_TRUE(database.insertVideo(favourite, kFavourites));
        StoredVideo later;
        later.videoId = 10002;
        later.title = "稍后看的视频";
        ASSERT_TRUE(database.insertVideo(later, kWatchLater));
    }

    // The settings screen over my space, its file dialog answering `path_`.
    SettingsViewController& OpenSettings() {
        PhoneWindow& window = app_->window();
        window.selectTab(VexaVideoApp::kMySpacePosition);
        window.settingsClicked();
        auto* settings = dynamic_cast<SettingsViewController*>(window.topScreen());
        EXPECT_NE(settings, nullptr);
        settings->setLibraryFileChooser([this](QWidget*, bool save) {
            asked_.push_back(save);
            return QString::fromStdString(path_);
        });
        return *settings;
    }

    // Presses the button and waits for the toast that answers it.
    QString Press(QPushButton* button) {
        const size_t toasts = ToastCount();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ToastCount() > toasts; }, 20000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 5000));
        return toastText(app_->window());
    }
    size_t ToastCount() {
        size_t count = 0;
        for (QLabel* label : app_->window().findChildren<QLabel*>()) {
            count += label->accessibleDescription() == "toast" ? 1 : 0;
        }
        return count;
    }

    std::string path_;
    std::vector<bool> asked_;
};

TEST_F(SettingsLibrary, ExportWipeImportAndADamagedFile) {
    SettingsViewController& settings = OpenSettings();
    EXPECT_EQ(settings.exportLibraryButton()->accessibleName(), "导出资料库");
    EXPECT_EQ(settings.importLibraryButton()->accessibleName(), "导入资料库");
    const Lists before = stored();

    // A cancelled dialog does nothing.
    QTest::mouseClick(settings.exportLibraryButton(), Qt::LeftButton);
    EXPECT_EQ(asked_, std::vector<bool>{true});
    EXPECT_TRUE(settings.exportLibraryButton()->isEnabled());
    EXPECT_EQ(ToastCount(), 0u);

    path_ = folder_.path() + "/带走的资料库.json";
    EXPECT_EQ(Press(settings.exportLibraryButton()), "资料库已导出：历史2条，收藏1个，稍后看1个");
    EXPECT_TRUE(std::filesystem::exists(path_));
    QTest::qWait(100);
    screenshot(app_->window(), "settings_library_exported.png");

    // Wiped, and my space under the settings screen shows the lists empty.
    ASSERT_TRUE(DatabaseHelper().executeNonQuery("delete from Video"));
    MySpaceViewController& space = app_->mySpaceScreen();
    space.showMyListview();
    ASSERT_TRUE(QTest::qWaitFor([&] { return space.showsEmptyLabel(kWatchLaterSection); }, 10000));
    ASSERT_EQ(videoTiles(space, kFavouritesSection), 0u);

    EXPECT_EQ(Press(settings.importLibraryButton()), "资料库已导入：新增4条，更新0条");
    EXPECT_EQ(asked_, (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(stored() == before);

    std::ifstream in(path_);
    const std::string whole((std::istreambuf_iterator<char>(in)), {});
    path_ = folder_.path() + "/damaged.json";
    std::ofstream(path_) << whole.substr(0, whole.size() / 2);
    const QString refused = Press(settings.importLibraryButton());
    EXPECT_TRUE(refused.startsWith("导入失败：")) << refused.toStdString();
    EXPECT_TRUE(refused.contains("cut short")) << refused.toStdString();
    EXPECT_TRUE(stored() == before);
    QTest::qWait(100);
    screenshot(app_->window(), "settings_library_refused.png");

    // Back in my space, the imported lists are shown.
    app_->window().popScreen();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return videoTiles(space, kFavouritesSection) == 1 &&
                   videoTiles(space, kWatchLaterSection) == 1;
        },
        10000));
}

// The downloads' budget: none by default, chosen from the row's menu and stored.
TEST_F(SettingsLibrary, TheDownloadBudgetIsChosenFromItsRow) {
    SettingsViewController& settings = OpenSettings();
    QPushButton* budget = settings.budgetButton();
    ASSERT_TRUE(QTest::qWaitFor([&] { return budget->text() == "下载空间上限：不限"; }, 5000))
        << budget->text().toStdString();
    // A screen reader presses the row as a click does, and the choices show.
    QAccessibleActionInterface* actions =
        QAccessible::queryAccessibleInterface(budget)->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        << actions->actionNames().join(",").toStdString();
    actions->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings.budgetMenu()->isVisible(); }, 5000));
    for (QAction* choice : settings.budgetMenu()->actions()) {
        if (choice->text() == "2 GB") {
            choice->trigger();
        }
    }
    EXPECT_EQ(budget->text(), "下载空间上限：2.0 GB");
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return downloadBudget() == std::optional<std::uint64_t>(std::uint64_t(2) << 30); },
        5000));
    screenshot(app_->window(), "settings_budget.png");
}

// 后台播放: off by default; its row flips what is stored both by a press and by the Toggle a
// screen reader offers, and the application reads it back when it starts again.
TEST_F(SettingsLibrary, TheBackgroundPlaySwitchFlipsTheStoredSetting) {
    SettingsViewController& settings = OpenSettings();
    QPushButton* row = settings.backgroundPlayButton();
    EXPECT_EQ(row->accessibleName(), "后台播放");
    ASSERT_TRUE(row->isCheckable());
    EXPECT_FALSE(row->isChecked());
    EXPECT_FALSE(Setting::backgroundPlay());

    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_TRUE(row->isChecked());
    EXPECT_TRUE(app_->screenServices().backgroundPlay());
    EXPECT_TRUE(QTest::qWaitFor([] { return Setting::backgroundPlay(); }, 5000));
    screenshot(app_->window(), "settings_background_play.png");

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(row->isChecked());
    EXPECT_TRUE(QTest::qWaitFor([] { return !Setting::backgroundPlay(); }, 5000));

    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return Setting::backgroundPlay(); }, 5000));
    Launch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app_->screenServices().backgroundPlay(); }, 5000))
        << "read back at launch";
    EXPECT_TRUE(OpenSettings().backgroundPlayButton()->isChecked());
}

}  // namespace
}  // namespace vexa
