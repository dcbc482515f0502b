#include "engine/cache/command_queue.h"

#include <gtest/gtest.h>

#include <thread>

TEST(CommandQueue, FullRingDropsTheOldestAndAcknowledgementsReleaseWaiters) {
    CommandQueue queue;
    ASSERT_TRUE(queue.StartConsumer());
    EXPECT_FALSE(queue.StartConsumer()) << "one consumer at a time";
    for (int i = 0; i < CommandQueue::kCapacity + 3; ++i) {
        queue.Push(1, i, nullptr);
    }
    QueuedCommand command;
    ASSERT_TRUE(queue.Pop(&command));
    EXPECT_EQ(command.value, 3);
    int popped = 1;
    while (queue.Pop(&command)) {
        ++popped;
    }
    EXPECT_EQ(popped, CommandQueue::kCapacity);

    const int64_t ticket = queue.Push(0, 0, nullptr);
    EXPECT_FALSE(queue.WaitAcknowledgedFor(ticket, 20));
    std::thread consumer([&] {
        QueuedCommand c;
        while (!queue.Pop(&c)) {
            std::this_thread::yield();
        }
        queue.Acknowledge(c.ticket);
    });
    queue.WaitAcknowledged(ticket);
    consumer.join();

    const int64_t orphan = queue.Push(0, 0, nullptr);
    queue.StopConsumer();
    queue.WaitAcknowledged(orphan);  // returns: nobody is left to answer
    EXPECT_FALSE(queue.IsConsumerRunning());
}
