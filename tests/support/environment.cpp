#include "tests/support/environment.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "platform/log/error_text.h"

namespace vexa::test {
namespace {

int Change(const char* name, const std::optional<std::string>& value) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): no other thread runs, as the header asks
    return value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
}

}  // namespace

void SetEnvironment(const char* name, const std::optional<std::string>& value) {
    if (Change(name, value) != 0) {
        throw std::runtime_error(std::string("cannot set ") + name + ": " + errorText(errno));
    }
}

ScopedEnvironment::ScopedEnvironment(const char* name, const std::optional<std::string>& value)
    : name_(name) {
    if (const char* old = std::getenv(name)) {
        old_ = old;
    }
    SetEnvironment(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
    // Putting back what was there fails only when memory runs out.
    static_cast<void>(Change(name_, old_));
}

}  // namespace vexa::test
