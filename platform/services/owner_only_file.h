// Files that hold the user's settings, credentials or history are the owner's alone. New ones
// are written that way; this also tightens one left by an earlier version or made by hand,
// which keeps its mode through every later read.
#pragma once

#include <filesystem>
#include <string>

namespace vexa {

// Takes every permission of group and others away from the file at `path` (a link is not
// followed). True when it is owner-only now or does not exist; otherwise `error` says why.
bool makeOwnerOnly(const std::filesystem::path& path, std::string& error);

}  // namespace vexa
