// resolve and play: a record resolved the way the player screens resolve it, and played
// through the engine by the vexa-play program installed beside vexa-cli.
#pragma once

#include <ostream>

#include "tools/vexa-cli/command_words.h"

namespace vexa::cli {

// resolve VIDEO: one JSON line with the record to play and the text of its playlist.
int ResolveCommand(const Words& words, std::ostream& out);
// play VIDEO [--seconds N]: plays from the resume position, then stores where it stopped in
// the history and prints it as a JSON line.
int PlayCommand(const Words& words, std::ostream& out);

}  // namespace vexa::cli
