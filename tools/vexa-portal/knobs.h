// Faults a test can put on the portal: per path prefix or for the whole server, an added
// latency, a status to fail with, a bandwidth limit and a connection cut after N body bytes.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::portal {

struct Knob {
    int latency_ms = 0;
    int status = 0;                   // 0: answer normally
    size_t bytes_per_second = 0;      // 0: as fast as the socket takes it
    std::optional<size_t> cut_after;  // close the connection after this many body bytes

    bool shapes_body() const { return bytes_per_second > 0 || cut_after.has_value(); }
};

struct KnobSetting {
    std::string path_prefix;  // "" applies to every path
    Knob knob;
};

// Reads "[PATH:]key=value[,key=value...]" with the keys latency (ms), status, rate (bytes per
// second) and cut (bytes). Returns the reason on failure.
std::optional<KnobSetting> ParseKnobSetting(std::string_view text, std::string* error);

// Reads the same keys from a map of query parameters ("path" names the prefix).
std::optional<KnobSetting> KnobSettingFromParams(
    const std::multimap<std::string, std::string>& params, std::string* error);

class KnobTable {
public:
    // Knobs come from requests too, so the table holds a bounded number of them.
    static constexpr size_t kMaxKnobs = 256;
    static constexpr size_t kMaxPrefixBytes = 512;

    // False when the prefix is too long or the table is full (replacing a knob always works).
    bool Set(const KnobSetting& setting);
    void Clear(std::optional<std::string> path_prefix);  // none: every knob
    // The knob with the longest prefix of the path, else the whole-server one, else none.
    std::optional<Knob> Match(std::string_view path) const;
    std::map<std::string, Knob> Snapshot() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Knob> by_prefix_;  // guarded by mutex_
};

}  // namespace vexa::portal
