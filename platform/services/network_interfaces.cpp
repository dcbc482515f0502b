/*
 * Reads facts about network interfaces from files under a given sysfs net folder: names come from
 * its entries, and kind and state from each interface's own files. A read error counts as a
 * missing entry, so no probe fails or throws.
 */
#include "platform/services/network_interfaces.h"

#include <algorithm>
#include <fstream>

namespace vexa {
namespace {

constexpr const char* kLoopbackType = "772";  // ARPHRD_LOOPBACK

bool hasEntry(const std::filesystem::path& path) {
    // With an error code, denied access or a missing path gives false instead of an exception.
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

}  // namespace

std::optional<std::string> readSysfsLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    // An empty file also gives none, since getline fails on it.
    if (!in || !std::getline(in, line)) {
        return std::nullopt;
    }
    return line;
}

std::vector<std::string> networkInterfaceNames(const std::filesystem::path& sysClassNet) {
    std::vector<std::string> names;
    std::error_code ec;
    // An unreadable folder gives an empty list; an error midway keeps the names read so far.
    for (std::filesystem::directory_iterator it(sysClassNet, ec), end; !ec && it != end;
         it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool isWirelessInterface(const std::filesystem::path& sysClassNet, const std::string& name) {
    return hasEntry(sysClassNet / name / "wireless") || hasEntry(sysClassNet / name / "phy80211");
}

bool isLoopbackInterface(const std::filesystem::path& sysClassNet, const std::string& name) {
    // When the type file can't be read, the empty optional compares unequal to the string, so only
    // the name lo can still match.
    return name == "lo" || readSysfsLine(sysClassNet / name / "type") == kLoopbackType;
}

bool isCellularInterface(const std::filesystem::path& sysClassNet, const std::string& name) {
    // A name beginning with wwan is enough; otherwise uevent is scanned, and a missing file ends
    // the loop at once with false.
    if (name.rfind("wwan", 0) == 0) {
        return true;
    }
    std::ifstream uevent(sysClassNet / name / "uevent");
    std::string line;
    while (std::getline(uevent, line)) {
        if (line == "DEVTYPE=wwan") {
            return true;
        }
    }
    return false;
}

bool isInterfaceUp(const std::filesystem::path& sysClassNet, const std::string& name) {
    std::optional<std::string> state = readSysfsLine(sysClassNet / name / "operstate");
    // A missing operstate counts as down.
    return state == "up" || state == "unknown";
}

}  // namespace vexa
