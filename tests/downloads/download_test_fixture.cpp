/*
 * Gives each download test its own app data folder and database, and a main queue run on a thread
 * of its own. The manager is built on demand by StartManager, which subscribes on that thread and
 * waits until the subscription exists. StopManager stops the queue before anything is torn down,
 * so no event arrives while the subscription or manager is being destroyed. The helpers either
 * write playlist files or wait: by polling the table, or by posting a marker to the main queue.
 */
#include "tests/downloads/download_test_fixture.h"

#include <unistd.h>

#include <future>

#include "platform/services/app_data_folder.h"
#include "store/setting.h"

namespace download_test {

DownloadTest::DownloadTest() {
    // The folder is set before the version check, so the database is created inside this test's
    // private folder.
    vexa::setAppDataFolder(appFolder_.path());
    vexa::Setting::checkDatabaseVersion();
    mainThread_ = std::thread([this] { mainQueue_.run(); });
}

DownloadTest::~DownloadTest() {
    StopManager();
    vexa::setAppDataFolder({});
}

vexa::DownloadHelper& DownloadTest::StartManager() {
    vexa::DownloadEnvironment environment{
        mainQueue_,
        reachability_,
        [this] { return !freeSpaceRule_ || freeSpaceRule_(); },
        [this](int delta) { idleTimerCount_ += delta; },
        backgroundTasks_,
    };
    manager_ = std::make_unique<vexa::DownloadHelper>(environment);
    // The listeners belong to the main thread: subscribe there, before anything is queued.
    std::promise<void> subscribed;
    mainQueue_.post([this, &subscribed] {
        subscription_ = manager_->subscribe([this](const vexa::DownloadEvent& event) {
            std::lock_guard<std::mutex> lock(heardLock_);
            heard_.push_back({event, mainQueue_.isMainThread()});
        });
        subscribed.set_value();
    });
    // Blocking here keeps `subscribed`, which the posted task holds by reference, alive until the
    // task has run.
    subscribed.get_future().wait();
    return *manager_;
}

void DownloadTest::StopManager() {
    // The joinable check lets StopManager run twice, once from a test and again from the
    // destructor.
    if (mainThread_.joinable()) {
        mainQueue_.quit();
        mainThread_.join();
    }
    subscription_.reset();
    manager_.reset();
}

std::string DownloadTest::WritePlaylist(const std::string& fileName, const std::string& base,
                                        const std::vector<std::string>& names) {
    std::string text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n";
    for (const std::string& name : names) {
        text += "#EXTINF:2.000000,\n" + base + name + "\n";
    }
    text += "#EXT-X-ENDLIST\n";
    return appFolder_.WriteFile("playlists/" + fileName, text);
}

int DownloadTest::IdOf(const std::string& playlist) const {
    std::optional<vexa::Downloading> row = vexa::Downloading::getDownloadingByUrl(playlist);
    EXPECT_TRUE(row.has_value()) << playlist;
    return row ? row->id : -1;
}

bool DownloadTest::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        // `done` is tested before the deadline, so a condition that already holds returns true
        // even with a zero time-out.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        usleep(50000);
    }
    return true;
}

bool DownloadTest::WaitForStatus(int id, int status, std::chrono::milliseconds timeout) const {
    return WaitFor(
        [&] {
            std::optional<vexa::Downloading> row = Row(id);
            return row && row->status == status;
        },
        timeout);
}

// Everything posted earlier runs before the marker. Called from the main thread itself, this would
// wait forever.
void DownloadTest::DrainMainQueue() {
    std::promise<void> drained;
    mainQueue_.post([&drained] { drained.set_value(); });
    drained.get_future().wait();
}

}  // namespace download_test
