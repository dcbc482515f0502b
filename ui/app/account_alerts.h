// The microblog account's prompts as the user sees them: short alerts with one "确定", and
// the log-in failure, whose "重新登录" starts the log-in again.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/qt/alert.h"
#include "social/plumo_account_events.h"

namespace vexa {

class AccountAlerts final : public PlumoAccountPrompts {
public:
    static constexpr int kLogInFailureTag = 105;

    struct Hooks {
        std::function<void()> logInAgain;
        // The detail screen shows its own word about a log-in it asked for.
        std::function<bool()> detailScreenOnTop;
        // After a share went out the composer closes, when it is on top.
        std::function<void()> closeShareComposer;
    };

    AccountAlerts(QWidget* window, Hooks hooks) : window_(window), hooks_(std::move(hooks)) {}

    void show(PlumoPrompt prompt) override;

private:
    QPointer<QWidget> window_;
    const Hooks hooks_;
};

}  // namespace vexa
