// vexa-cli's library export and import end to end: lists filled as a user fills them
// (a played video, a favourite by its detail address, a video to watch later), taken out,
// wiped, brought back, brought back again, and files that are not a library refused.
#include <filesystem>
#include <fstream>

#include "tests/tools/vexa-cli/cli_portal_process.h"

namespace vexa::cli::test {
namespace {

using vexa::test::ProcessResult;

// Lists returns history, favourites and watch later, in that order, as the JSON records the CLI
// prints, so two snapshots can be compared whole.
class CliLibraryTest : public CliPortalTest {
protected:
    std::vector<std::vector<nlohmann::json>> Lists() {
        return {Records({"history"}), Records({"fav", "list"}), Records({"later", "list"})};
    }
    // Writes a file into the test folder and returns its path; the refused imports use it.
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = dir_.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(CliLibraryTest, ExportWipeImportTwiceAndRefusedFiles) {
    // A two-second play gives the history entry a non-zero position, which export and import must
    // then carry over.
    ASSERT_EQ(Records({"play", "30001", "--seconds", "2"}).size(), 1u);
    ASSERT_EQ(
        Records({"fav", "add",
                 base_url_ + "/site/api/getVideoInfo.php?url=" + base_url_ + "/v/b/10001-1.html"})
            .size(),
        1u);
    ASSERT_EQ(Records({"later", "add", "30001"}).size(), 1u);
    const auto before = Lists();
    ASSERT_GT(before[0].at(0)["playPosition"].get<int>(), 0);

    const std::string file = dir_.path() + "/library.json";
    const ProcessResult exported = Cli({"library", "export", file});
    EXPECT_EQ(exported.exit_code, 0) << exported.err;
    EXPECT_EQ(exported.out,
              "exported 1 history entries, 1 favourites, 1 watch later to " + file + "\n");

    // Deleting the database file wipes the lists; an empty history is checked as the sign that it
    // happened.
    ASSERT_TRUE(std::filesystem::remove(dir_.path() + "/data/vexavideo/__ignore/vexavideo_1.db"));
    EXPECT_TRUE(Records({"history"}).empty());

    // The first import brings back all three entries. The second finds each one present and
    // unchanged, so it adds and updates nothing, and both times the lists must equal the snapshot.
    for (const char* expected : {": 3 new, 0 updated\n", ": 0 new, 0 updated\n"}) {
        const ProcessResult imported = Cli({"library", "import", file});
        EXPECT_EQ(imported.exit_code, 0) << imported.err;
        EXPECT_EQ(imported.out, "imported " + file + expected);
        EXPECT_EQ(Lists(), before);
    }

    std::ifstream in(file);
    const std::string whole((std::istreambuf_iterator<char>(in)), {});
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string message;
    } cases[] = {
        {{"library", "import", Write("cut.json", whole.substr(0, whole.size() - 40))},
         1,
         "is not valid JSON: it is damaged or cut short"},
        {{"library", "import", Write("other.json", R"({"format":"playlist","version":1})")},
         1,
         "not a library file"},
        {{"library", "import", dir_.path() + "/missing.json"}, 1, "missing.json"},
        {{"library"}, 2, "library needs export or import"},
        {{"library", "sync", file}, 2, "unknown library action 'sync'"},
        {{"library", "import"}, 2, "import takes 1 value"},
    };
    // Every refusal writes to standard error only. The exit status is 1 for a file that cannot be
    // read as a library and 2 for a bad command line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ProcessResult refused = Cli(c.args);
        EXPECT_EQ(refused.exit_code, c.exit_code);
        EXPECT_NE(refused.err.find("vexa-cli: "), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out, "");
    }
    // The refused imports must leave the restored lists exactly as they were.
    EXPECT_EQ(Lists(), before);
}

}  // namespace
}  // namespace vexa::cli::test
