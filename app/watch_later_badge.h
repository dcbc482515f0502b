// The badge of the my-space tab: how many videos wait in the watch-later list.
#pragma once

#include <string>

namespace vexa {

// The decimal count of watch-later rows; "" (no badge) when there are none or the table
// cannot be read.
std::string watchLaterBadge();

}  // namespace vexa
