// What the download manager tells its listeners for each thing done to a download, and how a
// subscription ends.
#include "downloads/download_events.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/downloads/download_test_fixture.h"

namespace {

using vexa::DownloadEvent;

// The event's kind and the download it names (0 for none), for comparing in a table.
std::string Describe(const DownloadEvent& event) {
    // One overload per event kind; std::visit calls the one matching the alternative the event
    // holds, and a kind without an overload would fail to compile.
    struct Describer {
        std::string operator()(const vexa::DownloadAdded& e) const {
            return "added " + std::to_string(e.record.id);
        }
        std::string operator()(const vexa::DownloadChanged& e) const {
            return "changed " + std::to_string(e.record.id) + " to " +
                   std::to_string(e.record.status);
        }
        std::string operator()(const vexa::DownloadRemoved& e) const {
            return "removed " + std::to_string(e.id);
        }
        std::string operator()(const vexa::DownloadsReloaded&) const { return "reloaded"; }
        std::string operator()(const vexa::DownloadEnded& e) const {
            return "ended " + std::to_string(e.record.id);
        }
        std::string operator()(const vexa::DownloadProgressed& e) const {
            return "progressed " + std::to_string(e.downloadingId);
        }
    };
    return std::visit(Describer{}, event);
}

// The shared download fixture under this suite's name; it supplies the manager, reachability,
// playlist writing and the heard events used below.
class DownloadEvents : public download_test::DownloadTest {};

// On a cellular network nothing starts, so each action's events are its own.
TEST_F(DownloadEvents, EachActionTellsWhatChanged) {
    reachability_.setStatus(vexa::NetworkStatus::ReachableViaWWAN);
    vexa::DownloadHelper& manager = StartManager();
    const std::string playlist = WritePlaylist("a.m3u8", "http://127.0.0.1:9/", {"s.ts"});
    int id = 0;
    // Each case runs one action and lists the events it must add; the cases share id and run in
    // order, each acting on the state the previous one left.
    struct Case {
        const char* action;
        std::function<void()> run;
        // A function rather than a value, so it reads id after the queue case has stored it.
        std::function<std::vector<std::string>()> expected;
    };
    const std::string paused = std::to_string(vexa::kDownloadPaused);
    const std::string waiting = std::to_string(vexa::kDownloadWaiting);
    const Case cases[] = {
        {"queue",
         [&] {
             ASSERT_TRUE(manager.queue(playlist, "A", "", 7, ""));
             // Stored for every later case, which all act on this download.
             id = IdOf(playlist);
         },
         [&] { return std::vector<std::string>{"added " + std::to_string(id)}; }},
        {"a refused queue", [&] { EXPECT_FALSE(manager.queue("", "B", "", 8, "")); },
         [] { return std::vector<std::string>{}; }},
        {"pause", [&] { manager.toggleStatus(id); },
         [&] {
             return std::vector<std::string>{"changed " + std::to_string(id) + " to " + paused};
         }},
        {"resume", [&] { manager.toggleStatus(id); },
         [&] {
             // Toggling again goes back to waiting, not downloading, as nothing may start on this
             // network.
             return std::vector<std::string>{"changed " + std::to_string(id) + " to " + waiting};
         }},
        {"stop all", [&] { manager.stopAll(); },
         [] { return std::vector<std::string>{"reloaded"}; }},
        {"cancel", [&] { manager.cancel(id); },
         [&] { return std::vector<std::string>{"removed " + std::to_string(id)}; }},
    };
    // How many heard events earlier cases already consumed; each case compares only the ones
    // after.
    size_t seen = 0;
    for (const Case& c : cases) {
        c.run();
        // Events reach listeners through the main queue, so they are heard only once it is
        // drained.
        DrainMainQueue();
        const std::vector<DownloadEvent> all = HeardAll();
        std::vector<std::string> heard;
        for (size_t i = seen; i < all.size(); ++i) {
            heard.push_back(Describe(all[i]));
        }
        seen = all.size();
        EXPECT_EQ(heard, c.expected()) << c.action;
    }
    // Cancelling removes the stored row as well as sending the removal event.
    EXPECT_FALSE(Row(id).has_value()) << "the cancelled row is gone";
    // The added event carries the name and video id given to queue, and was delivered on the main
    // thread.
    for (const auto& heard : HeardOf<vexa::DownloadAdded>()) {
        EXPECT_TRUE(heard.onMainThread);
        EXPECT_EQ(heard.event.record.name, "A");
        EXPECT_EQ(heard.event.record.downloadVideoId, 7);
    }
}

// The manager's listeners as a screen sees them: a subscription ends with its handle, even in
// the middle of a delivery, and a handle that outlives the listeners is harmless.
TEST(DownloadListeners, ASubscriptionEndsWithItsHandle) {
    std::vector<std::string> calls;
    // Declared outside the block so it outlives the DownloadListeners object and is reset only
    // after that object is destroyed.
    std::optional<vexa::DownloadListeners::Subscription> late;
    {
        vexa::DownloadListeners listeners;
        vexa::DownloadListeners::Subscription second;
        vexa::DownloadListeners::Subscription first =
            listeners.subscribe([&](const DownloadEvent& event) {
                calls.push_back("first " + Describe(event));
                second.reset();  // leaves before its turn: not called for this event
                // Subscribes only on the first event, so exactly one late listener joins.
                if (!late) {
                    late = listeners.subscribe(
                        [&](const DownloadEvent& e) { calls.push_back("late " + Describe(e)); });
                }
            });
        second = listeners.subscribe(
            [&](const DownloadEvent& event) { calls.push_back("second " + Describe(event)); });
        listeners.notify(vexa::DownloadRemoved{1});
        EXPECT_EQ(calls, (std::vector<std::string>{"first removed 1"}))
            << "who joins during a delivery hears from the next event on";

        calls.clear();
        listeners.notify(vexa::DownloadRemoved{2});
        // "second" was reset during the first delivery and stays out; the late listener now hears.
        EXPECT_EQ(calls, (std::vector<std::string>{"first removed 2", "late removed 2"}));

        calls.clear();
        { const vexa::DownloadListeners::Subscription moved = std::move(first); }
        listeners.notify(vexa::DownloadRemoved{3});
        EXPECT_EQ(calls, (std::vector<std::string>{"late removed 3"}))
            << "the moved-to handle ended the subscription, the moved-from one holds none";
    }
    late.reset();  // after its listeners are gone: the sanitizer sees any stale access
}

}  // namespace
