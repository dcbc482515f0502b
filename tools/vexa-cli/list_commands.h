// history, later add|list|remove, fav add|list|remove and library export|import: the
// personal lists the Video table keeps in the app data folder.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/vexa-cli/command_words.h"

namespace vexa::cli {

// history: the viewing history, newest first, as JSON lines.
int HistoryCommand(const Words& words, std::ostream& out);
// `args[at - 1]` is "later" or "fav"; `args[at]` names the action.
int PersonalListCommand(const std::vector<std::string>& args, size_t at, std::ostream& out);
// `args[at]` is "export" or "import", `args[at + 1]` the library file. A file refused or a
// list that cannot be stored throws with the reason; nothing is then changed.
int LibraryCommand(const std::vector<std::string>& args, size_t at, std::ostream& out);

}  // namespace vexa::cli
