/*
 * Tests intrusive reference counting. Tracked derives from RefCountImpl and bumps a caller-owned
 * atomic in its destructor, so each test can count destructions exactly. The counting tests drive
 * AddRef and Release by hand, including eight threads racing against the creator's last release.
 * The RefPtr tests check that assignment, moves and Reset keep the count right, and that copies
 * passed between threads never drop it to zero early.
 */
#include "engine/base/ref_count.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The counter lives outside the object, so it can still be read after the object is deleted.
struct Tracked : RefCountImpl {
    explicit Tracked(std::atomic<int>* destroyed) : destroyed_(destroyed) {}
    ~Tracked() override { destroyed_->fetch_add(1); }
    std::atomic<int>* destroyed_;
};

TEST(RefCount, NewObjectIsUnownedAndOneReleaseDestroysIt) {
    std::atomic<int> destroyed{0};
    auto* object = new Tracked(&destroyed);
    // A new object starts at 0. AddRef and Release return the count after the change, and the
    // Release that returns 0 destroys the object.
    EXPECT_EQ(object->RefCountForTesting(), 0);
    EXPECT_EQ(object->AddRef(), 1);
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(destroyed.load(), 0);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(RefCount, RacedAddRefAndReleaseDestroyExactlyOnce) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    for (int trial = 0; trial < 20; ++trial) {
        std::atomic<int> destroyed{0};
        auto* object = new Tracked(&destroyed);
        object->AddRef();  // the creator's reference
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            object->AddRef();  // each thread owns one reference and drops it at the end
            threads.emplace_back([&, object] {
                // Each thread spins until go, so all of them start racing together rather than one
                // after another.
                while (!go.load()) {
                }
                for (int i = 0; i < kRounds; ++i) {
                    // Each thread holds its own reference through the loop, so the count after its
                    // AddRef is at least 2 and after its Release at least 1; a lower value would
                    // mean a lost update.
                    ASSERT_GE(object->AddRef(), 2);
                    ASSERT_GE(object->Release(), 1);
                }
                object->Release();
            });
        }
        go = true;
        object->Release();  // the creator lets go while the others race
        for (auto& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(destroyed.load(), 1) << "trial " << trial;
    }
}

TEST(RefPtr, AssignmentTakesTheNewReferenceBeforeDroppingTheOld) {
    std::atomic<int> destroyed{0};
    auto* object = new Tracked(&destroyed);
    RefPtr<Tracked> a(object);
    EXPECT_EQ(object->RefCountForTesting(), 1);
    // Self-assignment through a second owner: the count must not touch 0 on the way.
    RefPtr<Tracked> b = a;
    a = b.get();
    EXPECT_EQ(destroyed.load(), 0);
    EXPECT_EQ(object->RefCountForTesting(), 2);
    a = nullptr;
    EXPECT_EQ(object->RefCountForTesting(), 1);
    // A move hands the reference over without changing the count.
    RefPtr<Tracked> c = std::move(b);
    EXPECT_FALSE(b);  // NOLINT(bugprone-use-after-move): moved-from owners are empty by contract
    EXPECT_EQ(object->RefCountForTesting(), 1);
    c.Reset(nullptr);
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(RefPtr, HandOverBetweenThreadsKeepsTheObjectAlive) {
    std::atomic<int> destroyed{0};
    RefPtr<Tracked> shared(new Tracked(&destroyed));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread gets its own copy, so the count is 5 while they run; copy = temporary
        // assigns a RefPtr that already owns the same object.
        threads.emplace_back([copy = shared]() mutable {
            for (int i = 0; i < 10000; ++i) {
                RefPtr<Tracked> temporary = copy;
                copy = temporary;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(destroyed.load(), 0);
    // Once the threads' copies are destroyed, only shared is left.
    EXPECT_EQ(shared->RefCountForTesting(), 1);
    shared = nullptr;
    EXPECT_EQ(destroyed.load(), 1);
}

}  // namespace
