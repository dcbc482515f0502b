// The device's Wi-Fi hardware address: the first wireless interface's, else the first
// non-loopback interface's, written "%02X:%02X:%02X:%02X:%02X:%02X".
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/services/network_interfaces.h"

namespace vexa {

// None when no interface has a readable six-byte address. An all-zero address (tunnels,
// dummy devices) names no device and is passed over.
std::optional<std::string> wifiHardwareAddress(
    const std::filesystem::path& sysClassNet = kSysClassNet);

}  // namespace vexa
