/*
 * Checks that PageViewLog writes one line for each screen's begin or end, and that a line break
 * inside a screen name cannot start a line of its own. It also checks that a log at its size limit
 * is kept beside it with ".1" appended while a new one begins. waitForWrites is called before each
 * read of the file, so the lines checked are all written.
 */
#include "app/page_view_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vexa {
namespace {

std::vector<std::string> Lines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Each line starts with its time and a space; only what follows is compared.
        lines.push_back(line.substr(line.find(' ') + 1));  // without the time
    }
    return lines;
}

TEST(PageViewLog, ScreensBeginAndEndOneLineEachAndTheLogStaysBounded) {
    test::TempDir folder("vexa-page-views");
    PageViewLog log(std::filesystem::path(folder.path()) / "logs" / "pageviews.log");
    log.beginLogPageView("TopListViewController");
    log.endLogPageView("TopListViewController");
    log.beginLogPageView("forged\nbegin Other");
    log.waitForWrites();
    // The line break in the name became a space, so the forged text stays on the third line.
    EXPECT_EQ(Lines(log.path()),
              (std::vector<std::string>{"begin TopListViewController", "end TopListViewController",
                                        "begin forged begin Other"}));

    // A full log is kept as the previous one and a new one begins.
    std::ofstream(log.path(), std::ios::app) << std::string(PageViewLog::kMaxBytes, 'x');
    // Padding the file by kMaxBytes makes it full, so this write moves it to the ".1" copy and
    // begins a new log holding only this line.
    log.endLogPageView("MySpaceViewController");
    log.waitForWrites();
    EXPECT_EQ(Lines(log.path()), (std::vector<std::string>{"end MySpaceViewController"}));
    EXPECT_GE(std::filesystem::file_size(log.path().string() + ".1"), PageViewLog::kMaxBytes);
}

}  // namespace
}  // namespace vexa
