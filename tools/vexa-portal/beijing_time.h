// The portal states its times in Beijing time (UTC+8), whatever the machine's zone.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace vexa::portal {

inline constexpr int64_t kBeijingOffsetSeconds = 8 * 3600;

inline std::string BeijingDateTime(int64_t seconds_since_1970, const char* format) {
    std::time_t shifted = static_cast<std::time_t>(seconds_since_1970 + kBeijingOffsetSeconds);
    std::tm parts{};
    gmtime_r(&shifted, &parts);
    char text[64];
    if (std::strftime(text, sizeof text, format, &parts) == 0) {
        return {};
    }
    return text;
}

}  // namespace vexa::portal
