/*
 * Tests NotificationCenter. Observers are matched by name and, when registered with one, by
 * sender. The payload reaches them as posted: absent, empty or filled. Delivery runs synchronously
 * on the posting thread. The Observation from addObserver keeps a registration alive, and reset()
 * removes it, even from inside a handler, waiting for a delivery running on another thread. The
 * last test posts from six threads while another thread adds and drops observers, and checks that
 * a steady observer sees every post.
 */
#include "platform/services/notification_center.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace vexa {
namespace {

TEST(NotificationCenterTest, DeliversByNameAndSenderWithPayloadOnThePostingThread) {
    NotificationCenter center;
    int sender = 0;
    int otherSender = 0;
    std::vector<std::string> seen;
    // Registered without a sender, so it receives all three "notify_playlist" posts whatever their
    // object.
    auto any = center.addObserver("notify_playlist", [&](const Notification& n) {
        EXPECT_EQ(n.name, "notify_playlist");
        if (!n.userInfo) {
            seen.push_back("<no payload>");
        } else if (auto it = n.userInfo->find("videoList"); it != n.userInfo->end()) {
            seen.push_back(std::any_cast<std::string>(it->second));
        } else {
            seen.push_back("<empty payload>");  // an empty payload is still a payload
        }
    });
    // Bound to &sender, so it is called only for the second post; the expected order shows
    // observers called in registration order.
    auto fromSender = center.addObserver(
        "notify_playlist",
        [&](const Notification& n) { seen.push_back(n.object == &sender ? "sender" : "?"); },
        &sender);
    auto otherName = center.addObserver("notify_playVideo",
                                        [&](const Notification&) { seen.push_back("wrong"); });

    // Expected trace: this post gives "page 1" only, the next gives "<no payload>" then "sender",
    // and the nullptr post with an empty payload gives "<empty payload>".
    center.postNotificationName("notify_playlist", &otherSender,
                                NotificationPayload{{"videoList", std::string("page 1")}});
    center.postNotificationName("notify_playlist", &sender);
    center.postNotificationName("notify_playlist", nullptr, NotificationPayload{});
    EXPECT_EQ(seen,
              (std::vector<std::string>{"page 1", "<no payload>", "sender", "<empty payload>"}));

    std::thread::id deliveredOn;
    auto threadCheck = center.addObserver(
        "where", [&](const Notification&) { deliveredOn = std::this_thread::get_id(); });
    std::thread::id postedOn;
    std::thread worker([&] {
        postedOn = std::this_thread::get_id();
        center.postNotificationName("where");
    });
    // The join orders the handler's write of deliveredOn before the read below.
    worker.join();
    EXPECT_EQ(deliveredOn, postedOn);
}

TEST(NotificationCenterTest, ObserversLeavingDuringDeliveryAreNotCalledAgain) {
    NotificationCenter center;
    std::vector<std::string> calls;
    NotificationCenter::Observation first;
    NotificationCenter::Observation second;
    NotificationCenter::Observation third;
    first = center.addObserver("n", [&](const Notification&) {
        calls.push_back("first");
        first.reset();  // itself
        third.reset();  // one that has not been called yet in this delivery
    });
    second = center.addObserver("n", [&](const Notification&) {
        calls.push_back("second");
        // Posting from inside a handler, and adding an observer, do not deadlock.
        center.postNotificationName("inner");
    });
    third = center.addObserver("n", [&](const Notification&) { calls.push_back("third"); });
    auto inner =
        center.addObserver("inner", [&](const Notification&) { calls.push_back("inner"); });

    // First post: first runs and removes itself and third; second runs and posts "inner"; third is
    // skipped. Second post: only second is left, giving "second", "inner".
    center.postNotificationName("n");
    center.postNotificationName("n");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "inner", "second", "inner"}));
    EXPECT_FALSE(first.active());
}

TEST(NotificationCenterTest, RemovalWaitsForADeliveryRunningOnAnotherThread) {
    NotificationCenter center;
    std::latch entered(1);
    std::atomic<bool> finished{false};
    auto observation = center.addObserver("slow", [&](const Notification&) {
        entered.count_down();
        // A slow handler is the stimulus: the removal must outwait it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        finished = true;
    });
    std::thread poster([&] { center.postNotificationName("slow"); });
    // Waits until the handler is running on the poster thread, so the reset below overlaps the
    // delivery.
    entered.wait();
    observation.reset();
    // Whatever the handler captured may be destroyed now.
    EXPECT_TRUE(finished.load());
    poster.join();
}

TEST(NotificationCenterTest, WorkerThreadsPostWhileObserversComeAndGo) {
    NotificationCenter center;
    std::atomic<int> steadyCount{0};
    auto steady = center.addObserver("tick", [&](const Notification& n) {
        // at() assumes every "tick" carries an "n" entry, which all posts in this test do.
        steadyCount += std::any_cast<int>(n.userInfo->at("n"));
    });
    constexpr int kPosters = 6;
    constexpr int kPosts = 500;
    std::atomic<bool> posting{true};
    std::thread churn([&] {
        while (posting) {
            // transient is destroyed at the end of each pass, so adding and removing race
            // continuously with the posts.
            auto transient = center.addObserver("tick", [](const Notification&) {});
        }
    });
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&] {
            for (int i = 0; i < kPosts; ++i) {
                center.postNotificationName("tick", nullptr, NotificationPayload{{"n", 1}});
            }
        });
    }
    for (auto& poster : posters) {
        poster.join();
    }
    posting = false;
    churn.join();
    // 6 × 500 = 3000 posts of 1 each; a delivery lost or doubled during the churn changes the sum.
    EXPECT_EQ(steadyCount.load(), kPosters * kPosts);
}

}  // namespace
}  // namespace vexa
