#include "social/plumo_account_events.h"

#include <iostream>

namespace vexa {

namespace {

constexpr const char* kUserShowPath = "users/show.json";
constexpr const char* kStatusUpdatePath = "statuses/update.json";

NotificationPayload uploadListTag() {
    return NotificationPayload{{"tag", 3}};
}

}  // namespace

const char* plumoPromptText(PlumoPrompt prompt) {
    switch (prompt) {
        case PlumoPrompt::kLoggedIn:
            return "登录成功！";
        case PlumoPrompt::kLoggedOut:
            return "退出成功！";
        case PlumoPrompt::kLogInFailed:
            return "登录失败！";
        case PlumoPrompt::kUserNameFailed:
            return "获取用户名失败！";
        case PlumoPrompt::kShared:
            return "分享成功！";
        case PlumoPrompt::kShareFailed:
            return "分享失败！";
    }
    return "";
}

void PlumoAccountEvents::vexaplumoDidLogIn(VexaPlumo& plumo) {
    if (!store_.store(plumo)) {
        std::clog << "microblog: the log-in could not be saved; it lasts until the client ends\n";
    }
    plumo.requestWithURL(kUserShowPath, PlumoParams{{"uid", plumo.userID()}}, "GET", this);
    prompts_.show(PlumoPrompt::kLoggedIn);
    center_.postNotificationName("refresh_uploadVideo", &plumo, uploadListTag());
    center_.postNotificationName("logout", &plumo);
}

void PlumoAccountEvents::vexaplumoDidLogOut(VexaPlumo& plumo) {
    store_.remove();
    prompts_.show(PlumoPrompt::kLoggedOut);
    center_.postNotificationName("login", &plumo);
    center_.postNotificationName("refresh_uploadVideo", &plumo, uploadListTag());
}

void PlumoAccountEvents::logInDidFailWithError(VexaPlumo& /*plumo*/, const PlumoError& /*error*/) {
    prompts_.show(PlumoPrompt::kLogInFailed);
}

void PlumoAccountEvents::accessTokenInvalidOrExpired(VexaPlumo& /*plumo*/,
                                                     const PlumoError& /*error*/) {
    store_.remove();
}

void PlumoAccountEvents::didFinishLoadingWithResult(VexaPlumoRequest& request,
                                                    const nlohmann::json& result) {
    bool refused = !result.is_object() || result.contains("error_code");
    if (request.url().ends_with(kUserShowPath)) {
        auto name = refused ? result.end() : result.find("screen_name");
        if (refused || name == result.end() || !name->is_string()) {
            prompts_.show(PlumoPrompt::kUserNameFailed);
            return;
        }
        store_.storeUserName(name->get<std::string>());
        center_.postNotificationName("notify_plumiSlowLogin", this);
    } else if (request.url().ends_with(kStatusUpdatePath)) {
        prompts_.show(refused ? PlumoPrompt::kShareFailed : PlumoPrompt::kShared);
    }
}

void PlumoAccountEvents::didFailWithError(VexaPlumoRequest* request, const PlumoError& /*error*/) {
    if (request == nullptr) {
        return;
    }
    if (request->url().ends_with(kUserShowPath)) {
        prompts_.show(PlumoPrompt::kUserNameFailed);
    } else if (request->url().ends_with(kStatusUpdatePath)) {
        prompts_.show(PlumoPrompt::kShareFailed);
    }
}

}  // namespace vexa
