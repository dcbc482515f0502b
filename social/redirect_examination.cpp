/*
 * Classifies an address the authorize page navigates to: not a redirect, a redirect with a code,
 * with an error, with neither, or one whose "state" does not match this log-in. The state check
 * runs before either a code or an error is accepted.
 */
#include "social/redirect_examination.h"

#include "social/plumo_url.h"

namespace vexa {

namespace {

bool isRedirect(std::string_view url, std::string_view redirectUri, std::string_view serviceBase) {
    if (redirectUri.empty()) {
        return false;
    }
    if (url.starts_with(redirectUri)) {
        return true;
    }
    std::string viaService = std::string(serviceBase) + "/2/oauth2/" + std::string(redirectUri);
    return url.starts_with(viaService);
}

}  // namespace

RedirectExamination examineRedirect(std::string_view url, std::string_view redirectUri,
                                    std::string_view serviceBase, std::string_view expectedState) {
    RedirectExamination examination;
    if (!isRedirect(url, redirectUri, serviceBase)) {
        return examination;
    }
    auto errorCode = getParamValueFromUrl(url, "error_code");
    auto code = getParamValueFromUrl(url, "code");
    if (!errorCode && !code) {
        examination.kind = RedirectKind::kNeither;
        return examination;
    }
    auto state = getParamValueFromUrl(url, "state");
    // An empty expected state makes every code or error count as forged.
    if (expectedState.empty() || !state || *state != expectedState) {
        examination.kind = RedirectKind::kForged;
        return examination;
    }
    // When both an error code and a code are present, the error wins.
    if (errorCode) {
        examination.kind = RedirectKind::kError;
        examination.errorInfo = nlohmann::json::object();
        // Only the keys present are copied, each as its decoded string, so a numeric "error_code"
        // arrives here as text.
        for (const char* name : {"error", "error_uri", "error_code", "error_description"}) {
            if (auto value = getParamValueFromUrl(url, name)) {
                examination.errorInfo[name] = *value;
            }
        }
        return examination;
    }
    examination.kind = RedirectKind::kCode;
    examination.code = *code;
    return examination;
}

}  // namespace vexa
