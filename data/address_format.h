// Fills the portal's address templates: "%d" an integer, "%qi" a 64-bit integer, "%@" a text
// inserted unchanged, "%%" a single "%". A template may be filled in two steps: what the
// first step leaves as "%%d" is a "%d" for the second.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace vexa {

using AddressArgument = std::variant<int64_t, std::string_view>;

// Throws std::logic_error when the arguments do not match the placeholders: the templates are
// the program's own, so a mismatch is a programming error.
std::string fillAddress(std::string_view addressTemplate,
                        std::initializer_list<AddressArgument> arguments);

// A fresh random number for the "rnd" value that keeps caches out of the way.
int64_t randomAddressNumber();

}  // namespace vexa
