// Resolution of a playlist's segment references against the playlist's own URL.
#pragma once

#include <string>

// Stores in holder the absolute form of reference relative to base and returns holder's
// text; null (holder emptied) when reference is null. A null base leaves the reference as it is.
const char* ResolveUrl(std::string& holder, const char* base, const char* reference);
