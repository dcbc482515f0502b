/*
 * Reads each interface's sysfs address file and rewrites it as upper-case hex. Wireless interfaces
 * are tried first, then any non-loopback one, each in the order networkInterfaceNames returns.
 */
#include "platform/services/hardware_address.h"

#include <array>
#include <cstdio>

namespace vexa {
namespace {

std::optional<std::string> readHardwareAddress(const std::filesystem::path& sysClassNet,
                                               const std::string& name) {
    std::optional<std::string> text = readSysfsLine(sysClassNet / name / "address");
    if (!text) {
        return std::nullopt;
    }
    // The trailing %c makes sscanf return 7 when anything follows the sixth byte, so only exactly
    // six hex groups pass.
    std::array<unsigned, 6> bytes{};
    char tail = 0;
    // NOLINTNEXTLINE(cert-err34-c): two hex digits at most, so no number can be out of range
    if (std::sscanf(text->c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &bytes[0], &bytes[1], &bytes[2],
                    &bytes[3], &bytes[4], &bytes[5], &tail) != 6) {
        return std::nullopt;
    }
    if (bytes == std::array<unsigned, 6>{}) {
        return std::nullopt;
    }
    // 17 characters plus the terminator; "aa:bb:cc:dd:ee:ff" becomes "AA:BB:CC:DD:EE:FF".
    char formatted[18];
    std::snprintf(formatted, sizeof formatted, "%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1],
                  bytes[2], bytes[3], bytes[4], bytes[5]);
    return std::string(formatted);
}

}  // namespace

std::optional<std::string> wifiHardwareAddress(const std::filesystem::path& sysClassNet) {
    std::vector<std::string> names = networkInterfaceNames(sysClassNet);
    for (const std::string& name : names) {
        if (isWirelessInterface(sysClassNet, name)) {
            if (auto address = readHardwareAddress(sysClassNet, name)) {
                return address;
            }
        }
    }
    // Reached only when no wireless interface gave a usable address; wireless ones are read again
    // here and fail as before.
    for (const std::string& name : names) {
        if (!isLoopbackInterface(sysClassNet, name)) {
            if (auto address = readHardwareAddress(sysClassNet, name)) {
                return address;
            }
        }
    }
    return std::nullopt;
}

}  // namespace vexa
