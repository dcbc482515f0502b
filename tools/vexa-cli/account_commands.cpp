/*
 * Checks the words of an account command, then runs it on a microblog session kept in the app data
 * folder. The command name sets how many positional values the line must have and whether --port
 * is allowed. Only after that check is the folder created and the session built; each command then
 * maps to one session call, whose status is returned.
 */
#include "tools/vexa-cli/account_commands.h"

#include <nlohmann/json.hpp>

#include "platform/services/app_data_folder.h"
#include "tools/vexa-cli/command_words.h"
#include "tools/vexa-cli/microblog_session.h"

namespace vexa::cli {

int AccountCommand(const std::vector<std::string>& args, size_t at, const MicroblogConfig& config,
                   std::ostream& out) {
    const std::string& command = args[at - 1];
    // Checked before the session starts, so a bad line never waits for the keyring.
    std::optional<Words> words;
    // Words has no empty state, so it is built in place once the command is known; logout and
    // whoami take the last branch and accept no values.
    if (command == "login") {
        words.emplace(args, at, std::vector<std::string>{"--port"}, 0);
    } else if (command == "share") {
        words.emplace(args, at, std::vector<std::string>{}, 1);
    } else if (command == "comment") {
        words.emplace(args, at, std::vector<std::string>{}, 3);
    } else if (command == "reply") {
        words.emplace(args, at, std::vector<std::string>{}, 4);
    } else {
        words.emplace(args, at, std::vector<std::string>{}, 0);
    }
    const std::vector<std::string>& values = words->positional;
    // Only login allows --port, so every other command gets the fallback 0; the 0 to 65535 range
    // keeps the cast to uint16_t below lossless.
    const int port = words->Number("--port", 0, 0, 65535);
    std::filesystem::create_directories(appDataFolder());
    MicroblogSession session(config, MicroblogSession::Options{appDataFolder()}, out);
    if (command == "login") {
        return session.logIn(static_cast<uint16_t>(port));
    }
    if (command == "logout") {
        return session.logOut();
    }
    if (command == "whoami") {
        return session.whoAmI();
    }
    if (command == "share") {
        return session.share(values[0]);
    }
    if (command == "comment") {
        return session.comment(values[0], values[1], values[2]);
    }
    // Run sends only the six account commands here, so falling through to this line means reply.
    return session.reply(values[0], values[1], values[2], values[3]);
}

}  // namespace vexa::cli
