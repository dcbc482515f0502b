// The log-in page of the service, apart from its drawing: which address it opens, and what
// each navigation of the page means. Whatever shows the page (a web view in the app, the
// user's browser for the command line) is an AuthorizePagePresenter, which hands every
// navigation back to examineNavigation().
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "social/plumo_params.h"
#include "social/redirect_examination.h"

namespace vexa {

class VexaPlumoAuthorizeView;

class VexaPlumoAuthorizeViewDelegate {
public:
    virtual ~VexaPlumoAuthorizeViewDelegate() = default;
    virtual void didRecieveAuthorizationCode(VexaPlumoAuthorizeView& view,
                                             const std::string& code) = 0;
    virtual void didFailWithErrorInfo(VexaPlumoAuthorizeView& view,
                                      const nlohmann::json& errorInfo) = 0;
    virtual void authorizeViewDidCancel(VexaPlumoAuthorizeView& view) = 0;
};

class AuthorizePagePresenter {
public:
    virtual ~AuthorizePagePresenter() = default;
    // Shows the page at `pageUrl` until dismiss(); a close control calls view.cancel().
    virtual void present(VexaPlumoAuthorizeView& view, const std::string& pageUrl) = 0;
    virtual void dismiss(VexaPlumoAuthorizeView& view) = 0;
    // Forgets the session the page keeps with the service (its cookies).
    virtual void deleteCookies(const std::string& serviceBase) = 0;
    // Where the service sends the browser back at the end of the log-in about to start; empty
    // for the client's configured address. A page shown inside the application watches its
    // own navigations and needs nothing more; the user's browser comes back to a loopback
    // listener, which takes a free port for each log-in.
    virtual std::string redirectUriForLogIn() { return {}; }
};

// Lives on the main thread.
class VexaPlumoAuthorizeView {
public:
    // `authParams` carry "redirect_uri" and "state". Neither the delegate nor the presenter
    // is owned.
    VexaPlumoAuthorizeView(PlumoParams authParams, std::string serviceBase,
                           VexaPlumoAuthorizeViewDelegate& delegate,
                           AuthorizePagePresenter& presenter);

    // "/2/oauth2/authorize" with the parameters as its query.
    std::string pageUrl() const;
    void show();
    void hide();
    // The close control: hides the page and reports the cancel.
    void cancel();

    // A code or an error ends the log-in (reported to the delegate, page hidden); once it
    // has ended, further redirects are refused as forged, so a replay changes nothing. The
    // page loads the address only for kNotRedirect.
    RedirectKind examineNavigation(const std::string& url);

    const std::string& appRedirectURI() const { return appRedirectURI_; }

private:
    const PlumoParams authParams_;
    const std::string serviceBase_;
    const std::string appRedirectURI_;
    const std::string state_;
    VexaPlumoAuthorizeViewDelegate& delegate_;
    AuthorizePagePresenter& presenter_;
    bool shown_ = false;
    bool ended_ = false;
};

}  // namespace vexa
