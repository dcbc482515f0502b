// A made-up /sys/class/net and /proc/net for the tests of the network probes.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/services/scratch_filesystem.h"

namespace vexa::test {

// Builds fake sysfs and procfs trees inside a scratch folder. Tests pass sysClassNet() or
// procNet() to the probes in place of the real paths.
class FakeNetworkTree {
public:
    FakeNetworkTree() {
        std::filesystem::create_directories(sysClassNet());
        std::filesystem::create_directories(procNet());
        // Starts with a route file that holds only its title line, so the file always exists.
        setIpv4Routes({});
    }
    std::filesystem::path sysClassNet() const { return folder_.path() / "sys"; }
    std::filesystem::path procNet() const { return folder_.path() / "proc"; }

    // `kind`: "wireless", "phy80211", "wwan" (a uevent DEVTYPE), "loopback" or "" (wired).
    void addInterface(const std::string& name, const std::string& kind,
                      const std::string& operstate = "up", const std::string& address = "") const {
        std::filesystem::path dir = sysClassNet() / name;
        std::filesystem::create_directories(dir);
        write(dir / "operstate", operstate + "\n");
        // The type file separates loopback from every other kind. Wireless kinds are marked by a
        // subdirectory named after the kind, and wwan by a DEVTYPE line in uevent.
        write(dir / "type", kind == "loopback" ? "772\n" : "1\n");
        if (kind == "wireless" || kind == "phy80211") {
            std::filesystem::create_directories(dir / kind);
        }
        write(dir / "uevent", "INTERFACE=" + name + (kind == "wwan" ? "\nDEVTYPE=wwan\n" : "\n"));
        // An empty address writes no address file at all.
        if (!address.empty()) {
            write(dir / "address", address + "\n");
        }
    }

    // Rows of /proc/net/route after its title line.
    void setIpv4Routes(const std::string& rows) const {
        write(procNet() / "route",
              "Iface\tDestination\tGateway "
              "\tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n" +
                  rows);
    }
    void setIpv6Routes(const std::string& rows) const { write(procNet() / "ipv6_route", rows); }

    // A row with all-zero destination and mask, the given flags and metric 600.
    static std::string defaultIpv4Route(const std::string& name, const char* flags = "0003") {
        return name + "\t00000000\t0102A8C0\t" + flags + "\t0\t0\t600\t00000000\t0\t0\t0\n";
    }

    static void write(const std::filesystem::path& path, const std::string& text) {
        // The temporary stream is flushed and closed at the end of the statement; a failed write
        // is not reported.
        std::ofstream(path) << text;
    }

private:
    ScratchFolder folder_;
};

}  // namespace vexa::test
