// The failure run a playlist passes over: consecutive failures add up to the limit, and a
// segment reported twice (two walkers over the same run) neither restarts the run nor
// counts again.
#include "engine/player/segment_failure_run.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Failure {
    int index;
    int64_t amount;
    bool within;  // the verdict Add must give
};

struct Case {
    const char* name;
    std::vector<Failure> failures;
};

TEST(SegmentFailureRun, VerdictsOverSequencesOfFailures) {
    const std::vector<Case> cases = {
        {"consecutive up to the limit", {{1, 20000, true}, {2, 20000, true}, {3, 20000, true}}},
        {"one past the limit", {{1, 30000, true}, {2, 30000, true}, {3, 1, false}}},
        {"a gap starts a new run", {{1, 50000, true}, {3, 50000, true}, {4, 10000, true}}},
        {"a revisit counts once",
         {{1, 25000, true},
          {2, 25000, true},
          {1, 25000, true},
          {2, 25000, true},
          {3, 10000, true}}},
        {"a revisit does not restart the run",
         {{1, 20000, true}, {2, 20000, true}, {3, 20000, true}, {2, 2000, true}, {4, 2000, false}}},
        {"a run over the limit stays failed for its segments and the next",
         {{5, 40000, true}, {6, 40000, false}, {5, 40000, false}, {6, 1, false}, {7, 1, false}}},
        {"a later run elsewhere starts afresh",
         {{5, 40000, true}, {6, 40000, false}, {9, 1, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentFailureRun run(60000);
        for (const Failure& f : c.failures) {
            EXPECT_EQ(run.Add(f.index, f.amount), f.within) << "segment " << f.index;
        }
    }
}

TEST(SegmentFailureRun, ResetForgetsAFailedRun) {
    SegmentFailureRun run(60000);
    ASSERT_FALSE(run.Add(3, 70000));
    run.Reset();
    EXPECT_EQ(run.run_ms(), 0);
    EXPECT_TRUE(run.Add(3, 2000));
    EXPECT_TRUE(run.Add(4, 2000));
    EXPECT_EQ(run.run_ms(), 4000);
}

}  // namespace
