// Reading request values and writing answers, shared by the service files.
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

namespace vexa::portal {

// The parameter's text, or `fallback` when it is absent.
std::string TextParam(const httplib::Request& request, const std::string& name,
                      const std::string& fallback = "");

// The parameter's text cut at its first '=' only, for values that hold '=' themselves
// ("type==2"), which the server's own reading splits apart. "" when absent.
std::string RawParam(const httplib::Request& request, const std::string& name);

// A whole number within [low, high]; `fallback` when absent or empty. Anything else is a
// BadRequest naming the parameter.
int IntParam(const httplib::Request& request, const std::string& name, int fallback, int low,
             int high);

// Parameters of a POST body sent without a content type ("a=1&b=2"), falling back to the
// query for names the body does not hold.
httplib::Params FormParams(const httplib::Request& request);
std::string FormValue(const httplib::Params& params, const std::string& name);

void ReplyJson(httplib::Response& response, const nlohmann::json& body);
// A script assignment around the JSON text, as the ranking services answer.
void ReplyScript(httplib::Response& response, const std::string& variable,
                 const nlohmann::json& body);

std::string XmlEscape(const std::string& text);

}  // namespace vexa::portal
