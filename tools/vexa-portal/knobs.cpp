/*
 * Parses fault-knob settings from command-line text or from request parameters, and keeps them in
 * a mutex-guarded table keyed by path prefix. Both parsers check each value through ApplyKey, and
 * both store an empty or "/" prefix as "", the whole-server entry. The table caps the number of
 * entries and the prefix length. Match picks the longest stored prefix of a request path.
 */
#include "tools/vexa-portal/knobs.h"

#include <charconv>

namespace vexa::portal {
namespace {

// Ten minutes.
constexpr size_t kMaxLatencyMs = 600000;

std::optional<size_t> ParseCount(std::string_view text) {
    size_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars rejects a sign, trailing text and values too large for size_t. Empty text is
    // rejected too.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

bool ApplyKey(std::string_view key, std::string_view value, Knob* knob, std::string* error) {
    std::optional<size_t> number = ParseCount(value);
    if (!number) {
        *error = "knob '" + std::string(key) + "' needs a whole number, got '" +
                 std::string(value) + "'";
        return false;
    }
    if (key == "latency") {
        if (*number > kMaxLatencyMs) {
            *error = "latency above " + std::to_string(kMaxLatencyMs) + " ms";
            return false;
        }
        // Fits in int, since it is at most 600000.
        knob->latency_ms = static_cast<int>(*number);
    } else if (key == "status") {
        if (*number < 100 || *number > 599) {
            *error = "status must be 100 to 599";
            return false;
        }
        knob->status = static_cast<int>(*number);
    } else if (key == "rate") {
        if (*number == 0) {
            *error = "rate must be above 0 bytes per second";
            return false;
        }
        knob->bytes_per_second = *number;
    } else if (key == "cut") {
        // cut has no upper bound. A value of 0 closes the connection before any body byte.
        knob->cut_after = *number;
    } else {
        *error = "unknown knob '" + std::string(key) + "' (latency, status, rate, cut)";
        return false;
    }
    return true;
}

}  // namespace

std::optional<KnobSetting> ParseKnobSetting(std::string_view text, std::string* error) {
    KnobSetting setting;
    // A path part is read only when the text starts with '/'. For example,
    // "/hls:latency=200,status=503" gives prefix "/hls", a latency of 200 and status 503. Because
    // the split is at the first colon, a prefix cannot contain ':'.
    if (!text.empty() && text.front() == '/') {
        size_t colon = text.find(':');
        if (colon == std::string_view::npos) {
            *error = "a knob with a path needs ':' before its settings";
            return std::nullopt;
        }
        const std::string_view prefix = text.substr(0, colon);
        setting.path_prefix = prefix == "/" ? "" : std::string(prefix);
        text.remove_prefix(colon + 1);
    }
    if (text.empty()) {
        *error = "a knob needs at least one key=value";
        return std::nullopt;
    }
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view pair = text.substr(0, comma);
        // A trailing comma is rejected here. An empty pair between commas, as in "a=1,,b=2", fails
        // below for lacking '='.
        if (comma != std::string_view::npos && comma + 1 == text.size()) {
            *error = "a knob setting ends with ','";
            return std::nullopt;
        }
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            *error = "knob setting '" + std::string(pair) + "' is not key=value";
            return std::nullopt;
        }
        // A key given twice is applied twice, so the last value wins.
        if (!ApplyKey(pair.substr(0, equals), pair.substr(equals + 1), &setting.knob, error)) {
            return std::nullopt;
        }
    }
    return setting;
}

std::optional<KnobSetting> KnobSettingFromParams(
    const std::multimap<std::string, std::string>& params, std::string* error) {
    KnobSetting setting;
    bool any = false;
    for (const auto& [key, value] : params) {
        // The multimap iterates keys in sorted order. "path" can appear anywhere; an empty value
        // or "/" selects the whole server.
        if (key == "path") {
            if (!value.empty() && value.front() != '/') {
                *error = "path must begin with '/'";
                return std::nullopt;
            }
            setting.path_prefix = value == "/" ? "" : value;
            continue;
        }
        if (!ApplyKey(key, value, &setting.knob, error)) {
            return std::nullopt;
        }
        // Only knob keys count, so a request with just "path" is rejected.
        any = true;
    }
    if (!any) {
        *error = "a knob needs at least one of latency, status, rate, cut";
        return std::nullopt;
    }
    return setting;
}

bool KnobTable::Set(const KnobSetting& setting) {
    // The length check needs no lock because it only reads the argument.
    if (setting.path_prefix.size() > kMaxPrefixBytes) {
        return false;
    }
    std::lock_guard lock(mutex_);
    // A full table still accepts a new value for a prefix it already holds.
    if (by_prefix_.size() >= kMaxKnobs &&
        by_prefix_.find(setting.path_prefix) == by_prefix_.end()) {
        return false;
    }
    by_prefix_[setting.path_prefix] = setting.knob;
    return true;
}

void KnobTable::Clear(std::optional<std::string> path_prefix) {
    std::lock_guard lock(mutex_);
    if (path_prefix) {
        // "/" maps to the whole-server key "", as it does in the parsers.
        by_prefix_.erase(*path_prefix == "/" ? "" : *path_prefix);
    } else {
        by_prefix_.clear();
    }
}

std::optional<Knob> KnobTable::Match(std::string_view path) const {
    std::lock_guard lock(mutex_);
    std::optional<Knob> best;
    size_t best_length = 0;
    for (const auto& [prefix, knob] : by_prefix_) {
        // "" is a prefix of every path and so acts as the fallback. For "/hls/live.m3u8" with
        // prefixes "", "/hls" and "/hls/live", the longest one, "/hls/live", wins.
        if (path.starts_with(prefix) && (!best || prefix.size() >= best_length)) {
            best = knob;
            best_length = prefix.size();
        }
    }
    return best;
}

std::map<std::string, Knob> KnobTable::Snapshot() const {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so callers can read it without holding the mutex.
    return by_prefix_;
}

}  // namespace vexa::portal
