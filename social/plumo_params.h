// The parameters of a microblog API call: texts, pictures (sent as PNG) and raw data.
#pragma once

#include <map>
#include <string>
#include <variant>

namespace vexa {

struct PlumoImage {
    std::string png;  // the picture encoded as PNG
};

struct PlumoData {
    std::string bytes;
};

using PlumoParamValue = std::variant<std::string, PlumoImage, PlumoData>;
using PlumoParams = std::map<std::string, PlumoParamValue>;

inline bool hasFileParams(const PlumoParams& params) {
    for (const auto& [name, value] : params) {
        if (!std::holds_alternative<std::string>(value)) {
            return true;
        }
    }
    return false;
}

}  // namespace vexa
