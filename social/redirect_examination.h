// What a navigation of the authorize page means: the service sending the browser back to
// the application with a code or an error, or anything else.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vexa {

enum class RedirectKind {
    kNotRedirect,  // an ordinary page of the service: it loads
    kCode,         // the authorization code
    kError,        // the service's error ("error_code" and its companions)
    kNeither,      // a redirect that carries neither: refused
    kForged,       // a code or error without this log-in's "state": refused
};

struct RedirectExamination {  // NOLINT(bugprone-exception-escape): nlohmann::json moves noexcept
    RedirectKind kind = RedirectKind::kNotRedirect;
    std::string code;  // with kCode
    nlohmann::json
        errorInfo;  // with kError: "error", "error_uri", "error_code", "error_description"
};

// A redirect begins with `redirectUri`, or with the service's "/2/oauth2/" followed by it.
// A code or an error counts only when the address carries "state" equal to `expectedState`.
RedirectExamination examineRedirect(std::string_view url, std::string_view redirectUri,
                                    std::string_view serviceBase, std::string_view expectedState);

}  // namespace vexa
