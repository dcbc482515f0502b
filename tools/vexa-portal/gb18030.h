// The hand-picked list is served in GB18030, as the video site wrote its XML.
#pragma once

#include <optional>
#include <string>

namespace vexa::portal {

// The text in another encoding (iconv names); none when it is not valid in `from` or cannot
// be written in `to`.
std::optional<std::string> ConvertEncoding(const std::string& text, const char* from,
                                           const char* to);

inline std::optional<std::string> Utf8ToGb18030(const std::string& utf8) {
    return ConvertEncoding(utf8, "UTF-8", "GB18030");
}

}  // namespace vexa::portal
