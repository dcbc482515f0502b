// The body of a POST to the microblog API: multipart form data with a fixed boundary.
#pragma once

#include <string>

#include "social/plumo_params.h"

namespace vexa {

inline constexpr const char* kPlumoBoundary = "293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw";

// Text parameters first, then pictures (image/png) and raw data (content/unknown), each part
// closed by the boundary; the last one by the closing boundary, so the body is complete
// whatever it holds.
std::string plumoMultipartBody(const PlumoParams& params);

// "multipart/form-data; boundary=" and the boundary.
std::string plumoMultipartContentType();

}  // namespace vexa
