/*
 * Implements the defensive JSON readers. readDocument repairs the encoding, bounds the nesting and
 * parses a raw answer without exceptions. The accessors check the kind at every step, so a chain
 * of them may start or end with nullptr. The scalar readers turn whatever kind arrives into the
 * one asked for, saturating integers at int's range and giving zero or empty for anything
 * unusable.
 */
#include "data/json_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "data/html_text.h"
#include "data/text_encoding.h"

namespace vexa::json_fields {

namespace {

// NaN has no integer and gives 0. Values past either end saturate instead of being cast out of
// range, and the cast truncates toward zero.
int ClampToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

// Reads like strtol but saturates at int. Leading whitespace and one sign are skipped, digits are
// read up to the first non-digit, and no digits at all give 0. For example " -42kg" gives -42,
// while "abc" and "-" give 0.
int LeadingInt(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        // Checked after every digit, so value never goes past about ten times int's maximum and
        // the long long cannot overflow, however many digits follow. "-2147483648" also lands on
        // int's minimum.
        if (value > std::numeric_limits<int>::max()) {
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
        }
    }
    return static_cast<int>(negative ? -value : value);
}

// Brackets inside strings do not count; the parser rejects whatever else is wrong.
bool nestsWithin(std::string_view text, int limit) {
    // Counts bracket depth outside strings before the parser runs, so a document nested past the
    // limit is refused before any tree is built.
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                // A backslash escapes exactly one character, so an escaped quote does not end the
                // string.
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return false;
            }
        } else if (c == ']' || c == '}') {
            // A stray closer only lowers the depth, which loosens the check; the parser then
            // refuses the unbalanced text.
            --depth;
        }
    }
    return true;
}

}  // namespace

std::optional<nlohmann::json> readDocument(std::string_view answer) {
    // The JSON reader refuses a document with one ill-formed sequence in it (a text cut
    // inside a character, a byte of another encoding); repaired, it costs that character.
    std::string repaired;
    // The repaired copy is made only for ill-formed input; otherwise the original view goes to the
    // parser.
    if (!isValidUtf8(answer)) {
        repaired = replacingInvalidUtf8(answer);
        answer = repaired;
    }
    if (!nestsWithin(answer, kMaxNesting)) {
        return std::nullopt;
    }
    // With exceptions turned off, a syntax error yields a discarded value instead of throwing.
    auto document = nlohmann::json::parse(answer, nullptr, false);
    if (document.is_discarded()) {
        return std::nullopt;
    }
    return document;
}

const nlohmann::json* valueAt(const nlohmann::json* parent, const char* key) {
    if (parent == nullptr || !parent->is_object()) {
        return nullptr;
    }
    // find never inserts a key, unlike operator[] on a non-const json.
    const auto it = parent->find(key);
    return it == parent->end() ? nullptr : &*it;
}

const nlohmann::json* dictionaryAt(const nlohmann::json* parent, const char* key) {
    const auto* value = valueAt(parent, key);
    return value != nullptr && value->is_object() ? value : nullptr;
}

const nlohmann::json* listAt(const nlohmann::json* parent, const char* key) {
    const auto* value = valueAt(parent, key);
    return value != nullptr && value->is_array() ? value : nullptr;
}

std::string text(const nlohmann::json& item, const char* key) {
    const auto* value = valueAt(&item, key);
    if (value == nullptr) {
        return {};
    }
    if (value->is_string()) {
        return value->get<std::string>();
    }
    // A number comes back in JSON's own spelling, so 42 gives "42" and 3.5 gives "3.5". Booleans,
    // null, lists and dictionaries give the empty string.
    if (value->is_number()) {
        return value->dump();
    }
    return {};
}

bool hasText(const nlohmann::json& item, const char* key) {
    const auto* value = valueAt(&item, key);
    return value != nullptr && value->is_string() && !value->get_ref<const std::string&>().empty();
}

int intValue(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto u = value.get<unsigned long long>();
            // An unsigned value above int's maximum saturates there; it has no negative side to
            // check.
            return u > static_cast<unsigned long long>(std::numeric_limits<int>::max())
                       ? std::numeric_limits<int>::max()
                       : static_cast<int>(u);
        }
        return ClampToInt(static_cast<double>(value.get<long long>()));
    }
    if (value.is_number_float()) {
        // Truncated toward zero before clamping: 2.9 gives 2 and -2.9 gives -2.
        return ClampToInt(std::trunc(value.get<double>()));
    }
    if (value.is_string()) {
        // Only the text's leading digits count, so "12 min" gives 12.
        return LeadingInt(value.get_ref<const std::string&>());
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    return 0;
}

int intValue(const nlohmann::json& item, const char* key) {
    const auto* value = valueAt(&item, key);
    return value == nullptr ? 0 : intValue(*value);
}

int countValue(const nlohmann::json& item, const char* key) {
    // A negative count becomes 0: -3 gives 0 and 5 stays 5.
    return std::max(intValue(item, key), 0);
}

double doubleValue(const nlohmann::json& item, const char* key) {
    const auto* value = valueAt(&item, key);
    if (value == nullptr) {
        return 0;
    }
    if (value->is_number()) {
        return value->get<double>();
    }
    if (value->is_string()) {
        const std::string& s = value->get_ref<const std::string&>();
        char* end = nullptr;
        // strtod reads the longest leading number and ignores the rest, so "7.5 points" gives 7.5
        // and "abc" gives 0. Text that reads as infinity or NaN, or that overflows such as
        // "1e999", also gives 0.
        const double parsed = std::strtod(s.c_str(), &end);
        return std::isfinite(parsed) ? parsed : 0;
    }
    return 0;
}

std::string htmlFreeText(const nlohmann::json& item, const char* key) {
    const auto* value = valueAt(&item, key);
    if (value == nullptr || !value->is_string()) {
        return {};
    }
    return stripHtml(value->get_ref<const std::string&>());
}

int ratingTimesTen(const nlohmann::json& item, const char* key) {
    // Truncation runs toward zero on both sides: -3.25 scales to -32.5, the allowance makes it
    // -32.500001, and the cast gives -32.
    const double scaled = doubleValue(item, key) * 10.0;
    // The 2e9 bound keeps the cast inside int's range. A larger magnitude, or an infinity from the
    // multiplication, gives 0.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 2e9) {
        return 0;
    }
    // The small allowance keeps 9.9 from becoming 98 through binary floating point.
    return static_cast<int>(scaled + (scaled >= 0 ? 1e-6 : -1e-6));
}

}  // namespace vexa::json_fields
