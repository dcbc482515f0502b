// download add|list|pause|resume|cancel|run: the offline download queue of the app data
// folder, driven by the same download manager as the screens.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vexa::cli {

// `args[at - 1]` is "download"; `args[at]` names the action.
int DownloadCommand(const std::vector<std::string>& args, size_t at, std::ostream& out);

}  // namespace vexa::cli
