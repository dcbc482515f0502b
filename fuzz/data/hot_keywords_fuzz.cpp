// The hot search keywords reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/parser.h"

// Any bytes are parsed and the result is dropped; only crashes or sanitizer reports count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)vexa::Parser::parseSearchKeywords(
        std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
