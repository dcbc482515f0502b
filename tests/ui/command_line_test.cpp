/*
 * Checks readCommandLine, which turns an argument list into either a CommandLine to run with or a
 * CommandLineAnswer holding an exit status and text to print. The read helper puts the program
 * name first, so each case lists only the words after it. One test covers what is accepted,
 * including Qt's own options with their values and a bare link as the video. The other covers
 * help, version and refusals, matching a piece of the printed text for each.
 */
#include "ui/app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

// The program name comes first, as argv[0] would, and the words are read as UTF-8.
std::variant<CommandLine, CommandLineAnswer> read(const std::vector<const char*>& words) {
    QStringList arguments{"vexavideo"};
    for (const char* word : words) {
        arguments << QString::fromUtf8(word);
    }
    return readCommandLine(arguments);
}

TEST(CommandLine, RunsWithWhatItIsGivenAndLeavesQtsOptionsToQt) {
    struct Case {
        std::vector<const char*> words;
        std::string play;
        std::optional<NetworkStatus> reachability;
        std::optional<std::string> config;
    };
    // Each case gives the words, the expected video to play (empty for none), and the reachability
    // and config path, or none when not given.
    const std::vector<Case> cases = {
        {{}, "", {}, {}},
        {{"--play", "42"}, "42", {}, {}},
        // Links from the desktop come bare, and Qt's options may come with values of their own.
        {{"-platform", "offscreen", "vexavideo://play/7"}, "vexavideo://play/7", {}, {}},
        {{"-style", "fusion", "-reverse", "--play", "9"}, "9", {}, {}},
        {{"--reachability", "none", "--config", "/tmp/c.json"},
         "",
         NetworkStatus::NotReachable,
         "/tmp/c.json"},
        {{"--reachability=cellular"}, "", NetworkStatus::ReachableViaWWAN, {}},
    };
    for (const Case& c : cases) {
        const auto result = read(c.words);
        // On failure the message shows the case's word count, as a way to tell the cases apart.
        ASSERT_TRUE(std::holds_alternative<CommandLine>(result)) << c.words.size();
        const CommandLine& line = std::get<CommandLine>(result);
        EXPECT_EQ(line.options.playOnLaunch, c.play);
        EXPECT_EQ(line.options.reachability, c.reachability);
        EXPECT_EQ(line.configPath, c.config);
    }
    // The flags are checked apart from the table; quitWhenListed must stay off when only
    // quitWhenPlaying is given.
    const auto flags = std::get<CommandLine>(read({"--quit-when-playing", "--data-dir", "/d"}));
    EXPECT_TRUE(flags.options.quitWhenPlaying);
    EXPECT_FALSE(flags.options.quitWhenListed);
    EXPECT_EQ(flags.dataDir, "/d");
}

TEST(CommandLine, AnswersHelpAndVersionAndRefusesWhatItCannotUseWithTheReason) {
    struct Case {
        std::vector<const char*> words;
        int status;
        std::string said;
    };
    // Status 0 marks help and version, 2 a refusal. Each case needs only a substring of the text,
    // so a refusal's wording beyond that is free.
    const std::vector<Case> cases = {
        {{"--help"}, 0, "Usage: vexavideo [options] [VIDEO]"},
        {{"--help"}, 0, "--reachability <KIND>"},
        {{"--help-all"}, 0, "  -platform <VALUE>\n"},
        {{"-h"}, 0, "--data-dir <DIR>"},
        {{"--version"}, 0, "vexavideo " VEXA_CLIENT_VERSION "\n"},
        {{"--bogus"}, 2, "vexavideo: Unknown option 'bogus'.\nTry 'vexavideo --help'.\n"},
        {{"--config"}, 2, "vexavideo: Missing value after '--config'."},
        {{"--reachability", "moon"}, 2, "not 'moon'"},
        {{"--play", "1", "2"}, 2, "one video at a time"},
        {{"1", "2"}, 2, "one video at a time"},
        {{"--play", "file:///etc/passwd"}, 2, "vexavideo: "},
    };
    for (const Case& c : cases) {
        const auto result = read(c.words);
        ASSERT_TRUE(std::holds_alternative<CommandLineAnswer>(result)) << c.words[0];
        const CommandLineAnswer& answer = std::get<CommandLineAnswer>(result);
        EXPECT_EQ(answer.status, c.status) << c.words[0];
        EXPECT_NE(answer.text.find(c.said), std::string::npos) << answer.text;
    }
    // Qt's options are taken, not offered.
    const auto help = std::get<CommandLineAnswer>(read({"--help"}));
    // The help text must not mention platform, even though --help-all lists -platform.
    EXPECT_EQ(help.text.find("platform"), std::string::npos) << help.text;
}

}  // namespace
}  // namespace vexa
