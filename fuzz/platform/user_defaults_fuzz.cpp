// The user-defaults file reader: any bytes give either values or a clear error, and values
// that were read are written back so that they read the same again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/services/user_defaults_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto values = vexa::parseUserDefaults(text, error);
    if (!values) {
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    std::string again;
    auto reread = vexa::parseUserDefaults(vexa::serializeUserDefaults(*values), again);
    if (!reread || *reread != *values) {
        std::abort();
    }
    return 0;
}
