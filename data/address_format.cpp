/*
 * Expands an address template in one pass, replacing each placeholder with the next argument in
 * order. It checks that each argument's kind suits its placeholder and that none are left over. It
 * also draws random non-negative numbers from a generator each thread seeds once.
 */
#include "data/address_format.h"

#include <random>
#include <stdexcept>

namespace vexa {

std::string fillAddress(std::string_view addressTemplate,
                        std::initializer_list<AddressArgument> arguments) {
    std::string out;
    out.reserve(addressTemplate.size() + 32);
    auto next = arguments.begin();
    // Hands out the next argument only when it is text for "%@" or a number for "%d" or "%qi"; a
    // missing argument or the wrong kind throws.
    auto take = [&](bool wantText) -> const AddressArgument& {
        if (next == arguments.end() ||
            std::holds_alternative<std::string_view>(*next) != wantText) {
            throw std::logic_error("address template and arguments do not match: " +
                                   std::string(addressTemplate));
        }
        return *next++;
    };
    for (size_t i = 0; i < addressTemplate.size(); ++i) {
        const char c = addressTemplate[i];
        const std::string_view rest = addressTemplate.substr(i);
        // Tested before "%d", so "%%d" yields a literal "%d" for a later fill rather than a
        // number: "a%%d%@" with {"x"} gives "a%dx".
        if (rest.starts_with("%%")) {
            out += '%';
            ++i;
        } else if (rest.starts_with("%d")) {
            out += std::to_string(std::get<int64_t>(take(false)));
            ++i;
        } else if (rest.starts_with("%qi")) {
            out += std::to_string(std::get<int64_t>(take(false)));
            i += 2;
        } else if (rest.starts_with("%@")) {
            out += std::get<std::string_view>(take(true));
            ++i;
        } else {
            out += c;
        }
    }
    if (next != arguments.end()) {
        throw std::logic_error("address template has fewer placeholders than arguments: " +
                               std::string(addressTemplate));
    }
    return out;
}

int64_t randomAddressNumber() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    // Shifting off the top bit keeps the result non-negative once cast to int64_t.
    return static_cast<int64_t>(generator() >> 1);
}

}  // namespace vexa
