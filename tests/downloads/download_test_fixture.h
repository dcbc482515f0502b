// What the download manager's tests share: a private app data folder with a fresh database,
// a main queue running on its own thread, a record of the manager's events, source playlists
// that point at a server, and waiting for the table to reach a state.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "downloads/download_helper.h"
#include "downloads/downloading.h"
#include "platform/services/fake_reachability.h"
#include "platform/services/loop_main_queue.h"
#include "platform/services/notification_center.h"
#include "tests/support/temp_dir.h"

namespace download_test {

template <typename Event>
struct Heard {
    Event event;
    bool onMainThread = false;
};

class DownloadTest : public ::testing::Test {
protected:
    DownloadTest();
    ~DownloadTest() override;

    // Creates the manager with the fake reachability, the free-space rule below and the
    // idle-timer count of this fixture.
    vexa::DownloadHelper& StartManager();
    // Destroys it the way the application ends: main queue stopped first.
    void StopManager();

    // A source playlist for the segments `names` under `base` (absolute addresses, two
    // seconds each), written to a file of its own; returns its path.
    std::string WritePlaylist(const std::string& fileName, const std::string& base,
                              const std::vector<std::string>& names);

    std::optional<vexa::Downloading> Row(int id) const {
        return vexa::Downloading::getDownloadingById(id);
    }
    // The id of the row queued from that playlist; fails the test when there is none.
    int IdOf(const std::string& playlist) const;
    // Polls `done` every 50 ms until it holds; false after the time-out.
    static bool WaitFor(const std::function<bool()>& done,
                        std::chrono::milliseconds timeout = std::chrono::seconds(60));
    bool WaitForStatus(int id, int status,
                       std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

    // Returns once everything posted to the main queue before the call has run.
    void DrainMainQueue();
    // Every event the manager delivered so far, in order.
    std::vector<vexa::DownloadEvent> HeardAll() {
        std::lock_guard<std::mutex> lock(heardLock_);
        std::vector<vexa::DownloadEvent> all;
        for (const Heard<vexa::DownloadEvent>& heard : heard_) {
            all.push_back(heard.event);
        }
        return all;
    }
    // The events of that type the manager delivered so far, in order.
    template <typename Event>
    std::vector<Heard<Event>> HeardOf() {
        std::lock_guard<std::mutex> lock(heardLock_);
        std::vector<Heard<Event>> found;
        for (const Heard<vexa::DownloadEvent>& heard : heard_) {
            if (const auto* event = std::get_if<Event>(&heard.event)) {
                found.push_back({*event, heard.onMainThread});
            }
        }
        return found;
    }

    vexa::test::TempDir appFolder_{"vexa-downloads"};
    vexa::NotificationCenter center_;
    vexa::LoopMainQueue mainQueue_;
    vexa::FakeReachability reachability_{center_};
    std::function<bool()> freeSpaceRule_;  // empty: always enough
    std::atomic<int> idleTimerCount_{0};
    vexa::BackgroundTaskHost* backgroundTasks_ = nullptr;
    std::unique_ptr<vexa::DownloadHelper> manager_;

private:
    std::thread mainThread_;
    std::mutex heardLock_;
    std::vector<Heard<vexa::DownloadEvent>> heard_;  // guarded by heardLock_
    // Made and ended while the main queue does not deliver: subscribed there, reset once stopped.
    vexa::DownloadListeners::Subscription subscription_;
};

}  // namespace download_test
