// The log-in page shown through the user's own browser, for programs without a web view:
// the authorize address is printed, and a loopback listener is the redirect address the
// browser comes back to. Each return is examined on the main thread by the page's view.
#pragma once

#include <atomic>
#include <memory>
#include <ostream>
#include <string>

#include "platform/services/main_queue.h"
#include "social/loopback_redirect_listener.h"
#include "social/vexa_plumo_authorize_view.h"

namespace vexa {

class LoginFlow final : public AuthorizePagePresenter {
public:
    // Listens on 127.0.0.1:`port` (0: a free port); throws std::runtime_error when it cannot.
    // `out` receives the address to open; neither it nor the queue is owned.
    LoginFlow(MainQueue& mainQueue, std::ostream& out, uint16_t port = 0);
    ~LoginFlow() override;

    // The redirect address to give the client: the listener's "/callback".
    std::string redirectUri() const;

    void present(VexaPlumoAuthorizeView& view, const std::string& pageUrl) override;
    void dismiss(VexaPlumoAuthorizeView& view) override;
    // The browser keeps its own session with the service; there is nothing here to forget.
    void deleteCookies(const std::string& serviceBase) override;
    std::string redirectUriForLogIn() override { return redirectUri(); }

private:
    LoopbackRedirectListener::Reply examine(const std::string& target);

    // Work posted to the main queue may run after the flow has gone; it reaches the page
    // through this, which the flow empties when it goes.
    struct Shown {
        VexaPlumoAuthorizeView* view = nullptr;  // owned by the main thread
    };

    MainQueue& mainQueue_;
    std::ostream& out_;
    const std::shared_ptr<Shown> shown_ = std::make_shared<Shown>();
    std::atomic<bool> stopping_{false};  // atomic: set by the destructor, read by the listener
    // Last, so it stops (and no longer posts work that uses the fields) before they go.
    std::unique_ptr<LoopbackRedirectListener> listener_;
};

}  // namespace vexa
