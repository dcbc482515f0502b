// The microblog log-in page shown in the user's own browser, as native applications should
// log in (RFC 8252): the authorize page opens in the browser, a loopback listener of the core
// takes the browser's return, and meanwhile a small sheet over the window says the app waits
// for the browser, with a cancel button that ends the log-in. The listener is open only while
// a log-in runs.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "platform/services/main_queue.h"
#include "social/login_flow.h"
#include "social/vexa_plumo_authorize_view.h"

class QLabel;
class QWidget;

namespace vexa {

class BrowserLogInSheet final : public AuthorizePagePresenter {
public:
    // Opens an address in the user's browser; false when none could be started.
    using OpenBrowser = std::function<bool(const std::string& url)>;

    // GUI thread. The sheet goes over `window`; the queue outlives the presenter.
    BrowserLogInSheet(QWidget* window, MainQueue& mainQueue, OpenBrowser openBrowser);
    ~BrowserLogInSheet() override;
    BrowserLogInSheet(const BrowserLogInSheet&) = delete;
    BrowserLogInSheet& operator=(const BrowserLogInSheet&) = delete;

    std::string redirectUriForLogIn() override;
    void present(VexaPlumoAuthorizeView& view, const std::string& pageUrl) override;
    void dismiss(VexaPlumoAuthorizeView& view) override;
    // The browser keeps its own session with the service; the app cannot reach it.
    void deleteCookies(const std::string& serviceBase) override;

    // The sheet while a log-in waits for the browser, else null.
    QWidget* sheet() const { return sheet_; }
    // Whether the loopback listener is open.
    bool listening() const { return flow_ != nullptr; }

private:
    void closeListenerLater();

    QPointer<QWidget> window_;
    MainQueue& mainQueue_;
    const OpenBrowser openBrowser_;
    std::unique_ptr<LoginFlow> flow_;  // while a log-in runs
    VexaPlumoAuthorizeView* view_ = nullptr;
    QPointer<QWidget> sheet_;
    // Work posted to the main queue checks it, so it never reaches a presenter that has gone.
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vexa
