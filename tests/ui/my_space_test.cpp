// My space and settings as a user meets them against the stand-in portal: the four
// sections with their tiles and empty labels, a download's tile following its progress,
// edit mode and deleting a favourite, the uploads' full list paging without repeats, the
// settings screen with its version, upgrade check and account, and feedback.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "downloads/download_events.h"
#include "downloads/download_helper.h"
#include "downloads/downloading.h"
#include "platform/services/file_user_defaults.h"
#include "platform/services/loop_main_queue.h"
#include "social/plumo_login_store.h"
#include "social/secret_store.h"
#include "store/database_helper.h"
#include "tests/ui/browse_fixture.h"
#include "ui/lists/list_header_view.h"
#include "ui/lists/video_cell_view.h"
#include "ui/lists/view_tag.h"
#include "ui/myspace/my_more_view_controller.h"
#include "ui/myspace/my_space_view_controller.h"
#include "ui/myspace/my_view.h"
#include "ui/myspace/section_records.h"
#include "ui/myspace/tile_strip.h"
#include "ui/settings/feedback_view_controller.h"
#include "ui/settings/settings_view_controller.h"

namespace vexa {
namespace {

using test::desktopScreenshot;
using test::screenshot;

// Searches every message box under the window, not only direct children, and returns the first
// visible one whose main or informative text equals the given text exactly; a box that was closed
// or hidden is not returned, and the result is null when none matches.
QMessageBox* alertSaying(QWidget& window, const QString& text) {
    for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
        if (box->isVisible() && (box->text() == text || box->informativeText() == text)) {
            return box;
        }
    }
    return nullptr;
}

// Keeps only the strip's tiles that are VideoCellView, in the strip's order; any other widget in
// the strip is skipped, so the counts taken through this helper are of video tiles alone.
std::vector<VideoCellView*> tilesOf(TileStrip* strip) {
    std::vector<VideoCellView*> tiles;
    for (QWidget* tile : strip->tiles()) {
        if (auto* cell = dynamic_cast<VideoCellView*>(tile)) {
            tiles.push_back(cell);
        }
    }
    return tiles;
}

// Passes an upload count to Browse: 0 for these tests, 70 for ManyUploads.
class MySpace : public Browse {
protected:
    explicit MySpace(size_t uploads = 0) : Browse(uploads) {}

    // Favourites and watch-later rows, stored before the tab opens.
    static void Store(int count, int type, int firstId) {
        // Ids run from firstId to firstId + count - 1 and titles are numbered from 1; any type
        // other than kFavourites gets the watch-later title. An ASSERT here returns from this
        // helper only, so a failed insert marks the test failed but the test goes on.
        DatabaseHelper database;
        for (int i = 0; i < count; ++i) {
            StoredVideo video;
            video.videoId = firstId + i;
            video.title =
                (type == kFavourites ? "收藏的视频 " : "稍后看的视频 ") + std::to_string(i + 1);
            ASSERT_TRUE(database.insertVideo(video, type));
        }
    }
    // A download row as the download manager leaves it; its id, 0 when it could not be stored.
    int StoreDownload(const std::string& name, int status, int progress = 0) {
        // The playlist path sits under the fixture's folder_. The id is read back by that url,
        // since insert reports only whether it succeeded.
        Downloading record;
        record.name = name;
        record.url = folder_.path() + "/" + name + ".m3u8";
        record.status = status;
        record.progress = progress;
        if (!Downloading::insert(record)) {
            return 0;
        }
        return Downloading::getDownloadingByUrl(record.url)->id;
    }
    // The screen counts as filled once the watch-later strip exists and either has tiles or shows
    // its empty label. The check is EXPECT rather than ASSERT, so a timeout still returns the
    // screen and the calling test fails further on.
    MySpaceViewController& OpenMySpace() {
        app_->window().selectTab(VexaVideoApp::kMySpacePosition);
        MySpaceViewController& space = app_->mySpaceScreen();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return space.strip(kWatchLaterSection) != nullptr &&
                       (!space.strip(kWatchLaterSection)->tiles().empty() ||
                        space.showsEmptyLabel(kWatchLaterSection));
            },
            20000));
        QTest::qWait(300);
        return space;
    }
};

TEST_F(MySpace, SectionsShowTheirTilesAndADownloadFollowsItsProgress) {
    Store(2, kFavourites, 101);
    Store(1, kWatchLater, 201);
    // A running download at 10 %, so the tile has a progress to replace.
    const int id = StoreDownload("正在下载的视频", kDownloadRunning, 10);
    ASSERT_NE(id, 0);
    // The screen hears this in place of the download manager.
    DownloadListeners downloads;
    // The screen subscribes through this hook, so the test's own DownloadListeners stands in for
    // the download manager and notify() below reaches the tile.
    app_->screenServices().watchDownloads = [&downloads](DownloadListeners::Listener listener) {
        return downloads.subscribe(std::move(listener));
    };

    MySpaceViewController& space = OpenMySpace();
    EXPECT_EQ(app_->window().navigationTitle(), "我的");
    EXPECT_EQ(tilesOf(space.strip(kFavouritesSection)).size(), 2u);
    EXPECT_EQ(tilesOf(space.strip(kWatchLaterSection)).size(), 1u);
    ASSERT_EQ(tilesOf(space.strip(kDownloadsSection)).size(), 1u);
    // Uploads: logged out, so only the upload tile and the empty label.
    EXPECT_EQ(space.strip(kUploadsSection)->tiles().size(), 1u);
    EXPECT_EQ(viewTag(space.strip(kUploadsSection)->tiles().front()),
              MySpaceViewController::kUploadTileTag);
    EXPECT_TRUE(space.showsEmptyLabel(kUploadsSection));
    EXPECT_TRUE(space.bar(kUploadsSection)->moreBtn()->isHidden());
    EXPECT_FALSE(space.bar(kFavouritesSection)->moreBtn()->isHidden());

    // The download manager reports progress; the tile follows it.
    VideoCellView* tile = tilesOf(space.strip(kDownloadsSection)).front();
    // The download tile is tagged with its download row id, which is how progress events find it.
    EXPECT_EQ(viewTag(tile), id);
    // Two steps, 37 % and then 64 %, with file sizes of 3,700,000 and 6,400,000. The label is read
    // straight after notify, with no wait, so the tile must update synchronously.
    for (int progress : {37, 64}) {
        DownloadProgressed event;
        event.downloadingId = id;
        event.progress = progress;
        event.fileSize = std::uint64_t(progress) * 100000u;
        downloads.notify(event);
        QLabel* percent = nullptr;
        for (QLabel* label : tile->findChildren<QLabel*>()) {
            if (label->accessibleDescription() == "download percent") {
                percent = label;
            }
        }
        ASSERT_NE(percent, nullptr);
        EXPECT_EQ(percent->text(), QString("%1%").arg(progress));
        screenshot(app_->window(), "my_space_" + std::to_string(progress) + ".png");
    }
}

TEST_F(MySpace, AFailedDownloadSaysSoAndATapRetriesIt) {
    const int id = StoreDownload("没下载完的视频", kDownloadFailed);
    ASSERT_NE(id, 0);
    std::vector<int> statuses;
    // Listens to the real DownloadHelper for change events on this row only and records each
    // status. The subscription lives until the end of the test.
    const DownloadListeners::Subscription subscription =
        DownloadHelper::getInstance().subscribe([&](const DownloadEvent& event) {
            if (const auto* changed = std::get_if<DownloadChanged>(&event);
                changed && changed->record.id == id) {
                statuses.push_back(changed->record.status);
            }
        });
    MySpaceViewController& space = OpenMySpace();
    ASSERT_EQ(tilesOf(space.strip(kDownloadsSection)).size(), 1u);
    VideoCellView* tile = tilesOf(space.strip(kDownloadsSection)).front();
    QLabel* state = nullptr;
    for (QLabel* label : tile->findChildren<QLabel*>()) {
        if (label->accessibleDescription() == "download state") {
            state = label;
        }
    }
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text(), "下载失败");
    screenshot(app_->window(), "my_space_failed_download.png");
    TileStrip* strip = space.strip(kDownloadsSection);
    // The click goes to the strip at the tile's centre, mapped into the strip's coordinates,
    // because the strip handles presses on its tiles.
    QTest::mouseClick(strip, Qt::LeftButton, {}, tile->mapTo(strip, tile->rect().center()));
    // Passes once kDownloadWaiting appears among the recorded statuses, whatever came before it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::find(statuses.begin(), statuses.end(), kDownloadWaiting) != statuses.end();
        },
        5000))
        << "the tap queues it again";
}

// A finished download plays under its own ids, from its tile in my space and from its full
// list: its row id is no portal id, and another video's place is stored under that number.
TEST_F(MySpace, ADownloadsTilePlaysTheDownloadNotTheVideoWithItsRowNumber) {
    const int id = StoreDownload("下载好的视频", kDownloadDone);
    ASSERT_NE(id, 0);
    // The download's own resume place is 4000, and the playlist file is written with just its
    // header so that the tile has a file to play.
    ASSERT_TRUE(Downloading::updatePlayPosition(id, 4000));
    std::filesystem::create_directories(Downloading::getM3u8FilePath(id).parent_path());
    std::ofstream(Downloading::getM3u8FilePath(id)) << "#EXTM3U\n";
    // A history row whose videoId equals the download's row id, at 90000: a lookup by that number
    // would pick up this place instead of the download's.
    StoredVideo unrelated;
    unrelated.videoId = id;
    unrelated.title = "同号的另一个视频";
    unrelated.playPosition = 90000;
    ASSERT_TRUE(DatabaseHelper().insertVideo(unrelated, kPlayHistory));

    std::vector<Video> played;
    // Records each play request instead of starting the player.
    app_->screenServices().play = [&](const Video& video) { played.push_back(video); };
    MySpaceViewController& space = OpenMySpace();
    ASSERT_EQ(tilesOf(space.strip(kDownloadsSection)).size(), 1u);
    TileStrip* strip = space.strip(kDownloadsSection);
    VideoCellView* tile = tilesOf(strip).front();
    QTest::mouseClick(strip, Qt::LeftButton, {}, tile->mapTo(strip, tile->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return played.size() == 1; }, 5000));

    // The downloads bar's more button pushes the full list as the top screen, and the same
    // download is tapped there a second time.
    QTest::mouseClick(space.bar(kDownloadsSection)->moreBtn(), Qt::LeftButton);
    auto* more = dynamic_cast<MyMoreViewController*>(app_->window().topScreen());
    ASSERT_NE(more, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return more->tiles().size() == 1; }, 5000));
    VideoListView& list = more->moreScrollView();
    QWidget* row = more->tiles().front();
    QTest::mouseClick(&list, Qt::LeftButton, {}, row->mapTo(&list, row->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return played.size() == 2; }, 5000));

    // Both plays, from the tile and from the full list, must carry the download's ids and place.
    for (const Video& video : played) {
        EXPECT_EQ(video.videoId, 0) << "no portal id: it plays under its row";
        EXPECT_EQ(video.downloadId, id);
        EXPECT_EQ(video.playPosition, 4000) << "the download's own place, not the other video's";
        EXPECT_EQ(video.m3u8File, Downloading::getM3u8FilePath(id).string());
    }
    // The unrelated history row keeps 90000, so neither play wrote over it.
    const auto history = DatabaseHelper().getVideos(kPlayHistory);
    ASSERT_TRUE(history.has_value());
    EXPECT_EQ(history->front().playPosition, 90000);
}

TEST_F(MySpace, ElevenFavouritesShowTenAndDeletingInEditModeUpdatesTheStrip) {
    Store(11, kFavourites, 300);
    MySpaceViewController& space = OpenMySpace();
    // Eleven stored favourites, ten tiles: the strip shows at most ten, and the more button leads
    // to the rest.
    ASSERT_EQ(tilesOf(space.strip(kFavouritesSection)).size(), 10u);
    EXPECT_FALSE(space.bar(kFavouritesSection)->moreBtn()->isHidden());
    EXPECT_TRUE(space.showsEmptyLabel(kWatchLaterSection));
    EXPECT_TRUE(space.bar(kWatchLaterSection)->moreBtn()->isHidden());

    // A long press puts every strip but the uploads' into edit mode.
    VideoCellView* first = tilesOf(space.strip(kFavouritesSection)).front();
    TileStrip* strip = space.strip(kFavouritesSection);
    const QPoint onTile = first->mapTo(strip, first->rect().center());
    // Press, hold 200 ms past the long-press threshold, then release at the same point, so the
    // gesture is not taken for a drag.
    QTest::mousePress(strip, Qt::LeftButton, {}, onTile);
    QTest::qWait(VideoListView::kLongPressMs + 200);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, onTile);
    ASSERT_TRUE(first->editable());
    EXPECT_FALSE(first->deleteButton()->isHidden());
    screenshot(app_->window(), "my_space_edit.png");
    desktopScreenshot(app_->window(), "my_space_edit_desktop.png");

    // The first tile's title is kept so the rebuilt strip can be told apart from the old one.
    const std::string title = first->getVideo()->title;
    QTest::mouseClick(first->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return DatabaseHelper().getVideosNumber(kFavourites) == 10; }, 5000));
    // Still ten tiles after the delete, because the eleventh favourite moves in; the changed first
    // title shows that the strip was rebuilt.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto tiles = tilesOf(space.strip(kFavouritesSection));
            return tiles.size() == 10u && tiles.front()->getVideo()->title != title;
        },
        5000));
    EXPECT_TRUE(tilesOf(space.strip(kFavouritesSection)).front()->editable())
        << "the rebuilt strip stays in edit mode";
}

// A finger held on a tile, as on a phone, puts the strips into edit mode as the mouse does.
TEST_F(MySpace, AFingerHeldOnATileEntersEditMode) {
    Store(2, kFavourites, 400);
    MySpaceViewController& space = OpenMySpace();
    TileStrip* strip = space.strip(kFavouritesSection);
    ASSERT_EQ(tilesOf(strip).size(), 2u);
    VideoCellView* first = tilesOf(strip).front();
    ASSERT_FALSE(first->editable());
    // The test owns the touch device. Auto-commit is off, so each press and release is sent only
    // on its commit().
    const std::unique_ptr<QPointingDevice> finger(QTest::createTouchDevice());
    const QPoint onTile = first->mapTo(strip, first->rect().center());
    auto touch = QTest::touchEvent(strip, finger.get(), false);
    touch.press(0, onTile, strip).commit();
    QTest::qWait(VideoListView::kLongPressMs + 200);
    touch.release(0, onTile, strip).commit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->editable(); }, 2000));
    EXPECT_FALSE(first->deleteButton()->isHidden());
}

// More uploads than my space shows (10) and than a page of the full list (50).
class ManyUploads : public MySpace {
protected:
    // 70 uploads: ten on my space, a first page of 50 in the full list, then 10 more.
    static constexpr size_t kUploads = 70;
    ManyUploads() : MySpace(kUploads) {}
};

TEST_F(ManyUploads, TheUploadsListOfALoggedInUserPagesOnWithoutGapsOrRepeats) {
    {
        // The log-in is saved inside its own scope, so the queue, the store and the secret store
        // are gone before the app launches again. The token expires a day from now, and the secret
        // store is opened with no keyring wait.
        LoopMainQueue queue;
        VexaPlumo saved(MicroblogConfig{}, nullptr, queue);
        saved.setUserID("u-1");
        saved.setAccessToken("token-of-u-1");
        saved.setExpirationDate(VexaPlumo::Clock::now() + std::chrono::hours(24));
        const std::filesystem::path data = appDataFolder();
        FileUserDefaults defaults(data / FileUserDefaults::kFileName);
        std::unique_ptr<SecretStore> secrets =
            openSecretStore(data / "microblog-credentials.json", std::chrono::milliseconds(0));
        PlumoLogInStore store(defaults, *secrets);
        ASSERT_TRUE(store.store(saved));
        ASSERT_TRUE(store.storeUserName("看客小王"));
    }
    // The saved log-in is read at launch: launch again with it.
    Launch();
    // Waits for the saved log-in to be read before checking the logged-in state, since the read is
    // not done by the time Launch returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app_->microblogAccount().savedLogInRead(); }, 5000));
    ASSERT_TRUE(app_->vexaplumo().isLoggedIn());

    MySpaceViewController& space = OpenMySpace();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tilesOf(space.strip(kUploadsSection)).size() > 0; }, 20000));
    const size_t uploads = tilesOf(space.strip(kUploadsSection)).size();
    // Of 70 uploads, my space shows 10.
    ASSERT_EQ(uploads, 10u);
    QTest::mouseClick(space.bar(kUploadsSection)->moreBtn(), Qt::LeftButton);
    auto* more = dynamic_cast<MyMoreViewController*>(app_->window().topScreen());
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(app_->window().navigationTitle(), "我的上传");
    ASSERT_EQ(more->tiles().size(), uploads);
    // The count text gives how many uploads are shown, not the total on the service.
    EXPECT_EQ(more->countText(), QString("共%1个").arg(uploads));
    QTest::qWait(600);
    screenshot(app_->window(), "uploads_more.png");
    desktopScreenshot(app_->window(), "uploads_more_desktop.png");

    // Pulling up asks for the next 50 from where the shown ones end: uploads 11 to 60, in the
    // service's order, each once.
    VideoListView& list = more->moreScrollView();
    // Scrolls to the bottom, then drags upward from 20 px above the list's lower edge by two
    // footer heights plus 10 px, enough to trigger loading, and waits for the footer to leave its
    // loading state. An ASSERT inside returns from the lambda only, hence the
    // ASSERT_NO_FATAL_FAILURE at each call.
    const auto pullUp = [&] {
        list.setContentOffset(list.contentHeight() - list.height());
        drag(list, QPoint(list.width() / 2, list.height() - 20),
             QPoint(0, -2 * ListHeaderView::kHeight - 10));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return list.footerView()->state() != ListHeaderView::kLoading; }, 20000));
        QTest::qWait(300);
    };
    const auto titlesShown = [&] {
        std::vector<std::string> titles;
        for (VideoCellView* tile : more->tiles()) {
            titles.push_back(tile->getVideo()->title);
        }
        return titles;
    };
    // The uploads are the catalogue's clips with a non-empty scid, in catalogue order.
    std::vector<std::string> all;  // the service's own order
    for (const portal::Clip& clip : portal_.catalogue().clips()) {
        if (!clip.scid.empty()) {
            all.push_back(clip.title);
        }
    }
    ASSERT_EQ(all.size(), kUploads);
    ASSERT_NO_FATAL_FAILURE(pullUp());
    // After the first pull: 10 + 50 = 60 titles. After the second: all 70, which is only 10 more.
    EXPECT_EQ(titlesShown(), std::vector<std::string>(all.begin(), all.begin() + 60));
    EXPECT_EQ(more->countText(), "共60个");
    ASSERT_NO_FATAL_FAILURE(pullUp());
    EXPECT_EQ(titlesShown(), all) << "the last 10";

    // Back in the front on this screen, the list loads anew from the first upload.
    app_->didEnterBackground();
    app_->willEnterForeground();
    ASSERT_TRUE(QTest::qWaitFor([&] { return more->tiles().size() == 50u; }, 20000));
    QTest::qWait(300);
    EXPECT_EQ(titlesShown(), std::vector<std::string>(all.begin(), all.begin() + 50));

    // Settings: the user's name on the account button.
    app_->window().popScreen();
    app_->window().settingsClicked();
    auto* settings = dynamic_cast<SettingsViewController*>(app_->window().topScreen());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->accountButton()->text(), "看客小王");
    screenshot(app_->window(), "settings_logged_in.png");
}

TEST_F(MySpace, SettingsShowTheVersionAndTheUpgradeCheckFindsTheNewerOne) {
    PhoneWindow& window = app_->window();
    window.selectTab(VexaVideoApp::kMySpacePosition);
    window.settingsClicked();
    auto* settings = dynamic_cast<SettingsViewController*>(window.topScreen());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(window.navigationTitle(), "设置");
    // The version shown comes from the VEXA_CLIENT_VERSION build macro.
    EXPECT_EQ(settings->versionText(), QString("版本信息：Vexa视频v") + VEXA_CLIENT_VERSION);
    // Logged out, the account button reads 设置 in place of a user name.
    EXPECT_EQ(settings->accountButton()->text(), "设置") << "logged out";
    QTest::qWait(200);
    screenshot(window, "settings.png");
    desktopScreenshot(window, "settings_desktop.png");
    QTest::mouseClick(settings->upgradeButton(), Qt::LeftButton);
    QMessageBox* prompt = nullptr;
    // The upgrade prompt is found by its accessible name among visible boxes, for up to 15 s. The
    // button is enabled again once the prompt shows.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
                if (box->isVisible() && box->accessibleName() == "升级提示") {
                    prompt = box;
                }
            }
            return prompt != nullptr;
        },
        15000));
    EXPECT_TRUE(settings->upgradeButton()->isEnabled());
    screenshot(window, "settings_upgrade.png");
}

TEST_F(MySpace, FeedbackRefusesAnEmptyTextAndSendsAnotherOne) {
    PhoneWindow& window = app_->window();
    window.selectTab(VexaVideoApp::kMySpacePosition);
    window.settingsClicked();
    auto* settings = dynamic_cast<SettingsViewController*>(window.topScreen());
    ASSERT_NE(settings, nullptr);
    QTest::mouseClick(settings->feedbackButton(), Qt::LeftButton);
    auto* feedback = dynamic_cast<FeedbackViewController*>(window.topScreen());
    ASSERT_NE(feedback, nullptr);
    EXPECT_EQ(window.navigationTitle(), "意见反馈");
    // "提交" is the navigation bar's right button.
    QToolButton* submit = window.screenBarButton(PhoneWindow::BarSide::kRight);
    ASSERT_TRUE(submit->isVisible());
    EXPECT_EQ(submit->text(), "提交");
    EXPECT_EQ(submit->accessibleName(), "提交");

    // Submitting an empty text shows the alert and keeps the feedback screen on top.
    QTest::mouseClick(submit, Qt::LeftButton);
    ASSERT_NE(alertSaying(window, "请填写意见或建议"), nullptr);
    EXPECT_EQ(window.topScreen(), feedback);
    // The alert is closed so the rest of the test works on the screen alone.
    alertSaying(window, "请填写意见或建议")->close();

    feedback->feedbackView()->setPlainText("播放页能加倍速吗？");
    feedback->emailField()->setText("kan@example.com");
    screenshot(window, "feedback.png");
    desktopScreenshot(window, "feedback_desktop.png");
    // A filled-in text shows the success alert, and the screen then pops back to settings within 2
    // s.
    QTest::mouseClick(submit, Qt::LeftButton);
    EXPECT_NE(alertSaying(window, "提交成功，感谢你的支持！"), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.topScreen() == settings; }, 2000));
    EXPECT_FALSE(submit->isVisible()) << "the bar button goes with its screen";
    // Leaving settings at once does not take back what was sent.
    window.popScreen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !portal_.feedback().empty(); }, 10000));
    EXPECT_EQ(portal_.feedback().back().content, "播放页能加倍速吗？");
    EXPECT_EQ(portal_.feedback().back().contact, "kan@example.com");
}

}  // namespace
}  // namespace vexa
