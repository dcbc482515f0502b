// The text of an errno value for a message, safe beside other threads: strerror's buffer is
// shared by all of them, strerror_r writes into the caller's.
#pragma once

#include <string>

namespace vexa {

// "No such file or directory" for ENOENT; "Unknown error N" for a number the C library
// does not know.
std::string errorText(int errnum);

}  // namespace vexa
