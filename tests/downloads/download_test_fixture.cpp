#include "tests/downloads/download_test_fixture.h"

#include <unistd.h>

#include <future>

#include "downloads/download_notifications.h"
#include "platform/services/app_data_folder.h"
#include "store/setting.h"

namespace download_test {

DownloadTest::DownloadTest() {
    vexa::setAppDataFolder(appFolder_.path());
    vexa::Setting::checkDatabaseVersion();
    for (const char* name :
         {vexa::kDownloadingChangedNotification, vexa::kDownloadingStatusChangedNotification,
          vexa::kDownloadEndedNotification}) {
        observations_.push_back(center_.addObserver(name, [this](const vexa::Notification& n) {
            Posted posted{n.name, n.userInfo.value_or(vexa::NotificationPayload{}),
                          n.userInfo.has_value(), mainQueue_.isMainThread()};
            std::lock_guard<std::mutex> lock(postedLock_);
            posted_.push_back(std::move(posted));
        }));
    }
    mainThread_ = std::thread([this] { mainQueue_.run(); });
}

DownloadTest::~DownloadTest() {
    StopManager();
    observations_.clear();
    vexa::setAppDataFolder({});
}

vexa::DownloadHelper& DownloadTest::StartManager() {
    vexa::DownloadEnvironment environment{
        mainQueue_,
        center_,
        reachability_,
        [this] { return !freeSpaceRule_ || freeSpaceRule_(); },
        [this](int delta) { idleTimerCount_ += delta; },
        backgroundTasks_,
    };
    manager_ = std::make_unique<vexa::DownloadHelper>(environment);
    return *manager_;
}

void DownloadTest::StopManager() {
    if (mainThread_.joinable()) {
        mainQueue_.quit();
        mainThread_.join();
    }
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

void DownloadTest::DrainMainQueue() {
    std::promise<void> drained;
    mainQueue_.post([&drained] { drained.set_value(); });
    drained.get_future().wait();
}

std::vector<Posted> DownloadTest::PostedNamed(const std::string& name) {
    std::lock_guard<std::mutex> lock(postedLock_);
    std::vector<Posted> named;
    for (const Posted& posted : posted_) {
        if (posted.name == name) {
            named.push_back(posted);
        }
    }
    return named;
}

}  // namespace download_test
