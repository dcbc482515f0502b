// Checking and converting the character encodings the portal's answers come in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// The bytes with every ill-formed part replaced by U+FFFD, one for each maximal subpart as
// Unicode recommends, so that "\xE4\xB8" before "a" costs one character, not the text.
std::string replacingInvalidUtf8(std::string_view bytes);

// The bytes read as GB18030 and written as UTF-8; none when they are not valid GB18030.
std::optional<std::string> gb18030ToUtf8(std::string_view bytes);

}  // namespace vexa
