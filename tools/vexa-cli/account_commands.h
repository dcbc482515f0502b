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

// `args[at - 1]` names the command.
int AccountCommand(const std::vector<std::string>& args, size_t at, const MicroblogConfig& config,
                   std::ostream& out);

}  // namespace vexa::cli
