/*
 * Converts between calendar texts and Date values, and formats play times, file sizes, MD5 digests
 * and percent-encoded query values. Date patterns are scanned by FieldAt against the kFields
 * table, which maps each letter group to a CalendarTime member through a member pointer, so
 * reading (ReadCalendarTime) and writing (stringFromDate) share one table. Reading fills and
 * range-checks a CalendarTime, and ToTm turns it into a std::tm. The caller then picks the zone:
 * timegm shifted by the fixed UTC+8 offset, or mktime in the device zone.
 */
#include "data/utility.h"

#include <openssl/evp.h>

#include <cstdio>
#include <ctime>

namespace vexa {

namespace {

// Subtracted from timegm's result, which treats the fields as UTC: a text saying 08:00 in UTC+8
// becomes 00:00 UTC.
constexpr long kBeijingOffsetSeconds = 8 * 3600;

struct CalendarTime {
    // The defaults fill any part the pattern leaves out, so a pattern without yyyy keeps the year
    // 1970 and still passes validation.
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be 1 to 12, because kDays[month - 1] has no bounds check;
    // ReadCalendarTime tests the month before calling.
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Reads up to `max_digits` digits (at least one) at `pos`.
bool ReadNumber(std::string_view text, size_t& pos, size_t max_digits, int& value) {
    size_t digits = 0;
    // The value is reset even when reading fails, and pos advances only over digits read. Reading
    // is greedy up to max_digits: with pattern "HHmm", "0930" reads 09 then 30, but "930" reads 93
    // then 0, and the hour check rejects it.
    value = 0;
    while (pos < text.size() && digits < max_digits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits > 0;
}

struct Field {
    std::string_view letters;
    int CalendarTime::*member;
    size_t max_digits;
};

// Matched in this order and case-sensitively, so "MM" (month) and "mm" (minute) stay distinct;
// letter runs not listed here, such as a lone "y", are copied or matched as literals.
const Field kFields[] = {
    {"yyyy", &CalendarTime::year, 4}, {"MM", &CalendarTime::month, 2},
    {"dd", &CalendarTime::day, 2},    {"HH", &CalendarTime::hour, 2},
    {"mm", &CalendarTime::minute, 2}, {"ss", &CalendarTime::second, 2},
};

const Field* FieldAt(std::string_view pattern, size_t pos) {
    for (const auto& field : kFields) {
        // substr clamps at the pattern's end, so a trailing "yy" compares as a shorter text and
        // does not match.
        if (pattern.substr(pos, field.letters.size()) == field.letters) {
            return &field;
        }
    }
    return nullptr;
}

std::optional<CalendarTime> ReadCalendarTime(std::string_view text, std::string_view pattern) {
    CalendarTime t;
    size_t at = 0;
    // Walks the pattern and the text together: a field consumes digits, and any other pattern
    // character must equal the next text character exactly.
    for (size_t p = 0; p < pattern.size();) {
        if (const Field* field = FieldAt(pattern, p)) {
            if (!ReadNumber(text, at, field->max_digits, t.*field->member)) {
                return std::nullopt;
            }
            p += field->letters.size();
        } else {
            if (at >= text.size() || text[at] != pattern[p]) {
                return std::nullopt;
            }
            ++at;
            ++p;
        }
    }
    // The whole text must be consumed, so trailing characters fail. The short-circuit of || tests
    // the month before DaysInMonth, which keeps its table index in range; day 29 of month 2 passes
    // only in leap years.
    if (at != text.size() || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > DaysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59) {
        return std::nullopt;
    }
    return t;
}

std::tm ToTm(const CalendarTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // -1 lets mktime decide daylight saving for the device zone; timegm does not use this field.
    tm.tm_isdst = -1;
    return tm;
}

}  // namespace

std::string Utility::getTimeString(int seconds) {
    if (seconds <= 0) {
        return {};
    }
    char text[32];
    // Minutes are not split into hours: 75 gives "01:15", 600 gives "10:00" and 6000 gives
    // "100:00". The "0" prefix pads single-digit minutes, which is only below 600.
    std::snprintf(text, sizeof text, seconds < 600 ? "0%d:%02d" : "%d:%02d", seconds / 60,
                  seconds % 60);
    return text;
}

std::string Utility::getFileSizeString(uint64_t bytes) {
    if (bytes == 0) {
        return "0KB";
    }
    // Any size from 1 to 1023 bytes is rounded up to "1KB" rather than shown as a fraction.
    if (bytes < 1024) {
        return "1KB";
    }
    const float size = static_cast<float>(bytes);
    const char* unit = "GB";
    float divisor = 1073741824.0f;
    // Each unit starts at its own divisor: 1536 bytes gives "1.5KB", 1048576 gives "1.0MB", and
    // anything from 1073741824 up stays in GB.
    if (bytes < 1048576) {
        unit = "KB";
        divisor = 1024.0f;
    } else if (bytes < 1073741824) {
        unit = "MB";
        divisor = 1048576.0f;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.1f%s", static_cast<double>(size / divisor), unit);
    return text;
}

std::string Utility::stringFromDate(Date date, std::string_view pattern) {
    const std::time_t seconds = date.time_since_epoch().count();
    std::tm tm{};
    // localtime_r converts in the device zone, so the same Date prints different texts on devices
    // in different zones.
    localtime_r(&seconds, &tm);
    const CalendarTime t{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                         tm.tm_hour,        tm.tm_min,     tm.tm_sec};
    std::string out;
    for (size_t p = 0; p < pattern.size();) {
        if (const Field* field = FieldAt(pattern, p)) {
            char number[16];
            // Zero-padded to the letter count: yyyy prints year 5 as "0005", and a value wider
            // than the field prints in full.
            std::snprintf(number, sizeof number, "%0*d", static_cast<int>(field->letters.size()),
                          t.*field->member);
            out += number;
            p += field->letters.size();
        } else {
            out += pattern[p++];
        }
    }
    return out;
}

std::optional<Date> Utility::dateFromString(std::string_view text, std::string_view pattern) {
    const auto t = ReadCalendarTime(text, pattern);
    if (!t) {
        return std::nullopt;
    }
    std::tm tm = ToTm(*t);
    return Date(std::chrono::seconds(timegm(&tm) - kBeijingOffsetSeconds));
}

std::optional<Date> Utility::dateFromDeviceString(std::string_view text, std::string_view pattern) {
    const auto t = ReadCalendarTime(text, pattern);
    if (!t) {
        return std::nullopt;
    }
    std::tm tm = ToTm(*t);
    // mktime reads the fields in the device zone, so the result differs from dateFromString by the
    // device's offset from UTC+8.
    return Date(std::chrono::seconds(std::mktime(&tm)));
}

std::string Utility::MD5EncodedString(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_md5 gives a 16-byte digest, so length becomes 16 and the output is 32 characters.
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // The high nibble comes first: a byte 0xAB becomes "AB".
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0x0F];
    }
    return out;
}

std::string Utility::URLEncodedString(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // The unsigned cast keeps bytes of 0x80 and above positive, so the shifts index kHex in
        // range. Each byte of a multi-byte UTF-8 character is encoded on its own.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                           byte == '_' || byte == '~';
        // A space is not in the plain set, so it becomes "%20" and never "+".
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

}  // namespace vexa
