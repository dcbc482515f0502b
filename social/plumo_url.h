// Addresses of the microblog service: query strings built from parameters and parameters
// read back from addresses the service redirects to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "social/plumo_params.h"

namespace vexa {

// UTF-8 percent-encoding that leaves only letters, digits and "-_.~" as they are, so every
// character with a meaning in an address (! * ' ( ) ; : @ & = + $ , / ? % # [ ]) is escaped.
std::string plumoPercentEncode(std::string_view text);
// None when a "%" is not followed by two hexadecimal digits. "+" stays "+".
std::optional<std::string> plumoPercentDecode(std::string_view text);

// `baseUrl`, then "&" when it already has a query or "?" otherwise, then the text parameters
// as name=value joined by "&" (values encoded, names as they are). Pictures and raw data
// never go into an address.
std::string serializeURL(const std::string& baseUrl, const PlumoParams& params,
                         const std::string& httpMethod);

// The value of the first occurrence of `paramName` "=" in `url`, when that occurrence starts
// the address or follows "#", "&" or "?"; it runs to the next "&". None otherwise.
std::optional<std::string> getParamValueFromUrl(std::string_view url, std::string paramName);

}  // namespace vexa
