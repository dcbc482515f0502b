/*
 * Checks the logging front end through a capturing sink. Each test sets the program name and
 * routes every emitted line into a vector. TearDown restores the empty sink, the empty program
 * name and the info threshold, so the global log state does not carry over into other tests. The
 * tests cover the level threshold, the "program: topic: message" line shape, the exact names
 * levelNamed accepts, and that lines written from several threads at once reach the sink whole.
 */
#include "platform/log/log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vexa::log {
namespace {

class Log : public ::testing::Test {
protected:
    void SetUp() override {
        setProgramName("prog");
        // The sink captures this fixture, so TearDown must replace it before the fixture is
        // destroyed; otherwise a later log call would write into a vector that no longer exists.
        setSink([this](Level level, const std::string& line) { lines_.push_back({level, line}); });
    }
    void TearDown() override {
        setSink({});
        setProgramName({});
        setLowestLevel(Level::kInfo);
    }
    // Written under the log's own lock, one line at a time.
    std::vector<std::pair<Level, std::string>> lines_;
};

TEST_F(Log, LinesBelowTheLowestLevelAreDroppedAndTheRestNameProgramAndTopic) {
    struct Case {
        Level lowest;
        std::vector<std::string> written;
    };
    // Each threshold keeps its own level and every level above it, in call order: at kWarning only
    // the w and e lines survive.
    const Case cases[] = {
        {Level::kDebug, {"prog: net: d", "prog: net: i", "prog: net: w", "prog: net: e"}},
        {Level::kInfo, {"prog: net: i", "prog: net: w", "prog: net: e"}},
        {Level::kWarning, {"prog: net: w", "prog: net: e"}},
        {Level::kError, {"prog: net: e"}},
    };
    for (const Case& c : cases) {
        lines_.clear();
        setLowestLevel(c.lowest);
        debug("net", "d");
        info("net", "i");
        warning("net", "w");
        error("net", "e");
        std::vector<std::string> written;
        for (const auto& [level, line] : lines_) {
            written.push_back(line);
        }
        // The level number is streamed to name the failing case, since the cases differ only by
        // threshold.
        EXPECT_EQ(written, c.written) << static_cast<int>(c.lowest);
    }
    lines_.clear();
    setLowestLevel(Level::kInfo);
    // An empty topic drops both the topic and its separator, leaving "prog: no topic".
    info("", "no topic");
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].second, "prog: no topic");
}

TEST_F(Log, LevelNamesAreTheFourWordsOnly) {
    EXPECT_EQ(levelNamed("debug"), Level::kDebug);
    EXPECT_EQ(levelNamed("info"), Level::kInfo);
    EXPECT_EQ(levelNamed("warning"), Level::kWarning);
    EXPECT_EQ(levelNamed("error"), Level::kError);
    // Matching is exact and case-sensitive, so upper case, abbreviations, plurals and a trailing
    // space all give nullopt.
    for (const char* other : {"", "DEBUG", "warn", "errors", "debug "}) {
        EXPECT_EQ(levelNamed(other), std::nullopt) << other;
    }
}

TEST_F(Log, LinesFromManyThreadsArriveWhole) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                // Each thread's body is 100 copies of one letter unique to it, so a line torn or
                // interleaved with another thread's line cannot match its rebuilt form.
                warning("thread" + std::to_string(t), std::string(100, static_cast<char>('a' + t)));
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    // 4 threads times 200 lines each, with none lost.
    ASSERT_EQ(lines_.size(), 800u);
    for (const auto& [level, line] : lines_) {
        EXPECT_EQ(level, Level::kWarning);
        // The last character identifies the writer: 'c' gives thread 2, and the whole expected
        // line is rebuilt from it.
        const char mark = line.back();
        EXPECT_EQ(line,
                  "prog: thread" + std::to_string(mark - 'a') + ": " + std::string(100, mark));
    }
}

}  // namespace
}  // namespace vexa::log
