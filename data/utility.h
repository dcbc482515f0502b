// Small text and date operations shared by the records, the endpoints and the screens.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "data/date.h"

namespace vexa {

class Utility {
public:
    // "mm:ss" for a playing position; the empty text for 0 or less.
    static std::string getTimeString(int seconds);
    // "1KB", "12.3KB", "4.5MB", "1.2GB".
    static std::string getFileSizeString(uint64_t bytes);

    // Patterns use the letters yyyy, MM, dd, HH, mm and ss; every other character stands
    // for itself.
    // Formatted in the device's time zone.
    static std::string stringFromDate(Date date, std::string_view pattern);
    // Read in Beijing time (UTC+8), as the portal writes its times; none when the text does
    // not match the pattern or names an impossible date.
    static std::optional<Date> dateFromString(std::string_view text, std::string_view pattern);
    // Read in the device's time zone (the detail service writes its publication dates so).
    static std::optional<Date> dateFromDeviceString(std::string_view text,
                                                    std::string_view pattern);

    // The MD5 digest of the text's bytes as 32 upper-case hexadecimal digits.
    static std::string MD5EncodedString(std::string_view text);
    // Percent-encoded for use as a query value: everything but letters, digits and "-._~".
    static std::string URLEncodedString(std::string_view text);

    // First-launch cleaning, at every launch: on the first one (no time stored under the
    // Config name "(null)") the downloads folder is deleted on a background thread, which is
    // returned so a caller may wait for it (the app lets it run); then the launch time is
    // stored. Not joinable when there was nothing to delete.
    static std::thread clean();
    // Keeps a folder out of backups (a CACHEDIR.TAG mark); false when that did not work.
    static bool addSkipBackupAttributeToItemAtURL(const std::filesystem::path& folder);
};

}  // namespace vexa
