// The download manager against lighttpd serving generated HLS media, with a bandwidth limit
// so that a download is still running when a test acts on it.
#include "downloads/download_helper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <system_error>
#include <thread>

#include "downloads/download_budget.h"
#include "downloads/free_space_check.h"
#include "platform/services/backup_exclusion.h"
#include "store/database_helper.h"
#include "store/setting.h"
#include "tests/downloads/download_test_fixture.h"
#include "tests/engine/cache/cache_test_support.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_media.h"
#include "tests/support/web_server_fixture.h"

namespace {

using vexa::Downloading;
using vexa::test::ReadWholeFile;
using vexa::test::WebServerFixture;
using vexa::test::WebServerOptions;

const std::vector<std::string> kSegmentNames = {"seg000.ts", "seg001.ts", "seg002.ts", "seg003.ts",
                                                "seg004.ts"};

std::vector<std::string> ServedSegments() {
    std::vector<std::string> served;
    for (const std::string& name : kSegmentNames) {
        served.push_back(ReadWholeFile(vexa::test::MediaPath("hls/vod/" + name)));
    }
    return served;
}

std::uint64_t TotalBytes(const std::vector<std::string>& served) {
    std::uint64_t total = 0;
    for (const std::string& s : served) {
        total += s.size();
    }
    return total;
}

// Body bytes the server sent, from its access log.
std::int64_t BytesSent(const std::vector<std::string>& log) {
    std::int64_t total = 0;
    for (const std::string& line : log) {
        const size_t statusEnd = line.find(' ', line.find("\" ") + 2);
        total += std::stoll(line.substr(statusEnd + 1));
    }
    return total;
}

std::filesystem::path FolderOf(int id) {
    return vexa::Setting::getDownloadingFolder() / std::to_string(id);
}

void ExpectCachedIdentically(int id, const std::vector<std::string>& served) {
    for (size_t i = 0; i < served.size(); ++i) {
        const cache_test::CacheHeader header =
            cache_test::ReadCacheFile((FolderOf(id) / (std::to_string(i) + ".mav")).string());
        EXPECT_TRUE(header.complete) << "download " << id << " segment " << i;
        EXPECT_TRUE(header.body == served[i]) << "download " << id << " segment " << i;
    }
}

class DownloadManager : public download_test::DownloadTest {
protected:
    void Serve(size_t kbytesPerSecond) {
        WebServerOptions options;
        options.document_root = vexa::test::MediaFolder() + "/hls/vod";
        options.kbytes_per_second = kbytesPerSecond;
        server_ = std::make_unique<WebServerFixture>(options);
    }
    std::string Playlist(const std::string& name) {
        return WritePlaylist(name, server_->Url("/"), kSegmentNames);
    }
    bool Queue(const std::string& playlist, const std::string& title = "title") {
        return manager_->queue(playlist, title, "http://img/t.jpg", 7, "http://detail/7");
    }
    // Waits until the running download has fetched something.
    bool WaitForProgress(int id) {
        return WaitFor([&] {
            for (const Downloading& d : manager_->currentDownloads()) {
                if (d.id == id && d.size > 0) {
                    return true;
                }
            }
            return false;
        });
    }

    const std::vector<std::string> served_ = ServedSegments();
    std::unique_ptr<WebServerFixture> server_;
};

TEST_F(DownloadManager, RunsTheQueueOneAtATimeToTheEnd) {
    Serve(200);
    StartManager();
    const std::string first = Playlist("first.m3u8");
    const std::string second = Playlist("second.m3u8");
    ASSERT_TRUE(Queue(first, "First"));
    ASSERT_TRUE(Queue(second, "Second"));
    // The second one waits; the player that wrote its playlist closes and deletes it.
    ASSERT_TRUE(std::filesystem::remove(second));
    EXPECT_FALSE(Queue(first)) << "the same playlist twice";
    EXPECT_FALSE(Queue("", "x"));
    EXPECT_FALSE(Queue(appFolder_.path() + "/other.m3u8", ""));
    EXPECT_FALSE(Queue(appFolder_.path() + "/missing.m3u8", "Missing")) << "nothing to keep";
    EXPECT_EQ(Downloading::getDownloading().size(), 2u);
    const int a = IdOf(first);
    const int b = IdOf(second);
    EXPECT_EQ(Row(b)->priority, Row(a)->priority + 1);

    ASSERT_TRUE(WaitForStatus(a, vexa::kDownloadRunning));
    EXPECT_EQ(Row(b)->status, vexa::kDownloadWaiting) << "one download at a time";
    EXPECT_EQ(idleTimerCount_.load(), 1) << "the screen stays awake while downloading";
    EXPECT_EQ(ReadWholeFile((FolderOf(a) / "1.m3u8").string()), ReadWholeFile(first))
        << "each playlist is kept in its download's folder from the start";
    EXPECT_TRUE(std::filesystem::exists(FolderOf(b) / "1.m3u8"));

    ASSERT_TRUE(WaitForStatus(a, vexa::kDownloadDone));
    ASSERT_TRUE(WaitForStatus(b, vexa::kDownloadDone));
    for (int id : {a, b}) {
        const Downloading row = *Row(id);
        EXPECT_EQ(row.progress, 100);
        EXPECT_EQ(row.size, TotalBytes(served_));
        EXPECT_NEAR(row.duration, 10000, 100);
        EXPECT_EQ(row.thumbnailUrl, "http://img/t.jpg");
        EXPECT_EQ(row.downloadVideoId, 7);
        ExpectCachedIdentically(id, served_);
        EXPECT_TRUE(vexa::isExcludedFromBackup(FolderOf(id)));
    }
    EXPECT_TRUE(WaitFor([&] { return idleTimerCount_.load() == 0; }));
    EXPECT_EQ(BytesSent(server_->AccessLog(10)), 2 * static_cast<std::int64_t>(TotalBytes(served_)))
        << "every segment once per download";

    DrainMainQueue();
    const auto status = HeardOf<vexa::DownloadProgressed>();
    ASSERT_FALSE(status.empty());
    int lastProgress = -1;
    for (const auto& [event, onMainThread] : status) {
        EXPECT_TRUE(onMainThread);
        const int id = event.downloadingId;
        EXPECT_TRUE(id == a || id == b);
        EXPECT_EQ(event.state, CATCH_DOWNLOADING);
        EXPECT_LE(event.fileSize, TotalBytes(served_));
        const int progress = event.progress;
        if (id == a) {
            EXPECT_GE(progress, lastProgress);
            lastProgress = progress;
        }
    }
    std::vector<int> added;
    for (const auto& heard : HeardOf<vexa::DownloadAdded>()) {
        added.push_back(heard.event.record.id);
    }
    EXPECT_EQ(added, (std::vector<int>{a, b}));
    // Each end once, with its record, for whoever tells the user.
    std::vector<int> ended;
    for (const auto& heard : HeardOf<vexa::DownloadEnded>()) {
        EXPECT_EQ(heard.event.record.status, vexa::kDownloadDone);
        ended.push_back(heard.event.record.id);
    }
    EXPECT_EQ(ended, (std::vector<int>{a, b}));
}

// With a budget the user set, a download is refused once the downloads take it, and the
// refusal names both sizes; without one (the default) nothing is refused for its size.
TEST_F(DownloadManager, ABudgetRefusesDownloadsOnceTheyTakeIt) {
    Serve(0);
    StartManager();
    EXPECT_EQ(vexa::downloadBudget(), std::nullopt) << "none by default";
    ASSERT_TRUE(vexa::setDownloadBudget(TotalBytes(served_)));
    const std::string first = Playlist("first.m3u8");
    ASSERT_TRUE(Queue(first, "First")) << "nothing taken yet";
    ASSERT_TRUE(WaitForStatus(IdOf(first), vexa::kDownloadDone));

    std::string refusal;
    EXPECT_FALSE(manager_->queue(Playlist("second.m3u8"), "Second", "", 8, "", &refusal));
    const std::string size = vexa::budgetSizeText(TotalBytes(served_));
    EXPECT_EQ(refusal, "下载已占用 " + size + "，已达到 " + size + " 的上限");
    EXPECT_EQ(Downloading::getDownloading().size(), 1u) << "nothing stored";

    ASSERT_TRUE(vexa::setDownloadBudget(std::nullopt));
    refusal.clear();
    EXPECT_TRUE(manager_->queue(Playlist("third.m3u8"), "Third", "", 9, "", &refusal));
    EXPECT_EQ(refusal, "");
}

TEST_F(DownloadManager, PauseAndResumeContinueWhereTheDownloadStopped) {
    Serve(120);
    StartManager();
    const std::string playlist = Playlist("p.m3u8");
    ASSERT_TRUE(Queue(playlist));
    const int id = IdOf(playlist);
    ASSERT_TRUE(WaitForProgress(id));

    manager_->toggleStatus(id);
    EXPECT_EQ(Row(id)->status, vexa::kDownloadPaused);
    EXPECT_TRUE(manager_->currentDownloads().empty());
    DrainMainQueue();
    const auto changed = HeardOf<vexa::DownloadChanged>();
    ASSERT_FALSE(changed.empty());
    const Downloading& record = changed.back().event.record;
    EXPECT_EQ(record.id, id);
    EXPECT_EQ(record.status, vexa::kDownloadPaused);
    EXPECT_GT(Row(id)->size, 0u) << "the progress so far is kept";

    // Paused means no more requests. The server writes the line of the request the pause cut
    // short once its connection has closed, which can come just after the pause: the count is
    // taken once that has had time to happen.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const size_t logged = server_->AccessLog(1).size();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(server_->AccessLog().size(), logged);
    EXPECT_EQ(Row(id)->status, vexa::kDownloadPaused);

    manager_->toggleStatus(id);
    ASSERT_TRUE(WaitForStatus(id, vexa::kDownloadDone));
    ExpectCachedIdentically(id, served_);
    EXPECT_LT(BytesSent(server_->AccessLog()),
              static_cast<std::int64_t>(TotalBytes(served_) + served_[0].size()))
        << "resuming does not start over";
}

TEST_F(DownloadManager, CancellingARunningDownloadLeavesNoTraceAndStartsTheNext) {
    Serve(120);
    StartManager();
    const std::string first = Playlist("a.m3u8");
    const std::string second = Playlist("b.m3u8");
    ASSERT_TRUE(Queue(first));
    ASSERT_TRUE(Queue(second));
    const int a = IdOf(first);
    const int b = IdOf(second);
    ASSERT_TRUE(WaitForProgress(a));

    manager_->cancel(a);
    EXPECT_FALSE(Row(a));
    EXPECT_FALSE(std::filesystem::exists(FolderOf(a)));
    ASSERT_TRUE(WaitForStatus(b, vexa::kDownloadRunning));
    // The catcher has fetched and stored for the next one since: a job of the cancelled one
    // left behind would have written meanwhile too.
    ASSERT_TRUE(WaitForProgress(b));
    EXPECT_FALSE(std::filesystem::exists(FolderOf(a))) << "nothing writes there afterwards";

    // A waiting download cancels as well, and unknown ids change nothing.
    manager_->cancel(b);
    manager_->cancel(12345);
    manager_->toggleStatus(12345);
    manager_->reset(12345);
    EXPECT_TRUE(Downloading::getDownloading().empty());
    EXPECT_TRUE(manager_->currentDownloads().empty());
}

TEST_F(DownloadManager, AtStartUpNothingResumesByItselfAndLeftOversGo) {
    Serve(0);
    std::map<int, int> ids;  // status -> id
    for (int status = vexa::kDownloadWaiting; status <= vexa::kDownloadFailed; ++status) {
        Downloading record;
        record.name = "d" + std::to_string(status);
        record.url = Playlist(record.name + ".m3u8");
        record.status = status;
        ASSERT_TRUE(Downloading::insert(record));
        ids[status] = IdOf(record.url);
        appFolder_.WriteFile("__ignore/Download/" + std::to_string(ids[status]) + "/0.mav", "x");
    }
    appFolder_.WriteFile("__ignore/Download/999/0.mav", "left over");
    appFolder_.WriteFile("__ignore/Download/junk/a", "left over");
    // Named like a live download, but not by its id alone.
    const std::string lookalike = std::to_string(ids[vexa::kDownloadDone]) + "-old";
    appFolder_.WriteFile("__ignore/Download/" + lookalike + "/a", "left over");

    StartManager().waitForStartPasses();
    manager_->stopAll();
    EXPECT_FALSE(std::filesystem::exists(FolderOf(999)));
    EXPECT_FALSE(std::filesystem::exists(vexa::Setting::getDownloadingFolder() / "junk"));
    EXPECT_FALSE(std::filesystem::exists(vexa::Setting::getDownloadingFolder() / lookalike));
    for (const auto& [status, id] : ids) {
        EXPECT_TRUE(std::filesystem::exists(FolderOf(id))) << id;
    }
    const int expected[] = {vexa::kDownloadPaused, vexa::kDownloadPaused, vexa::kDownloadPaused,
                            vexa::kDownloadDone, vexa::kDownloadFailed};
    for (const auto& [status, id] : ids) {
        EXPECT_EQ(Row(id)->status, expected[status]) << "stored as " << status;
    }
    DrainMainQueue();
    EXPECT_EQ(HeardOf<vexa::DownloadsReloaded>().size(), 1u);
    // Every start pass asked for so far has run: only a pass starts a download.
    manager_->waitForStartPasses();
    EXPECT_TRUE(manager_->currentDownloads().empty());
    EXPECT_TRUE(server_->AccessLog(0, std::chrono::milliseconds(0)).empty());

    // The user resumes a failed one: it waits, then runs to the end.
    manager_->toggleStatus(ids[vexa::kDownloadFailed]);
    ASSERT_TRUE(WaitForStatus(ids[vexa::kDownloadFailed], vexa::kDownloadDone));
    EXPECT_EQ(Row(ids[vexa::kDownloadWaiting])->status, vexa::kDownloadPaused);
}

TEST_F(DownloadManager, CellularWaitsForWiFi) {
    Serve(0);
    reachability_.setStatus(vexa::NetworkStatus::ReachableViaWWAN);
    StartManager();
    const std::string playlist = Playlist("p.m3u8");
    ASSERT_TRUE(Queue(playlist));
    const int id = IdOf(playlist);
    // Every start pass asked for so far has run: only a pass starts a download.
    manager_->waitForStartPasses();
    EXPECT_EQ(Row(id)->status, vexa::kDownloadWaiting);
    EXPECT_TRUE(manager_->currentDownloads().empty());
    EXPECT_TRUE(server_->AccessLog(0, std::chrono::milliseconds(0)).empty());

    reachability_.setStatus(vexa::NetworkStatus::ReachableViaWiFi);
    manager_->downloadNext();
    ASSERT_TRUE(WaitForStatus(id, vexa::kDownloadDone));
}

TEST_F(DownloadManager, LittleFreeSpacePausesWhatIsPending) {
    Serve(0);
    std::atomic<int> alerts{0};
    vexa::FreeSpaceCheck check(
        mainQueue_, [&](const std::string&, const std::string&, const std::string&) { ++alerts; },
        [](const std::filesystem::path&) { return std::optional<std::uint64_t>(1000000000); });
    freeSpaceRule_ = [&] { return check.checkFreeSpace(); };
    StartManager();
    const std::string first = Playlist("a.m3u8");
    ASSERT_TRUE(Queue(first));
    ASSERT_TRUE(Queue(Playlist("b.m3u8")));
    const int a = IdOf(first);
    EXPECT_TRUE(WaitForStatus(a, vexa::kDownloadPaused));
    EXPECT_TRUE(WaitForStatus(a + 1, vexa::kDownloadPaused));
    manager_->waitForStartPasses();
    DrainMainQueue();
    EXPECT_GE(alerts.load(), 1);
    const auto reloaded = HeardOf<vexa::DownloadsReloaded>();
    ASSERT_FALSE(reloaded.empty()) << "the lists show the downloads paused";
    EXPECT_TRUE(reloaded.back().onMainThread);
    EXPECT_TRUE(manager_->currentDownloads().empty());
    EXPECT_TRUE(server_->AccessLog(0, std::chrono::milliseconds(0)).empty());
}

// A connection cut in the middle of a segment: the segment is fetched again and ends up
// whole, and the download finishes as if nothing happened.
TEST_F(DownloadManager, ConnectionCutMidSegmentStillEndsWhole) {
    vexa::test::ScriptedHttpServer server;
    std::atomic<bool> cut{false};
    server.SetHandler([&](const vexa::test::ReceivedRequest& request) {
        for (size_t i = 0; i < kSegmentNames.size(); ++i) {
            if (request.target == "/" + kSegmentNames[i]) {
                vexa::test::ScriptedReply reply = cache_test::RangeReply(served_[i], request);
                if (i == 2 && !cut.exchange(true)) {
                    reply.cut_after = reply.bytes.size() / 2;
                }
                return reply;
            }
        }
        return vexa::test::ScriptedReply::Status(404, "Not Found");
    });
    StartManager();
    const std::string playlist = WritePlaylist("p.m3u8", server.Url("/"), kSegmentNames);
    ASSERT_TRUE(Queue(playlist));
    const int id = IdOf(playlist);
    ASSERT_TRUE(WaitForStatus(id, vexa::kDownloadDone));
    ExpectCachedIdentically(id, served_);
    EXPECT_TRUE(cut.load());
    int cutSegmentRequests = 0;
    for (const vexa::test::ReceivedRequest& request : server.Requests()) {
        cutSegmentRequests += request.target == "/seg002.ts" ? 1 : 0;
    }
    EXPECT_EQ(cutSegmentRequests, 2);
    EXPECT_EQ(Row(id)->size, TotalBytes(served_));
}

// Bad input fails the one download it concerns; the next one still runs to the end.
TEST_F(DownloadManager, ABrokenDownloadFailsAloneAndTheNextRuns) {
    Serve(150);
    StartManager();
    struct Case {
        const char* what;
        std::function<void(int id, const std::string& playlist)> breakIt;
    };
    const Case cases[] = {
        {"its kept playlist and the player's vanished before its turn",
         [](int id, const std::string& playlist) {
             std::filesystem::remove(FolderOf(id) / "1.m3u8");
             std::filesystem::remove(playlist);
         }},
        {"its folder deleted behind the manager's back while it runs",
         [this](int id, const std::string&) {
             ASSERT_TRUE(WaitForProgress(id));
             // The download writes on while the folder goes: a file it makes meanwhile fails
             // one removal ("Directory not empty"), and removing again takes it too, as a
             // user would.
             std::error_code error;
             for (int attempt = 0; attempt < 100; ++attempt) {
                 std::filesystem::remove_all(FolderOf(id), error);
                 if (!error) {
                     break;
                 }
             }
             ASSERT_FALSE(error) << error.message();
         }},
        {"a kept playlist that is not one",
         [](int id, const std::string&) {
             vexa::test::WriteWholeFile((FolderOf(id) / "1.m3u8").string(),
                                        "<html>not found</html>");
         }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string playlist = Playlist("broken" + std::to_string(index) + ".m3u8");
        const std::string good = Playlist("good" + std::to_string(index++) + ".m3u8");
        // Queued while paused by hand so that breaking it cannot race its start.
        reachability_.setStatus(vexa::NetworkStatus::NotReachable);
        ASSERT_TRUE(Queue(playlist));
        ASSERT_TRUE(Queue(good));
        const int broken = IdOf(playlist);
        const int next = IdOf(good);
        if (std::string(c.what).find("while it runs") == std::string::npos) {
            c.breakIt(broken, playlist);
            reachability_.setStatus(vexa::NetworkStatus::ReachableViaWiFi);
            manager_->downloadNext();
        } else {
            reachability_.setStatus(vexa::NetworkStatus::ReachableViaWiFi);
            manager_->downloadNext();
            c.breakIt(broken, playlist);
        }
        ASSERT_TRUE(WaitForStatus(broken, vexa::kDownloadFailed, std::chrono::seconds(120)));
        ASSERT_TRUE(WaitForStatus(next, vexa::kDownloadDone));
        ExpectCachedIdentically(next, served_);
        DrainMainQueue();
        bool failureSaid = false;
        for (const auto& heard : HeardOf<vexa::DownloadEnded>()) {
            const Downloading& record = heard.event.record;
            failureSaid =
                failureSaid || (record.id == broken && record.status == vexa::kDownloadFailed);
        }
        EXPECT_TRUE(failureSaid) << "its end is told";
    }
}

// The player opens its playlist through the same catch manager: a video being downloaded
// gets the download's own catcher and files, and keeps the manager alive after it closes.
TEST_F(DownloadManager, PlaybackSharesTheRunningDownloadsCatcher) {
    Serve(120);
    StartManager();
    const std::string playlist = Playlist("p.m3u8");
    ASSERT_TRUE(Queue(playlist));
    const int id = IdOf(playlist);
    ASSERT_TRUE(WaitForProgress(id));

    RefPtr<VPlaylistCatchManager> player = manager_->getCatcherPtr();
    const std::string folder = FolderOf(id).string();
    const int opened =
        player->AcquirePlaylist((folder + "/1.m3u8").c_str(), folder.c_str(), nullptr);
    ASSERT_GE(opened, 0);
    RefPtr<CPlaylistCatch> catcher = player->FindCatch(opened);
    ASSERT_TRUE(catcher);
    EXPECT_EQ(catcher->GetState(), CATCH_DOWNLOADING) << "the running job, not a new one";
    EXPECT_EQ(catcher->GetCacheDir(), folder + "/");

    manager_->stopAll();
    EXPECT_NE(catcher->GetState(), CATCH_DOWNLOADING);
    EXPECT_FALSE(player->FindCatch(opened)) << "closed with the download";
    EXPECT_EQ(Row(id)->status, vexa::kDownloadPaused);
}

// The main thread's calls (the poll, the player asking for the catcher, the app going to the
// background, a screen reading the running downloads) take no lock a worker holds across I/O:
// here the start pass is stuck reading a kept playlist that is a pipe nobody writes to.
TEST_F(DownloadManager, TheMainThreadDoesNotWaitForAWorkerInsideIo) {
    Serve(0);
    StartManager();
    reachability_.setStatus(vexa::NetworkStatus::NotReachable);
    const std::string playlist = Playlist("p.m3u8");
    ASSERT_TRUE(Queue(playlist));
    const int id = IdOf(playlist);
    const std::string pipe = (FolderOf(id) / "1.m3u8").string();
    ASSERT_TRUE(std::filesystem::remove(pipe));
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    reachability_.setStatus(vexa::NetworkStatus::ReachableViaWiFi);
    manager_->downloadNext();
    // Opening the write end returns once the start pass has opened the read end: from then on
    // it waits for bytes that come only when this end closes.
    const int writer = open(pipe.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);

    auto answered = std::make_shared<std::promise<size_t>>();
    mainQueue_.post([this, answered] {
        manager_->checkStatus();
        manager_->setBackgroundMode(true);
        manager_->setBackgroundMode(false);
        RefPtr<VPlaylistCatchManager> catcher = manager_->getCatcherPtr();
        answered->set_value(catcher ? manager_->currentDownloads().size() : 99);
    });
    std::future<size_t> answer = answered->get_future();
    // Not a measure of speed: the bound only ends the test when the main thread is stuck.
    const bool returned = answer.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the main thread waited for the start pass's read";
    // Gone before the write end closes, so a read that had not begun yet cannot wait forever.
    std::filesystem::remove(pipe);
    close(writer);
    EXPECT_EQ(answer.get(), 0u) << "nothing runs while the pass is still starting it";
    ASSERT_TRUE(WaitForStatus(id, vexa::kDownloadFailed));
}

// Without the space, the rows are paused by the start-pass thread: the main thread asks and
// goes on, here while another connection holds the database locked. Were the write made on the
// main thread, it would wait there for the lock and give up, leaving the row waiting.
TEST_F(DownloadManager, NoSpacePausesTheRowsOffTheMainThread) {
    Serve(0);
    std::atomic<bool> enoughSpace{true};
    freeSpaceRule_ = [&] { return enoughSpace.load(); };
    StartManager();
    reachability_.setStatus(vexa::NetworkStatus::NotReachable);
    const std::string playlist = Playlist("p.m3u8");
    ASSERT_TRUE(Queue(playlist));
    const int id = IdOf(playlist);
    ASSERT_EQ(Row(id)->status, vexa::kDownloadWaiting);

    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(vexa::DatabaseHelper().databasePath().c_str(), &locker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    enoughSpace = false;
    reachability_.setStatus(vexa::NetworkStatus::ReachableViaWiFi);
    auto asked = std::make_shared<std::promise<void>>();
    mainQueue_.post([this, asked] {
        manager_->downloadNext();
        asked->set_value();
    });
    asked->get_future().wait();
    EXPECT_EQ(sqlite3_exec(locker, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(locker);

    EXPECT_TRUE(WaitForStatus(id, vexa::kDownloadPaused));
    manager_->waitForStartPasses();
    DrainMainQueue();
    const auto reloaded = HeardOf<vexa::DownloadsReloaded>();
    ASSERT_FALSE(reloaded.empty()) << "the lists show the download paused";
    EXPECT_TRUE(reloaded.back().onMainThread);
}

class FakeBackgroundTasks : public vexa::BackgroundTaskHost {
public:
    std::optional<TaskId> beginBackgroundTask(std::function<void()> expired) override {
        std::lock_guard<std::mutex> lock(lock_);
        expired_ = std::move(expired);
        return ++began_;
    }
    void endBackgroundTask(TaskId) override {
        std::lock_guard<std::mutex> lock(lock_);
        ++ended_;
    }
    void Expire() {
        std::function<void()> expired;
        {
            std::lock_guard<std::mutex> lock(lock_);
            expired = expired_;
        }
        expired();
    }
    int began() {
        std::lock_guard<std::mutex> lock(lock_);
        return static_cast<int>(began_);
    }
    int ended() {
        std::lock_guard<std::mutex> lock(lock_);
        return ended_;
    }

private:
    std::mutex lock_;
    std::function<void()> expired_;  // guarded by lock_
    TaskId began_ = 0;               // guarded by lock_
    int ended_ = 0;                  // guarded by lock_
};

// When the background time runs out the jobs stop but stay stored as running, so the next
// start pass carries on with them; a stalled download is restarted the same way.
TEST_F(DownloadManager, BackgroundExpiryAndResetRestartFromTheStoredState) {
    Serve(150);
    FakeBackgroundTasks tasks;
    backgroundTasks_ = &tasks;
    StartManager();
    const std::string playlist = Playlist("p.m3u8");
    ASSERT_TRUE(Queue(playlist));
    const int id = IdOf(playlist);
    ASSERT_TRUE(WaitForProgress(id));
    EXPECT_EQ(tasks.began(), 1);

    tasks.Expire();
    ASSERT_TRUE(WaitFor([&] { return manager_->currentDownloads().empty(); }));
    // The jobs stop on the manager's worker, which ends the pause there.
    manager_->waitForStartPasses();
    EXPECT_EQ(tasks.ended(), 1);
    EXPECT_EQ(Row(id)->status, vexa::kDownloadRunning);
    EXPECT_EQ(idleTimerCount_.load(), 0);

    manager_->downloadNext();
    ASSERT_TRUE(WaitForProgress(id));
    manager_->reset(id);
    manager_->waitForStartPasses();
    ASSERT_EQ(manager_->currentDownloads().size(), 1u);
    EXPECT_EQ(manager_->currentDownloads()[0].id, id);
    ASSERT_TRUE(WaitForStatus(id, vexa::kDownloadDone));
    ExpectCachedIdentically(id, served_);
    EXPECT_TRUE(WaitFor([&] { return tasks.ended() == 2; })) << "given back when the queue ends";
}

}  // namespace
