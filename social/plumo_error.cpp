/*
 * Builds PlumoError values, either the client's own with a code and text, or from the service's
 * error dictionary, whose "error_code" may arrive as a number or a string.
 */
#include "social/plumo_error.h"

#include <charconv>

namespace vexa {

PlumoError makePlumoError(int code, std::string description) {
    return PlumoError{kPlumoErrorDomain, code, std::move(description), nlohmann::json::object()};
}

namespace {

// Integers are returned as they are; a string is parsed from its leading digits, so "21315" gives
// 21315 and "12x" gives 12; any other value, or a string with no leading number, gives 0.
int integerOf(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        return value.get<int>();
    }
    int parsed = 0;
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        std::from_chars(text.data(), text.data() + text.size(), parsed);
    }
    return parsed;
}

}  // namespace

PlumoError plumoErrorFromServiceInfo(const nlohmann::json& info) {
    // Starts as a client-domain error with code 0 and empty text; a non-object input is returned
    // in that state.
    PlumoError error = makePlumoError(0, "");
    if (!info.is_object()) {
        return error;
    }
    if (auto code = info.find("error_code"); code != info.end()) {
        error.code = integerOf(*code);
    }
    if (auto text = info.find("error_description"); text != info.end() && text->is_string()) {
        error.description = text->get<std::string>();
    }
    // The whole dictionary is kept under "error", including keys not copied into code or
    // description.
    error.info = nlohmann::json{{"error", info}};
    return error;
}

}  // namespace vexa
