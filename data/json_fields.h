// Reading the portal's JSON answers defensively: the services send any kind at any level, so
// every access names the kind it expects and falls back to the empty value.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexa::json_fields {

// The deepest nesting of arrays and objects an answer may have. Portal answers go a few
// levels deep; a document far deeper would be read, but copying, printing or freeing it
// recurses once per level and would exhaust the stack.
constexpr int kMaxNesting = 100;

// The answer decoded as UTF-8, ill-formed sequences replaced by U+FFFD, and read as one JSON
// document; none when it is no JSON or nests deeper than kMaxNesting.
std::optional<nlohmann::json> readDocument(std::string_view answer);

// The value under `key` when `parent` is a dictionary that has it and it is of the kind
// asked for; otherwise nullptr.
const nlohmann::json* dictionaryAt(const nlohmann::json* parent, const char* key);
const nlohmann::json* listAt(const nlohmann::json* parent, const char* key);
const nlohmann::json* valueAt(const nlohmann::json* parent, const char* key);

// A text field as it comes: texts as they are, numbers in decimal, anything else empty.
std::string text(const nlohmann::json& item, const char* key);
bool hasText(const nlohmann::json& item, const char* key);  // a text that is not empty

// The integer value of a number or of a text's leading decimal digits (clamped to int), as
// the platform's intValue reads it; 0 for anything else.
int intValue(const nlohmann::json& item, const char* key);
int intValue(const nlohmann::json& value);
// A count read as intValue reads it; one below zero counts nothing and gives 0.
int countValue(const nlohmann::json& item, const char* key);
// The same for floating point values.
double doubleValue(const nlohmann::json& item, const char* key);

// A text field with its entities and markup taken out (Video::cleanHtml); empty when the
// value is absent or not a text.
std::string htmlFreeText(const nlohmann::json& item, const char* key);

// A rating read as a number and given as rating × 10, truncated ("score": 8.5 gives 85).
int ratingTimesTen(const nlohmann::json& item, const char* key);

// The records read from the dictionaries of a list; other items are skipped. Empty when
// there is no list.
template <typename Read>
auto readItems(const nlohmann::json* list, Read read)
    -> std::vector<decltype(read(std::declval<const nlohmann::json&>()))> {
    std::vector<decltype(read(std::declval<const nlohmann::json&>()))> records;
    if (list == nullptr || !list->is_array()) {
        return records;
    }
    for (const auto& item : *list) {
        if (item.is_object()) {
            records.push_back(read(item));
        }
    }
    return records;
}

}  // namespace vexa::json_fields
