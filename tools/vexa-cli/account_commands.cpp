#include "tools/vexa-cli/account_commands.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "data/config.h"
#include "platform/services/app_data_folder.h"
#include "tools/vexa-cli/microblog_session.h"
#include "tools/vexa-cli/command_words.h"

namespace vexa::cli {
namespace {

void ReadText(const nlohmann::json& file, const char* key, const std::filesystem::path& path,
              std::string& value) {
    const auto found = file.find(key);
    if (found == file.end()) {
        return;
    }
    if (!found->is_string()) {
        throw ConfigError(path.string() + ": " + key + " must be a text");
    }
    value = found->get<std::string>();
}

}  // namespace

MicroblogConfig LoadMicroblogConfig(const std::optional<std::filesystem::path>& path) {
    MicroblogConfig config;
    std::optional<std::filesystem::path> file_path = path;
    if (!file_path) {
        file_path = DataConfig::defaultPath();
        std::error_code error;
        if (!file_path || !std::filesystem::exists(*file_path, error)) {
            return config;
        }
    }
    std::ifstream in(*file_path);
    const nlohmann::json file = nlohmann::json::parse(in, nullptr, false);
    if (!in.is_open() || !file.is_object()) {
        throw ConfigError(file_path->string() + ": not a readable JSON object");
    }
    ReadText(file, "microblogServiceBase", *file_path, config.serviceBase);
    ReadText(file, "microblogAppKey", *file_path, config.appKey);
    ReadText(file, "microblogAppSecret", *file_path, config.appSecret);
    ReadText(file, "microblogRedirectUri", *file_path, config.redirectUri);
    ReadText(file, "microblogCaFile", *file_path, config.caFile);
    return config;
}

int AccountCommand(const std::vector<std::string>& args, size_t at, const MicroblogConfig& config,
                   std::ostream& out) {
    const std::string& command = args[at - 1];
    // Checked before the session starts, so a bad line never waits for the keyring.
    std::optional<Words> words;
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
    return session.reply(values[0], values[1], values[2], values[3]);
}

}  // namespace vexa::cli
