/*
 * Tests KeyMap in several ways. It parses a user's JSON key file into per-action key lists, each
 * with the line it came from. It reports wrong files with a message that starts with the line. It
 * falls back to the defaults when loading a file fails. The tests also cover steppedRate, which
 * moves a playback speed along the offered speeds.
 */
#include "app/key_map.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/store/store_test_folder.h"

namespace vexa {
namespace {

TEST(KeyMap, TheUsersFileReplacesTheKeysItNamesAndWrongFilesNameTheirLine) {
    std::string error;
    const std::optional<KeyMap> own = KeyMap::fromJson(
        "{\n  \"seek_forward\": [\"D\", \"Ctrl+Right\"],\n  \"show_keys\": []\n}", &error);
    ASSERT_TRUE(own) << error;
    EXPECT_EQ(own->keysOf(PlayerAction::kSeekForward),
              (std::vector<std::string>{"D", "Ctrl+Right"}));
    // The action's entry opens on the file's second line, right after the brace.
    EXPECT_EQ(own->lineOf(PlayerAction::kSeekForward), 2u);
    EXPECT_TRUE(own->keysOf(PlayerAction::kShowKeys).empty());
    EXPECT_EQ(own->keysOf(PlayerAction::kPlayPause), KeyMap().keysOf(PlayerAction::kPlayPause))
        << "an action left out keeps its keys";

    const struct {
        const char* text;
        const char* error;
    } wrong[] = {
        {"{\n\"close\": [\"Esc\"],\n\"jump\": [\"J\"]\n}", "line 3: unknown action \"jump\""},
        {"{\n\"close\": \"Esc\"\n}", "line 2: the keys of \"close\" are not a list"},
        {"{\n\"close\": [\"Esc\", 5]\n}", "line 2: a key of \"close\" is not a key name"},
        {"{\n\"close\": [\"Esc\"],\n\n\"next\" [\"N\"]\n}", "line 4: not valid JSON"},
        {"[\"Esc\"]", "line 1: the key map is an object"},
    };
    for (const auto& c : wrong) {
        error.clear();
        EXPECT_FALSE(KeyMap::fromJson(c.text, &error)) << c.text;
        // rfind at position 0 is a prefix check: the message must start with the line and reason
        // and may go on after them.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(KeyMap, AFileThatCannotBeReadGivesTheDefaultsAndSaysWhy) {
    test::StoreTestFolder folder;
    const std::filesystem::path path = folder.path() / "keys.json";
    std::string error;
    KeyMap::load(path, &error);
    EXPECT_EQ(error, "") << "no file: our defaults, quietly";
    std::ofstream(path) << "{\"close\": [\"Q\"],}";
    const KeyMap map = KeyMap::load(path, &error);
    EXPECT_NE(error.find(path.string() + ": line 1"), std::string::npos) << error;
    EXPECT_EQ(map.keysOf(PlayerAction::kClose), KeyMap().keysOf(PlayerAction::kClose));
}

TEST(KeyMap, SpeedStepsStayWithinTheOfferedSpeeds) {
    // One step moves to the neighbouring offered speed: from 1 up gives 1.25 and down 0.75. At 2
    // and at 0.5 a step past the end stays put, and a step of 0 snaps 1.1 to the nearest offered
    // speed, 1.
    EXPECT_DOUBLE_EQ(steppedRate(1, 1), 1.25);
    EXPECT_DOUBLE_EQ(steppedRate(1, -1), 0.75);
    EXPECT_DOUBLE_EQ(steppedRate(2, 1), 2);
    EXPECT_DOUBLE_EQ(steppedRate(0.5, -1), 0.5);
    EXPECT_DOUBLE_EQ(steppedRate(1.1, 0), 1) << "the nearest offered";
}

}  // namespace
}  // namespace vexa
