/*
 * Scans power-supply entries in directory order and returns the first whose type is Battery and
 * whose capacity reads as a whole number.
 */
#include "platform/services/battery.h"

#include <algorithm>
#include <fstream>
#include <string>

namespace vexa {
namespace {

std::string firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

std::optional<BatteryState> readBattery(const std::filesystem::path& powerSupplies) {
    std::error_code error;
    // The error-code form turns a missing or unreadable folder into no entries, and so into none,
    // rather than an exception.
    for (const auto& supply : std::filesystem::directory_iterator(powerSupplies, error)) {
        if (firstLine(supply.path() / "type") != "Battery") {
            continue;
        }
        const std::string capacity = firstLine(supply.path() / "capacity");
        // Three digits at most, so stoi cannot overflow; "87" gives a level of 0.87, and "150" is
        // clamped to 1.
        if (capacity.empty() || capacity.size() > 3 ||
            capacity.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        BatteryState state;
        state.level = std::clamp(std::stoi(capacity), 0, 100) / 100.0;
        // Any other status, such as Full or Discharging, counts as not charging.
        state.charging = firstLine(supply.path() / "status") == "Charging";
        return state;
    }
    return std::nullopt;
}

}  // namespace vexa
