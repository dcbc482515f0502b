// The microblog client: the log-in state (credentials, the log-in flow through the service's
// authorize page or its own application) and the factory of API calls. One per process,
// used on the main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/services/main_queue.h"
#include "social/microblog_config.h"
#include "social/plumo_error.h"
#include "social/vexa_plumo_authorize_view.h"
#include "social/vexa_plumo_request.h"

namespace vexa {

class VexaPlumo;

// Every message is optional.
class VexaPlumoDelegate {
public:
    virtual ~VexaPlumoDelegate() = default;
    virtual void vexaplumoDidLogIn(VexaPlumo& /*plumo*/) {}
    virtual void vexaplumoDidLogOut(VexaPlumo& /*plumo*/) {}
    virtual void vexaplumoLogInDidCancel(VexaPlumo& /*plumo*/) {}
    virtual void logInDidFailWithError(VexaPlumo& /*plumo*/, const PlumoError& /*error*/) {}
    virtual void accessTokenInvalidOrExpired(VexaPlumo& /*plumo*/, const PlumoError& /*error*/) {}
};

class VexaPlumo final : private VexaPlumoAuthorizeViewDelegate, private VexaPlumoRequestDelegate {
public:
    using Clock = std::chrono::system_clock;
    using UrlOpener = std::function<bool(const std::string& url)>;

    // What a "remind_in" of 0 gives: 2200-01-01, later than any real expiry and within
    // what the clock can count.
    static constexpr Clock::time_point kDistantFuture{std::chrono::seconds(7258118400)};

    // Neither the delegate nor the queue is owned; the queue must outlive the client.
    VexaPlumo(MicroblogConfig config, VexaPlumoDelegate* delegate, MainQueue& mainQueue);
    ~VexaPlumo() override;
    VexaPlumo(const VexaPlumo&) = delete;
    VexaPlumo& operator=(const VexaPlumo&) = delete;

    // What shows the authorize page; not owned. Without one the log-in fails at once.
    void setAuthorizePagePresenter(AuthorizePagePresenter* presenter) { presenter_ = presenter; }
    // Asks the system to open an address (single sign-on through the service's own
    // application); answers whether it was opened. Without one, single sign-on is skipped.
    void setSystemUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }
    void setDelegate(VexaPlumoDelegate* delegate) { delegate_ = delegate; }

    bool isLoggedIn() const;
    bool isAuthorizeExpired() const;
    bool isAuthValid() const;

    void logIn();
    void logOut();
    // The single sign-on return; always true.
    bool handleOpenURL(const std::string& url);

    // `path` is relative to the service's "/2/". None when the credentials are not valid:
    // then error 21315 reaches the client's delegate and `delegate`, on the main thread.
    std::shared_ptr<VexaPlumoRequest> requestWithURL(const std::string& path,
                                                     std::optional<PlumoParams> params,
                                                     const std::string& httpMethod,
                                                     VexaPlumoRequestDelegate* delegate);

    const std::string& userID() const { return userID_; }
    const std::string& accessToken() const { return accessToken_; }
    const std::optional<Clock::time_point>& expirationDate() const { return expirationDate_; }
    const std::string& refreshToken() const { return refreshToken_; }
    const std::string& appKey() const { return config_.appKey; }
    const std::string& appRedirectURI() const { return config_.redirectUri; }
    const std::string& ssoCallbackScheme() const { return ssoCallbackScheme_; }
    bool ssoLoggingIn() const { return ssoLoggingIn_; }
    size_t requestsInFlight() const { return requests_.size(); }
    const MicroblogConfig& config() const { return config_; }

    void setUserID(std::string userID) { userID_ = std::move(userID); }
    void setAccessToken(std::string token) { accessToken_ = std::move(token); }
    void setExpirationDate(std::optional<Clock::time_point> date) { expirationDate_ = date; }
    void setRefreshToken(std::string token) { refreshToken_ = std::move(token); }

private:
    void didRecieveAuthorizationCode(VexaPlumoAuthorizeView& view,
                                     const std::string& code) override;
    void didFailWithErrorInfo(VexaPlumoAuthorizeView& view,
                              const nlohmann::json& errorInfo) override;
    void authorizeViewDidCancel(VexaPlumoAuthorizeView& view) override;

    // The token request's messages.
    void didFailWithError(VexaPlumoRequest* request, const PlumoError& error) override;
    void didFinishLoadingWithResult(VexaPlumoRequest& request,
                                    const nlohmann::json& result) override;

    void clearCredentials();
    bool trySingleSignOn();
    void logInDidFinish(const nlohmann::json& answer);
    void logInDidFailWithErrorInfo(const nlohmann::json& errorInfo);
    void reportLogInFailure(const PlumoError& error);
    void retireAuthorizeView();

    // Everything below is owned by the main thread.
    const MicroblogConfig config_;
    const std::string ssoCallbackScheme_;
    VexaPlumoDelegate* delegate_;
    MainQueue& mainQueue_;
    AuthorizePagePresenter* presenter_ = nullptr;
    UrlOpener openUrl_;

    std::string userID_;
    std::string accessToken_;
    std::optional<Clock::time_point> expirationDate_;
    std::string refreshToken_;
    bool ssoLoggingIn_ = false;
    // The redirect address of the log-in in progress: the page and the token request must
    // name the same one.
    std::string logInRedirectUri_;

    std::unique_ptr<VexaPlumoAuthorizeView> authorizeView_;
    // A view that ended inside its own message lives on until the next one ends, since a
    // receiver may start a new log-in while that message is still on the stack.
    std::unique_ptr<VexaPlumoAuthorizeView> retiredView_;
    std::shared_ptr<VexaPlumoRequest> request_;  // the token request in flight
    std::set<std::shared_ptr<VexaPlumoRequest>> requests_;
    // Work posted to the main queue checks it, so it never reaches a destroyed client.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vexa
