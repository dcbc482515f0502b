// What the kernel says about network interfaces under /sys/class/net. The folder is a
// parameter so tests can lay out a tree of their own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vexa {

inline const std::filesystem::path kSysClassNet = "/sys/class/net";

// Interface names, sorted, so "the first" one is the same on every call.
std::vector<std::string> networkInterfaceNames(const std::filesystem::path& sysClassNet);

bool isWirelessInterface(const std::filesystem::path& sysClassNet, const std::string& name);
bool isLoopbackInterface(const std::filesystem::path& sysClassNet, const std::string& name);
// A mobile broadband modem (the cellular network).
bool isCellularInterface(const std::filesystem::path& sysClassNet, const std::string& name);
// Administratively up and not known to be without carrier ("up", or "unknown" for tunnels).
bool isInterfaceUp(const std::filesystem::path& sysClassNet, const std::string& name);

// The first line of a small sysfs file, without its line end; none when unreadable.
std::optional<std::string> readSysfsLine(const std::filesystem::path& file);

}  // namespace vexa
