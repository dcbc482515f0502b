/*
 * Checks that SavedLists, run against a test store folder with its answers delivered on a
 * LoopMainQueue, tells its subscribers one event for each change after that change's answer. Adds
 * and removes report the new count of favourites or watch later, and a library read in reports
 * "imported". Failed imports and plain reads report nothing. RunUntilAnswered runs the queue until
 * the number of answers a case expects has come, so each case's events can be compared once the
 * queue is done.
 */
#include "app/saved_lists.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/services/loop_main_queue.h"
#include "store/setting.h"
#include "tests/app/test_records.h"
#include "tests/store/store_test_folder.h"

namespace vexa {
namespace {

using test::portal;
using Answered = std::function<void()>;

std::string described(const SavedListEvent& event) {
    if (const auto* changed = std::get_if<SavedListChanged>(&event)) {
        return (changed->list == kFavourites ? "favourites " : "watch later ") +
               std::to_string(changed->count);
    }
    return "imported";
}

class SavedListsTest : public ::testing::Test {
protected:
    // The database version is checked before each test.
    void SetUp() override { ASSERT_TRUE(Setting::checkDatabaseVersion()); }

    // Runs the main queue until `answers` answers have come; what they tell runs with them.
    void RunUntilAnswered(int answers, const std::function<void(Answered)>& ask) {
        int left = answers;
        ask([this, &left] {
            // Quitting is posted, not done at once, so whatever was queued along with the last
            // answer still runs before the queue stops.
            if (--left == 0) {
                queue_.post([this] { queue_.quit(); });
            }
        });
        queue_.run();
    }

    test::StoreTestFolder folder_;
    LoopMainQueue queue_;
};

// What each change of the lists comes to, told after its answer.
TEST_F(SavedListsTest, EventsTable) {
    const std::filesystem::path library = folder_.path() / "library.json";
    // A library exported from the store serves as a valid file to import; the other holds only an
    // opening brace.
    ASSERT_TRUE(exportLibrary(library).ok());
    const std::filesystem::path broken = folder_.path() / "broken.json";
    std::ofstream(broken) << "{";
    struct Case {
        const char* name;
        int answers;
        std::function<void(SavedLists&, Answered)> change;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"a favourite stored",
         1,
         [](SavedLists& lists, Answered answered) {
             lists.add(portal(1, "A"), kFavourites, [answered](int) { answered(); });
         },
         {"favourites 1"}},
        {"stored twice, one deleted",
         3,
         [](SavedLists& lists, Answered answered) {
             lists.add(portal(2, "B"), kWatchLater, [answered](int) { answered(); });
             lists.add(portal(3, "C"), kWatchLater, [answered](int) { answered(); });
             // Adding two and then removing one reports counts of 1, 2 and 1, in the order the
             // answers came.
             lists.remove(portal(2, "B"), kWatchLater, [answered](int) { answered(); });
         },
         {"watch later 1", "watch later 2", "watch later 1"}},
        {"a library read in",
         1,
         [library](SavedLists& lists, Answered answered) {
             lists.importLibrary(library, [answered](const LibraryOutcome& outcome) {
                 EXPECT_TRUE(outcome.ok()) << outcome.error;
                 answered();
             });
         },
         {"imported"}},
        {"a damaged library changes nothing",
         1,
         [broken](SavedLists& lists, Answered answered) {
             lists.importLibrary(broken, [answered](const LibraryOutcome& outcome) {
                 EXPECT_FALSE(outcome.ok());
                 answered();
             });
         },
         {}},
        {"reads tell nothing",
         2,
         [](SavedLists& lists, Answered answered) {
             lists.count(kFavourites, [answered](int) { answered(); });
             lists.marks(portal(1, "A"), [answered](SavedLists::Marks) { answered(); });
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own lists, sharing the store folder and queue.
        SavedLists lists(queue_);
        std::vector<std::string> heard;
        // The subscription is kept for the whole case; the events heard are collected through it.
        SavedListListeners::Subscription watch = lists.subscribe(
            [&](const SavedListEvent& event) { heard.push_back(described(event)); });
        RunUntilAnswered(c.answers, [&](Answered answered) { c.change(lists, answered); });
        EXPECT_EQ(heard, c.heard);
    }
}

// The answer of a change asked for just before the lists went still comes; there is nobody
// left to tell, and telling must not reach for the lists.
TEST_F(SavedListsTest, AnAnswerAfterTheListsHaveGoneTellsNobody) {
    int answered = 0;
    std::vector<std::string> heard;
    {
        SavedLists lists(queue_);
        SavedListListeners::Subscription watch = lists.subscribe(
            [&](const SavedListEvent& event) { heard.push_back(described(event)); });
        lists.add(portal(4, "D"), kFavourites, [&](int) { ++answered; });
    }
    queue_.post([this] { queue_.quit(); });
    queue_.run();
    EXPECT_EQ(answered, 1);
    EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace vexa
