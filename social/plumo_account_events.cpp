/*
 * Turns the microblog client's log-in and request callbacks into keyring writes, user prompts and
 * account events. Keyring work goes through onKeyring, which either hands it to the owner's runner
 * or runs it at once; everything else happens on the calling thread right away, without waiting
 * for the keyring. A successful log-in also issues a users/show request with this object as the
 * request delegate, so its answer comes back into didFinishLoadingWithResult, which stores and
 * announces the user's name. Answers are told apart only by the suffix of the request's URL.
 */
#include "social/plumo_account_events.h"

#include <iostream>

#include "platform/log/log.h"

namespace vexa {

namespace {

constexpr const char* kUserShowPath = "users/show.json";
constexpr const char* kStatusUpdatePath = "statuses/update.json";

// The service answers a status update with the status it created, which has an id; any
// other answer (an empty object, a page of something else) does not say the share was made.
bool namesCreatedStatus(const nlohmann::json& result) {
    // An id that is an integer, an unsigned number or a non-empty string counts; an empty string,
    // a float or null does not.
    const auto id = result.find("id");
    if (id == result.end()) {
        return false;
    }
    return id->is_number_integer() || id->is_number_unsigned() ||
           (id->is_string() && !id->get_ref<const std::string&>().empty());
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

// Without a runner the work runs inline on the caller's thread, so the store may block it.
void PlumoAccountEvents::onKeyring(std::function<void()> work) {
    if (runner_) {
        runner_(std::move(work));
    } else {
        work();
    }
}

void PlumoAccountEvents::vexaplumoDidLogIn(VexaPlumo& plumo) {
    // The record is copied from the client now, on this thread, so the queued work never touches
    // the client; the store is captured by reference and must outlive any queued work.
    onKeyring([&store = store_, record = PlumoLogInStore::recordOf(plumo)] {
        if (!store.store(record)) {
            log::warning("microblog",
                         "the log-in could not be saved; it lasts until the client ends");
        }
    });
    // The prompt and the LoggedIn event go out before the name request is answered and possibly
    // before the log-in is written.
    plumo.requestWithURL(kUserShowPath, PlumoParams{{"uid", plumo.userID()}}, "GET", this);
    prompts_.show(PlumoPrompt::kLoggedIn);
    listeners_.notify(LoggedIn{});
}

void PlumoAccountEvents::vexaplumoDidLogOut(VexaPlumo& /*plumo*/) {
    onKeyring([&store = store_] { store.remove(); });
    prompts_.show(PlumoPrompt::kLoggedOut);
    listeners_.notify(LoggedOut{});
}

void PlumoAccountEvents::logInDidFailWithError(VexaPlumo& /*plumo*/, const PlumoError& /*error*/) {
    prompts_.show(PlumoPrompt::kLogInFailed);
}

void PlumoAccountEvents::accessTokenInvalidOrExpired(VexaPlumo& /*plumo*/,
                                                     const PlumoError& /*error*/) {
    // Unlike log-out, an expired token shows no prompt; listeners learn of it through
    // LogInExpired.
    onKeyring([&store = store_] { store.remove(); });
    listeners_.notify(LogInExpired{});
}

void PlumoAccountEvents::didFinishLoadingWithResult(VexaPlumoRequest& request,
                                                    const nlohmann::json& result) {
    // A non-object answer or one carrying "error_code" is treated as refused for both kinds of
    // request.
    bool refused = !result.is_object() || result.contains("error_code");
    if (request.url().ends_with(kUserShowPath)) {
        auto name = refused ? result.end() : result.find("screen_name");
        if (refused || name == result.end() || !name->is_string()) {
            prompts_.show(PlumoPrompt::kUserNameFailed);
            return;
        }
        std::string userName = name->get<std::string>();
        // The lambda captures its own copy of the name before the name is moved into the event
        // below, so the order of these two lines matters.
        onKeyring([&store = store_, userName] { store.storeUserName(userName); });
        listeners_.notify(UserNameArrived{std::move(userName)});
    } else if (request.url().ends_with(kStatusUpdatePath)) {
        // Answers to any other path are ignored.
        prompts_.show(!refused && namesCreatedStatus(result) ? PlumoPrompt::kShared
                                                             : PlumoPrompt::kShareFailed);
    }
}

void PlumoAccountEvents::didFailWithError(VexaPlumoRequest* request, const PlumoError& /*error*/) {
    // A failure without a request cannot be matched to a path, so no prompt is shown.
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
