// What the application does with the microblog client's log-in and request events, apart
// from the screens: the log-in is stored or removed, the user's name fetched and stored,
// and the other screens told through the account's events. What the user sees goes to a
// PlumoAccountPrompts, which the app shows as alerts and a command line prints.
#pragma once

#include <functional>
#include <string>

#include "social/account_events.h"
#include "social/plumo_login_store.h"
#include "social/vexa_plumo.h"

namespace vexa {

enum class PlumoPrompt {
    kLoggedIn,  // the app leaves it out when the video detail screen is on top
    kLoggedOut,
    kLogInFailed,  // alert 105; its second button starts the log-in again
    kUserNameFailed,
    kShared,  // the app also closes the share composer when it is on top
    kShareFailed,
};

// The text the user reads.
const char* plumoPromptText(PlumoPrompt prompt);

class PlumoAccountPrompts {
public:
    virtual ~PlumoAccountPrompts() = default;
    virtual void show(PlumoPrompt prompt) = 0;
};

// Main thread, like the client whose delegate it is.
class PlumoAccountEvents final : public VexaPlumoDelegate, public VexaPlumoRequestDelegate {
public:
    // Runs work on the stored log-in (the keyring, the defaults file) where it may wait: on a
    // worker of the owner's, in the order given.
    using KeyringRunner = std::function<void(std::function<void()>)>;

    // None of them is owned; `store` is used only through `runner`, which by default runs the
    // work at once. What happened is told to `listeners`.
    PlumoAccountEvents(PlumoLogInStore& store, PlumoAccountPrompts& prompts,
                       const AccountListeners& listeners, KeyringRunner runner = {})
        : store_(store), prompts_(prompts), listeners_(listeners), runner_(std::move(runner)) {}

    void vexaplumoDidLogIn(VexaPlumo& plumo) override;
    void vexaplumoDidLogOut(VexaPlumo& plumo) override;
    void logInDidFailWithError(VexaPlumo& plumo, const PlumoError& error) override;
    void accessTokenInvalidOrExpired(VexaPlumo& plumo, const PlumoError& error) override;

    // An answer carrying the service's "error_code" is a failure here: reporting it as a
    // success would tell the user a post went out that the service refused.
    void didFinishLoadingWithResult(VexaPlumoRequest& request,
                                    const nlohmann::json& result) override;
    void didFailWithError(VexaPlumoRequest* request, const PlumoError& error) override;

private:
    void onKeyring(std::function<void()> work);

    PlumoLogInStore& store_;
    PlumoAccountPrompts& prompts_;
    const AccountListeners& listeners_;
    KeyringRunner runner_;
};

}  // namespace vexa
