/*
 * Tests CommandQueue, a fixed-capacity ring with at most one consumer running at a time, and
 * WakeSignal. Push returns a ticket or kRefused and blocks while the ring is full. The consumer
 * pops commands in order and acknowledges their tickets. Stopping the consumer hands back the
 * unpopped commands, refuses waiting pushers and releases anyone waiting on a ticket. PopWaiting
 * spins with yields because Pop returns false on an empty ring.
 */
#include "engine/cache/command_queue.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Pops one command, yielding while the ring is empty.
QueuedCommand PopWaiting(CommandQueue& queue) {
    QueuedCommand command;
    while (!queue.Pop(&command)) {
        std::this_thread::yield();
    }
    return command;
}

}  // namespace

TEST(CommandQueue, AFullRingMakesThePusherWaitAndLosesNothing) {
    CommandQueue queue;
    ASSERT_TRUE(queue.StartConsumer());
    EXPECT_FALSE(queue.StartConsumer()) << "one consumer at a time";
    // Five more than capacity, so the producer must block on a full ring at least once.
    constexpr int kPushed = CommandQueue::kCapacity + 5;
    std::thread producer([&] {
        for (int i = 0; i < kPushed; ++i) {
            EXPECT_NE(queue.Push(1, i, nullptr), CommandQueue::kRefused);
        }
    });
    for (int i = 0; i < kPushed; ++i) {
        EXPECT_EQ(PopWaiting(queue).value, i) << "every command arrives, in order";
    }
    producer.join();
    QueuedCommand command;
    EXPECT_FALSE(queue.Pop(&command));
}

TEST(CommandQueue, WithoutAConsumerAPushIsRefusedAndWhatWasLeftIsHandedBack) {
    CommandQueue queue;
    int item = 0;
    EXPECT_EQ(queue.Push(1, 0, &item), CommandQueue::kRefused) << "nobody would take it";
    queue.WaitAcknowledged(CommandQueue::kRefused);  // returns at once

    ASSERT_TRUE(queue.StartConsumer());
    for (int i = 0; i < CommandQueue::kCapacity; ++i) {
        queue.Push(1, i, &item);
    }
    // A pusher waiting for room when the consumer goes is refused, not dropped silently.
    std::thread late([&] { EXPECT_EQ(queue.Push(2, 0, &item), CommandQueue::kRefused); });
    const std::vector<QueuedCommand> left = queue.StopConsumer();
    late.join();
    // Only the capacity pushes come back; the refused late push is not among them.
    ASSERT_EQ(left.size(), static_cast<size_t>(CommandQueue::kCapacity));
    EXPECT_EQ(left.front().value, 0);
    EXPECT_EQ(left.back().pointer, &item);
    EXPECT_FALSE(queue.IsConsumerRunning());

    ASSERT_TRUE(queue.StartConsumer());
    QueuedCommand command;
    EXPECT_FALSE(queue.Pop(&command)) << "a new consumer starts with an empty ring";
}

TEST(CommandQueue, AcknowledgementsReleaseWaitersAndAStoppedConsumerReleasesAll) {
    CommandQueue queue;
    ASSERT_TRUE(queue.StartConsumer());
    const int64_t ticket = queue.Push(0, 0, nullptr);
    // No one has acknowledged the ticket yet, so the 20 wait runs out and returns false.
    EXPECT_FALSE(queue.WaitAcknowledgedFor(ticket, 20));
    std::thread consumer([&] { queue.Acknowledge(PopWaiting(queue).ticket); });
    queue.WaitAcknowledged(ticket);
    consumer.join();

    const int64_t orphan = queue.Push(0, 0, nullptr);
    EXPECT_NE(orphan, CommandQueue::kRefused);
    // The orphan was never popped, so stopping hands it back.
    EXPECT_EQ(queue.StopConsumer().size(), 1u);
    queue.WaitAcknowledged(orphan);  // returns: nobody is left to answer
}

TEST(WakeSignal, ARingBetweenTheLookAndTheWaitIsNotLost) {
    RefPtr<WakeSignal> wake(new WakeSignal);
    // The count is taken before waiting; WaitPast(seen) returns true once the count has moved past
    // seen, even if the ring came before the wait began.
    const uint64_t seen = wake->Count();
    EXPECT_FALSE(wake->WaitPast(seen, 10));
    wake->Ring();
    EXPECT_TRUE(wake->WaitPast(seen, -1));
    std::thread ringer([&] { wake->Ring(); });
    EXPECT_TRUE(wake->WaitPast(seen + 1, -1));
    ringer.join();
}
