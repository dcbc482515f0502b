// A point in time as the records carry it: whole seconds since 1970, UTC.
#pragma once

#include <chrono>

namespace vexa {

using Date = std::chrono::sys_seconds;

}  // namespace vexa
