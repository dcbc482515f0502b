// Reader of the hot search keywords.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

class Parser {
public:
    // The "keyword" text of the answer split at every ";" (empty pieces kept); none when the
    // answer is not a JSON dictionary with a non-empty "keyword" text.
    static std::optional<std::vector<std::string>> parseSearchKeywords(std::string_view answer);
};

}  // namespace vexa
