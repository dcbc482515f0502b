// login, logout, whoami, share, comment and reply: the microblog account kept in the app data
// folder, and the portal's comments signed with it.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "social/microblog_config.h"

namespace vexa::cli {

// The microblog keys of the client configuration file ("microblogServiceBase",
// "microblogAppKey", "microblogAppSecret", "microblogRedirectUri", "microblogCaFile"); absent
// keys keep the shipped values. `path` as the portal's settings find theirs: the --config file,
// else the default file when it exists. Throws ConfigError for a file it cannot read.
MicroblogConfig LoadMicroblogConfig(const std::optional<std::filesystem::path>& path);

// `args[at - 1]` names the command.
int AccountCommand(const std::vector<std::string>& args, size_t at, const MicroblogConfig& config,
                   std::ostream& out);

}  // namespace vexa::cli
