// The device's battery as the kernel reports it under /sys/class/power_supply: its level and
// whether it charges. Machines without a battery (desktops, servers) report none.
#pragma once

#include <filesystem>
#include <optional>

namespace vexa {

struct BatteryState {
    double level = 0;  // 0 … 1
    bool charging = false;
};

std::optional<BatteryState> readBattery(
    const std::filesystem::path& powerSupplies = "/sys/class/power_supply");

}  // namespace vexa
