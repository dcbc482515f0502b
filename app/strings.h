// The application's string table: texts looked up by key, for the alerts that name theirs
// by key rather than by text.
#pragma once

#include <string>
#include <string_view>

namespace vexa {

// The text of `key`; the empty text for a key the table does not hold.
std::string localizedString(std::string_view key);

}  // namespace vexa
