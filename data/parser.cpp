/*
 * Splits the hot-keyword answer's "keyword" text at each semicolon into a list of keywords.
 */
#include "data/parser.h"

#include "data/json_fields.h"

namespace vexa {

std::optional<std::vector<std::string>> Parser::parseSearchKeywords(std::string_view answer) {
    const auto document = json_fields::readDocument(answer);
    if (!document || !json_fields::hasText(*document, "keyword")) {
        return std::nullopt;
    }
    const std::string& text = document->at("keyword").get_ref<const std::string&>();
    std::vector<std::string> keywords;
    size_t start = 0;
    for (size_t at = text.find(';'); at != std::string::npos; at = text.find(';', start)) {
        keywords.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // The piece after the last ";" is always added, so "a;b;" gives "a", "b" and an empty last
    // piece.
    keywords.push_back(text.substr(start));
    return keywords;
}

}  // namespace vexa
