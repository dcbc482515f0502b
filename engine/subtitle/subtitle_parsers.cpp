/*
 * Parses subtitle lines into timed entries for the time-line formats (SubRip with comma or dot,
 * SubViewer) and for the SSA family. Both parsers read their times into Clock, which scales the
 * fraction by its digit count and converts it to microseconds. The time-line parser takes a time
 * line followed by its text lines, while the SSA parser takes each Dialogue line on its own and
 * then sorts what it added.
 */
#include "engine/subtitle/subtitle_parsers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "engine/subtitle/subtitle_format.h"

namespace {

constexpr int64_t kHourMs = 3600000;
constexpr int64_t kMinuteMs = 60000;

struct Clock {
    int hours = 0, minutes = 0, seconds = 0, fraction = 0;
    int fraction_digits = 3;
    // kHourMs and kMinuteMs are 64-bit, so the sum is too. For example, 01:02:03 with a one-digit
    // fraction of 5 gives 3723500 ms, which is 3723500000 us.
    int64_t Microseconds() const {
        return (hours * kHourMs + minutes * kMinuteMs + seconds * int64_t{1000} +
                FractionMilliseconds(fraction, fraction_digits)) *
               1000;
    }
};

// Digits of a number the scan read between two %n positions (signs and blanks skipped).
int DigitsBetween(const char* line, int from, int to) {
    int digits = 0;
    for (int i = from; i < to; ++i) {
        digits += std::isdigit(static_cast<unsigned char>(line[i])) != 0 ? 1 : 0;
    }
    return digits;
}

// The time line of each format: the fractions are read with their positions, so that
// "01.5", "01.50" and "01.500" all mean half a second. A number too large for int comes out
// as some other number, which only misplaces its cue: the clock's sums are 64-bit.
// NOLINTBEGIN(cert-err34-c)
bool ScanTimeLine(const std::string& text, int id, Clock* start, Clock* end) {
    const char* line = text.c_str();
    int f1 = 0, f2 = 0, g1 = 0, g2 = 0;
    int filled = 0;
    // The default case serves SubViewer, whose two times are separated by a comma and use a dot
    // before the fraction.
    switch (id) {
        case SUBTITLE_FORMAT_SUBRIP:
            filled =
                std::sscanf(line, "%d:%d:%d,%n%d%n --> %d:%d:%d,%n%d%n", &start->hours,
                            &start->minutes, &start->seconds, &f1, &start->fraction, &f2,
                            &end->hours, &end->minutes, &end->seconds, &g1, &end->fraction, &g2);
            break;
        case SUBTITLE_FORMAT_SUBRIP_DOT:
            filled =
                std::sscanf(line, "%d:%d:%d.%n%d%n --> %d:%d:%d.%n%d%n", &start->hours,
                            &start->minutes, &start->seconds, &f1, &start->fraction, &f2,
                            &end->hours, &end->minutes, &end->seconds, &g1, &end->fraction, &g2);
            break;
        default:
            filled =
                std::sscanf(line, "%d:%d:%d.%n%d%n,%d:%d:%d.%n%d%n", &start->hours, &start->minutes,
                            &start->seconds, &f1, &start->fraction, &f2, &end->hours, &end->minutes,
                            &end->seconds, &g1, &end->fraction, &g2);
            break;
    }
    // The %n directives are not counted, so 8 means every number was read and the positions around
    // both fractions were set.
    if (filled != 8) {
        return false;
    }
    start->fraction_digits = DigitsBetween(line, f1, f2);
    end->fraction_digits = DigitsBetween(line, g1, g2);
    return true;
}
// NOLINTEND(cert-err34-c)

void ReplaceAll(std::string* text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement is never scanned again;
    // "a[br]b[br]" takes two steps.
    for (size_t at = text->find(from); at != std::string::npos;
         at = text->find(from, at + to.size())) {
        text->replace(at, from.size(), to);
    }
}

}  // namespace

// "5" (one digit) and "50" (two digits) both give 500. "1234" (four digits) gives 123 after one
// truncating division. A digit count below 1 returns the value unchanged.
int64_t FractionMilliseconds(int64_t value, int digits) {
    switch (digits) {
        case 1:
            return value * 100;
        case 2:
            return value * 10;
        case 3:
            return value;
        default: {
            int64_t scaled = value;
            for (int i = 3; i < digits && scaled != 0; ++i) {
                scaled /= 10;
            }
            return scaled;
        }
    }
}

void ParseTimeLineSubtitles(const std::vector<std::string>& lines, int id,
                            std::vector<SubtitleEntry>* out) {
    size_t i = 0;
    while (i < lines.size()) {
        Clock start;
        Clock end;
        if (!ScanTimeLine(lines[i++], id, &start, &end)) {
            continue;
        }
        const int64_t start_us = start.Microseconds();
        const int64_t end_us = end.Microseconds();
        // An entry whose end is not after its start is dropped. Its text lines then fail the time
        // scan one by one and are skipped as well.
        if (start_us >= end_us) {
            continue;
        }
        SubtitleEntry entry{start_us, end_us, {}};
        // The text is every following line up to the first empty line or the end, each ending in a
        // newline. A time line with no text after it gives an entry with empty text.
        for (; i < lines.size() && !lines[i].empty(); ++i) {
            entry.text += lines[i];
            entry.text += '\n';
        }
        if (id == SUBTITLE_FORMAT_SUBVIEWER) {
            ReplaceAll(&entry.text, "[br]", "\n");
        }
        out->push_back(std::move(entry));
    }
}

void ParseSsaSubtitles(const std::vector<std::string>& lines, int id,
                       std::vector<SubtitleEntry>* out) {
    const size_t first = out->size();
    for (const std::string& line : lines) {
        char field[16] = {};
        // Sized to the whole line plus its terminator, so %[^\r\n] has room for anything it can
        // read.
        std::string rest(line.size() + 1, '\0');
        Clock start;
        Clock end;
        start.fraction_digits = end.fraction_digits = 2;
        // An out-of-range time only misplaces its cue, as in ScanTimeLine.
        // NOLINTBEGIN(cert-err34-c)
        const int filled =
            std::sscanf(line.c_str(), "Dialogue: %15[^,],%d:%d:%d.%d,%d:%d:%d.%d,%[^\r\n]", field,
                        &start.hours, &start.minutes, &start.seconds, &start.fraction, &end.hours,
                        &end.minutes, &end.seconds, &end.fraction, rest.data());
        // NOLINTEND(cert-err34-c)
        if (filled != 10) {
            // Lines that are not Dialogue lines are skipped here, and so are lines whose text is
            // empty, because an empty %[ ] conversion fails.
            continue;
        }
        rest.resize(std::char_traits<char>::length(rest.c_str()));
        // The prefix stands in for the fields the clean-up drops before the text (eight
        // commas in all).
        std::string prefix;
        if (id == SUBTITLE_FORMAT_SSA1) {
            prefix = ",";
        } else {
            // Under ASS the first field is the layer number, while SSA 2-4 uses layer 0. ReadOrder
            // is the entry's index among this call's Dialogue lines, taken before sorting.
            const long layer = id == SUBTITLE_FORMAT_ASS ? std::strtol(field, nullptr, 10) : 0;
            prefix = std::to_string(out->size() - first) + "," + std::to_string(layer) + ",";
        }
        out->push_back({start.Microseconds(), end.Microseconds(), prefix + rest});
    }
    // The sort is stable, so entries that start together keep their file order and their ReadOrder
    // stays ascending.
    std::stable_sort(
        out->begin() + static_cast<std::ptrdiff_t>(first), out->end(),
        [](const SubtitleEntry& a, const SubtitleEntry& b) { return a.start_us < b.start_us; });
}
