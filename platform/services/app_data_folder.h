// Where the client keeps its files: the phone's documents folder stands here for
// $XDG_DATA_HOME/vexavideo (or ~/.local/share/vexavideo). Tools and tests point it elsewhere.
#pragma once

#include <filesystem>

namespace vexa {

// The override when one is set, else the XDG location. Does not create the folder.
std::filesystem::path appDataFolder();

// Replaces the folder for the whole process; an empty path goes back to the XDG location.
void setAppDataFolder(const std::filesystem::path& folder);

}  // namespace vexa
