// The errors the microblog client reports: its own (token expired, unreadable answer, invalid
// single sign-on answer), the service's (its "error_code" and "error_description") and the
// transport's.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace vexa {

inline constexpr const char* kPlumoErrorDomain = "VexaPlumoSDKErrorDomain";
inline constexpr const char* kPlumoTransportErrorDomain = "VexaPlumoTransportErrorDomain";

inline constexpr int kPlumoErrorTokenExpired = 21315;
inline constexpr int kPlumoErrorDataParse = 200;
inline constexpr int kPlumoErrorInvalidSsoParams = 202;
// A token answer that names no access token or no user: the log-in cannot complete.
inline constexpr int kPlumoErrorIncompleteToken = 203;
// The user denied the authorization on the service's page.
inline constexpr int kPlumoErrorUserDenied = 21330;

struct PlumoError {
    std::string domain;
    int code = 0;
    std::string description;
    nlohmann::json info;  // the service's error dictionary or the parser's message, under "error"
};

PlumoError makePlumoError(int code, std::string description);
// The service's error dictionary ("error", "error_uri", "error_code", "error_description").
PlumoError plumoErrorFromServiceInfo(const nlohmann::json& info);

}  // namespace vexa
