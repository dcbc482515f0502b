/*
 * Turns the microblog account's prompts into alerts over the window. `hooks_` decide per prompt
 * whether to stay silent, close the share composer first, or offer a new log-in.
 */
#include "ui/app/account_alerts.h"

namespace vexa {

void AccountAlerts::show(PlumoPrompt prompt) {
    // Nothing is shown once the window has gone.
    if (!window_) {
        return;
    }
    const QString text = QString::fromUtf8(plumoPromptText(prompt));
    switch (prompt) {
        case PlumoPrompt::kLoggedIn:
            // The success alert is skipped while the detail screen is on top.
            if (hooks_.detailScreenOnTop && hooks_.detailScreenOnTop()) {
                return;
            }
            break;
        case PlumoPrompt::kLogInFailed:
            // Index 1 is "重新登录". The hook is copied into the callback, so the callback does not
            // reach back into this object.
            Alert::show(window_, kLogInFailureTag, QString(), text, {"取消", "重新登录"},
                        [logInAgain = hooks_.logInAgain](int index) {
                            if (index == 1 && logInAgain) {
                                logInAgain();
                            }
                        });
            return;
        case PlumoPrompt::kShared:
            if (hooks_.closeShareComposer) {
                hooks_.closeShareComposer();
            }
            break;
        case PlumoPrompt::kLoggedOut:
        case PlumoPrompt::kUserNameFailed:
        case PlumoPrompt::kShareFailed:
            break;
    }
    Alert::show(window_, 0, QString(), text, {"确定"});
}

}  // namespace vexa
