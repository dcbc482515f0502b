// The configuration file: defaults, overrides, where it is looked for, and clear errors.
#include "data/config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/environment.h"

namespace vexa {
namespace {

// Gives each test its own scratch folder, named by process id and test name, so concurrent runs
// and sibling tests do not share files.
class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("vexa-config-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    // remove_all also clears nested folders that Write created.
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Creates missing parent folders so nested names such as vexavideo/config.json can be written.
    // Binary mode keeps the text byte for byte, and the full path is returned for loading.
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        auto path = folder_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path folder_;
};

// Keys the file names replace their defaults and a key the loader does not know is skipped. Keys
// the file leaves out keep the values of a default-built DataConfig.
TEST_F(ConfigFile, OverridesWhatItNamesAndIgnoresUnknownKeys) {
    const auto config = DataConfig::load(Write("c.json", R"({
        "listService": "http://list.example", "playListAppKey": "k1",
        "uploadListPort": 8080, "tabletDevice": true, "somethingNew": [1, 2]})"));
    EXPECT_EQ(config.listService, "http://list.example");
    EXPECT_EQ(config.playListAppKey, "k1");
    EXPECT_EQ(config.uploadListPort, 8080);
    EXPECT_TRUE(config.tabletDevice);
    const DataConfig defaults;
    EXPECT_EQ(config.videoSite, defaults.videoSite);
    EXPECT_EQ(config.commentSourceKey, "5720461938");
    EXPECT_EQ(config.liveListAppKey, "8520914736");
    EXPECT_EQ(config.liveSportsAppKey, "6185047361");
    EXPECT_EQ(defaults.playListAppKey, "9052716483");
    EXPECT_EQ(defaults.uploadListPort, 8000);
}

TEST_F(ConfigFile, BadFilesAreClearErrors) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    // Each case pairs bad content with a phrase its error must contain: broken syntax, a
    // non-object top level, a wrong value type, and a port of 70000, above the 65535 a port can
    // hold.
    const Case cases[] = {
        {"{ not json", "not valid JSON"},
        {"[1, 2]", "JSON object"},
        {R"({"videoSite": 5})", "\"videoSite\" must be a text"},
        {R"({"uploadListPort": 70000})", "uploadListPort"},
        {R"({"uploadListPort": "8000"})", "uploadListPort"},
        {R"({"tabletDevice": "yes"})", "tabletDevice"},
    };
    for (const auto& c : cases) {
        // Every case rewrites the same file, so the path stays the same while the content changes.
        const auto path = Write("bad.json", c.text);
        try {
            DataConfig::load(path);
            // Reached only if load returned normally, which no bad file may do.
            ADD_FAILURE() << c.text;
        } catch (const ConfigError& error) {
            const std::string message = error.what();
            // The message must name the file so a user knows which config to fix.
            EXPECT_NE(message.find(path.string()), std::string::npos) << message;
            EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
        }
    }
    // An explicitly named file that does not exist is an error, and so is a path that is a folder.
    EXPECT_THROW(DataConfig::loadFrom(folder_ / "missing.json"), ConfigError);
    EXPECT_THROW(DataConfig::load(folder_), ConfigError);
}

TEST_F(ConfigFile, LooksInTheXdgFolderUnlessAPathIsGiven) {
    test::SetEnvironment("XDG_CONFIG_HOME", folder_.string());
    EXPECT_EQ(DataConfig::defaultPath(), folder_ / "vexavideo" / "config.json");
    // With no path given and no file in the XDG folder, loadFrom returns defaults instead of
    // failing.
    EXPECT_EQ(DataConfig::loadFrom(std::nullopt).searchService, DataConfig{}.searchService);

    Write("vexavideo/config.json", R"({"searchService": "http://xdg"})");
    const auto explicitPath = Write("other.json", R"({"searchService": "http://explicit"})");
    // Once the XDG file exists it is read, but an explicit path still wins over it.
    EXPECT_EQ(DataConfig::loadFrom(std::nullopt).searchService, "http://xdg");
    EXPECT_EQ(DataConfig::loadFrom(explicitPath).searchService, "http://explicit");

    // With XDG_CONFIG_HOME unset, the default path falls back to .config under HOME.
    test::SetEnvironment("XDG_CONFIG_HOME", std::nullopt);
    test::SetEnvironment("HOME", folder_.string());
    EXPECT_EQ(DataConfig::defaultPath(), folder_ / ".config" / "vexavideo" / "config.json");
}

}  // namespace
}  // namespace vexa
