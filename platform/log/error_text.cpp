#include "platform/log/error_text.h"

#include <cstring>

namespace vexa {
namespace {

// The C library declares one of two strerror_r: glibc's (with _GNU_SOURCE, as g++ has it)
// returns the text, which may be its own rather than the buffer; POSIX's returns 0 and fills
// the buffer.
[[maybe_unused]] std::string textOf(const char* text, const char* /*buffer*/) {
    return text;
}
[[maybe_unused]] std::string textOf(int result, const char* buffer) {
    return result == 0 ? std::string(buffer) : std::string("Unknown error");
}

}  // namespace

std::string errorText(int errnum) {
    char buffer[256] = {};
    return textOf(strerror_r(errnum, buffer, sizeof buffer), buffer);
}

}  // namespace vexa
