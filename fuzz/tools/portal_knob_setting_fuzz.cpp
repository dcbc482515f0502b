// Knob settings as the portal reads them: "[PATH:]key=value,..." from its command line, and
// the same keys as request parameters ("path=/list&status=503").
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "tools/vexa-portal/knobs.h"

namespace {

// What every accepted setting must satisfy, whatever the text was.
void CheckSetting(const vexa::portal::KnobSetting& setting) {
    // Traps in three cases: a prefix that is not empty and does not start with '/'; a status that
    // is neither 0 nor in 100..599; a latency outside 0..600000 ms.
    const vexa::portal::Knob& knob = setting.knob;
    const bool prefix_ok = setting.path_prefix.empty() || setting.path_prefix.front() == '/';
    const bool status_ok = knob.status == 0 || (knob.status >= 100 && knob.status <= 599);
    if (!prefix_ok || !status_ok || knob.latency_ms < 0 || knob.latency_ms > 600000) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (auto setting = vexa::portal::ParseKnobSetting(text, &error)) {
        CheckSetting(*setting);
    }
    std::multimap<std::string, std::string> params;
    size_t start = 0;
    // Uses `<=` so an empty text, or a text ending in '&', still gives a final empty piece.
    // "a=1&b" gives ("a","1") and ("b",""), and "" gives ("",""). When no '&' is left, find
    // returns npos and min turns it into the text's end.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('&', start), text.size());
        const std::string pair = text.substr(start, end - start);
        const size_t equals = pair.find('=');
        // Only the first '=' splits, so "x=y=z" gives key "x" and value "y=z". A pair without '='
        // keeps the whole pair as its key, with an empty value.
        params.emplace(pair.substr(0, equals),
                       equals == std::string::npos ? "" : pair.substr(equals + 1));
        start = end + 1;
    }
    if (auto setting = vexa::portal::KnobSettingFromParams(params, &error)) {
        CheckSetting(*setting);
    }
    vexa::portal::KnobTable table;
    // Parses the text again, stores the setting in a fresh table and looks up a path under its
    // prefix.
    if (auto setting = vexa::portal::ParseKnobSetting(text, &error)) {
        table.Set(*setting);
        (void)table.Match(setting->path_prefix + "/x");
    }
    return 0;
}
