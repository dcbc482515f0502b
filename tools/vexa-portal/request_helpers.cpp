/*
 * Reads request values and writes answers for the service routes. `TextParam` returns httplib's
 * decoded value, and `IntParam` builds on it and throws `BadRequest` on bad input. `RawParam`
 * scans the request target itself so that '=' inside a value survives. `FormParams` merges body
 * pairs over query pairs. The reply helpers set the body together with its content type.
 */
#include "tools/vexa-portal/request_helpers.h"

#include <algorithm>
#include <charconv>

#include "tools/vexa-portal/portal_server.h"

namespace vexa::portal {

std::string TextParam(const httplib::Request& request, const std::string& name,
                      const std::string& fallback) {
    return request.has_param(name.c_str()) ? request.get_param_value(name.c_str()) : fallback;
}

std::string RawParam(const httplib::Request& request, const std::string& name) {
    // Works on `request.target`, the path with its undecoded query, rather than on the params
    // httplib already split.
    const size_t question = request.target.find('?');
    if (question == std::string::npos) {
        return {};
    }
    const std::string_view query = std::string_view(request.target).substr(question + 1);
    size_t start = 0;
    // The `<=` lets a final empty pair be checked. When no '&' is left, `min` clamps `end` to the
    // query size, and `start` becomes size + 1, which ends the loop.
    while (start <= query.size()) {
        const size_t end = std::min(query.find('&', start), query.size());
        const std::string_view pair = query.substr(start, end - start);
        // The name must be followed directly by '=', so "qjsonx=1" does not match "qjson". The
        // first matching pair wins. For "qjson=NBA x_where:type==2", everything after the first
        // '=' is kept.
        if (pair.starts_with(name) && pair.size() > name.size() && pair[name.size()] == '=') {
            // The `true` argument makes '+' decode to a space as well as %XX.
            return httplib::detail::decode_url(std::string(pair.substr(name.size() + 1)), true);
        }
        start = end + 1;
    }
    return {};
}

int IntParam(const httplib::Request& request, const std::string& name, int fallback, int low,
             int high) {
    const std::string text = TextParam(request, name);
    if (text.empty()) {
        return fallback;
    }
    int value = 0;
    // `from_chars` refuses leading spaces and '+'. The end check refuses trailing text such as
    // "12abc", and an out-of-range number sets `ec`. For example, "0" with low 1 becomes a
    // `BadRequest`.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        throw BadRequest("parameter '" + name + "' must be a whole number from " +
                         std::to_string(low) + " to " + std::to_string(high) + ", got '" +
                         text.substr(0, 40) + "'");
    }
    return value;
}

httplib::Params FormParams(const httplib::Request& request) {
    httplib::Params params;
    httplib::detail::parse_query_text(request.body, params);  // decodes keys and values
    // Body pairs win. A query pair is added only when the body has no value under that key.
    for (const auto& [key, value] : request.params) {
        if (params.find(key) == params.end()) {
            params.emplace(key, value);
        }
    }
    return params;
}

std::string FormValue(const httplib::Params& params, const std::string& name) {
    auto found = params.find(name);
    return found == params.end() ? std::string() : found->second;
}

void ReplyJson(httplib::Response& response, const nlohmann::json& body) {
    response.set_content(body.dump(), "application/json; charset=utf-8");
}

void ReplyScript(httplib::Response& response, const std::string& variable,
                 const nlohmann::json& body) {
    response.set_content("var " + variable + " = " + body.dump() + ";\n",
                         "application/x-javascript; charset=utf-8");
}

// Only &, <, > and " are replaced. An apostrophe passes through unchanged.
std::string XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace vexa::portal
