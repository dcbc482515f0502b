// The library file reader: any bytes give either the lists or a clear reason, and lists that
// were read are written back so that they read the same again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/library_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto lists = vexa::parseLibrary(text, error);
    if (!lists) {
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    std::string again;
    const auto reread = vexa::parseLibrary(vexa::libraryJson(*lists, 1700000000), again);
    if (!reread || reread->history != lists->history || reread->favourites != lists->favourites ||
        reread->watchLater != lists->watchLater) {
        std::abort();
    }
    return 0;
}
