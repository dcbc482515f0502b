/*
 * Runs the microblog log-in and builds the API calls. logIn first tries single sign-on through the
 * system URL opener, whose answer comes back through handleOpenURL. Otherwise it shows an
 * authorize view carrying a fresh random state; the view's code comes back to
 * didRecieveAuthorizationCode, which posts it to the token endpoint through request_. Both paths
 * end in logInDidFinish, which stores the token, user, expiry and refresh token, or in
 * reportLogInFailure or a cancel message to the delegate. requestWithURL adds the access token to
 * each call and keeps the call in requests_ until its end handler removes it.
 */
#include "social/vexa_plumo.h"

#include <sys/random.h>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <utility>

#include "social/plumo_url.h"

namespace vexa {

namespace {

// The "state" of one log-in: 128 random bits as hexadecimal, so a redirect that did not
// come from the page this client opened cannot name it.
std::string randomState() {
    // getrandom may fill fewer bytes than asked, so the loop resumes from where the last call
    // stopped and retries calls that filled nothing.
    unsigned char bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got > 0) {
            filled += static_cast<size_t>(got);
        }
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string state;
    // Each byte gives two hex digits, high nibble first, so the state is always 32 characters;
    // 0x3A gives "3a".
    for (unsigned char byte : bytes) {
        state.push_back(kHex[byte >> 4]);
        state.push_back(kHex[byte & 0x0F]);
    }
    return state;
}

// Answers give identifiers and numbers as JSON numbers or as texts.
std::optional<std::string> textOf(const nlohmann::json& object, const char* name) {
    auto found = object.find(name);
    if (found == object.end()) {
        return std::nullopt;
    }
    if (found->is_string()) {
        return found->get<std::string>();
    }
    // An integer such as 1234567 becomes "1234567"; floats, booleans and nested values give none.
    if (found->is_number_integer()) {
        return std::to_string(found->get<long long>());
    }
    return std::nullopt;
}

std::optional<long long> integerOf(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    long long value = 0;
    // from_chars must consume the whole text: "12x" stops at 'x' and gives none, as do an empty
    // text and a figure too large for long long.
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

VexaPlumo::VexaPlumo(MicroblogConfig config, VexaPlumoDelegate* delegate, MainQueue& mainQueue)
    : config_(std::move(config)),
      ssoCallbackScheme_(config_.ssoCallbackScheme.empty()
                             ? "vexaplumosso." + config_.appKey + "://"
                             : config_.ssoCallbackScheme),
      delegate_(delegate),
      mainQueue_(mainQueue) {}

// Tasks posted by requestWithURL hold a weak_ptr to alive_; once this object and alive_ are gone
// that pointer expires and those tasks return without touching the client.
VexaPlumo::~VexaPlumo() {
    *alive_ = false;
    if (authorizeView_) {
        authorizeView_->hide();
    }
    // The token request is disconnected so its answer can no longer call back into this object.
    if (request_) {
        request_->disconnect();
    }
    // API requests in flight go on for whoever holds them; they no longer report back here.
    for (const auto& request : requests_) {
        // Clearing each end handler keeps it from erasing itself from requests_, which is
        // destroyed with this object.
        request->setEndHandler(nullptr);
    }
}

bool VexaPlumo::isLoggedIn() const {
    // All three must be present; an expiry is set only by an answer with a readable remind_in or
    // by setExpirationDate.
    return !userID_.empty() && !accessToken_.empty() && expirationDate_.has_value();
}

bool VexaPlumo::isAuthorizeExpired() const {
    // A missing expiry counts as expired, so credentials without a date are never valid.
    return !expirationDate_ || Clock::now() > *expirationDate_;
}

bool VexaPlumo::isAuthValid() const {
    return isLoggedIn() && !isAuthorizeExpired();
}

void VexaPlumo::clearCredentials() {
    accessToken_.clear();
    userID_.clear();
    expirationDate_.reset();
    refreshToken_.clear();
}

void VexaPlumo::logIn() {
    // Still-valid credentials report a log-in at once, with no page and no network traffic.
    if (isAuthValid()) {
        if (delegate_ != nullptr) {
            delegate_->vexaplumoDidLogIn(*this);
        }
        return;
    }
    // Stale credentials and the page's cookies are dropped so the service asks afresh, and any
    // earlier view is hidden and destroyed before a new one is made.
    clearCredentials();
    if (presenter_ != nullptr) {
        presenter_->deleteCookies(config_.serviceBase);
    }
    ssoLoggingIn_ = false;
    if (authorizeView_) {
        authorizeView_->hide();
        authorizeView_.reset();
    }

    // When the service's application was opened, the log-in continues there and its answer arrives
    // later through handleOpenURL.
    if (trySingleSignOn()) {
        return;
    }
    if (presenter_ == nullptr) {
        reportLogInFailure(makePlumoError(0, "there is no page to show the log-in on"));
        return;
    }
    // The presenter may pick a redirect per log-in, such as a loopback port; it is kept so the
    // token request names the same address.
    logInRedirectUri_ = presenter_->redirectUriForLogIn();
    if (logInRedirectUri_.empty()) {
        logInRedirectUri_ = config_.redirectUri;
    }
    PlumoParams params{{"client_id", config_.appKey},
                       {"response_type", std::string("code")},
                       {"redirect_uri", logInRedirectUri_},
                       {"display", std::string("mobile")},
                       {"state", randomState()}};
    // The view reads redirect_uri and state back out of these params; the cast selects the private
    // base this object implements.
    authorizeView_ = std::make_unique<VexaPlumoAuthorizeView>(
        std::move(params), config_.serviceBase, static_cast<VexaPlumoAuthorizeViewDelegate&>(*this),
        *presenter_);
    authorizeView_->show();
}

bool VexaPlumo::trySingleSignOn() {
    if (!openUrl_) {
        return false;
    }
    PlumoParams params{{"client_id", config_.appKey},
                       {"redirect_uri", config_.redirectUri},
                       {"callback_uri", ssoCallbackScheme_}};
    // On a tablet the HD scheme is tried first; the plain scheme is tried only when that one was
    // not opened, and ssoLoggingIn_ records whether either was.
    ssoLoggingIn_ =
        (config_.tabletDevice && openUrl_(serializeURL("vexaplumohdsso://login", params, "GET"))) ||
        openUrl_(serializeURL("vexaplumosso://login", params, "GET"));
    return ssoLoggingIn_;
}

void VexaPlumo::logOut() {
    clearCredentials();
    if (presenter_ != nullptr) {
        presenter_->deleteCookies(config_.serviceBase);
    }
    if (delegate_ != nullptr) {
        delegate_->vexaplumoDidLogOut(*this);
    }
}

bool VexaPlumo::handleOpenURL(const std::string& url) {
    // Addresses of another scheme, or arriving when no single sign-on is pending, are ignored and
    // still answered true.
    if (!url.starts_with(ssoCallbackScheme_) || !ssoLoggingIn_) {
        return true;
    }
    // Cleared before reporting, so a second callback for the same log-in is ignored.
    ssoLoggingIn_ = false;
    if (getParamValueFromUrl(url, "sso_error_user_cancelled")) {
        if (delegate_ != nullptr) {
            delegate_->vexaplumoLogInDidCancel(*this);
        }
    } else if (getParamValueFromUrl(url, "sso_error_invalid_params")) {
        reportLogInFailure(makePlumoError(kPlumoErrorInvalidSsoParams, "Invalid sso params"));
    } else if (getParamValueFromUrl(url, "error_code")) {
        nlohmann::json info = nlohmann::json::object();
        for (const char* name : {"error", "error_uri", "error_code", "error_description"}) {
            if (auto value = getParamValueFromUrl(url, name)) {
                info[name] = *value;
            }
        }
        logInDidFailWithErrorInfo(info);
    } else {
        // The values arrive as URL text; textOf accepts strings, so they read the same as the JSON
        // answer of the token request.
        nlohmann::json answer = nlohmann::json::object();
        for (const char* name :
             {"access_token", "expires_in", "remind_in", "refresh_token", "uid"}) {
            if (auto value = getParamValueFromUrl(url, name)) {
                answer[name] = *value;
            }
        }
        logInDidFinish(answer);
    }
    return true;
}

void VexaPlumo::retireAuthorizeView() {
    // This runs inside the view's own message, so the view is kept rather than destroyed; moving
    // it in destroys the view retired before it.
    retiredView_ = std::move(authorizeView_);
}

void VexaPlumo::didRecieveAuthorizationCode(VexaPlumoAuthorizeView& /*view*/,
                                            const std::string& code) {
    retireAuthorizeView();
    // A token request still running from an earlier code is disconnected so its answer cannot be
    // taken for this one.
    if (request_) {
        request_->disconnect();
        request_.reset();
    }
    // The exchange names logInRedirectUri_, the same redirect the page was opened with.
    PlumoParams params{{"client_id", config_.appKey},
                       {"client_secret", config_.appSecret},
                       {"grant_type", std::string("authorization_code")},
                       {"redirect_uri", logInRedirectUri_},
                       {"code", code}};
    request_ =
        VexaPlumoRequest::requestWithURL(config_.serviceBase + "/2/oauth2/access_token", "POST",
                                         std::move(params), this, mainQueue_, config_.caFile);
    request_->connect();
}

void VexaPlumo::didFailWithErrorInfo(VexaPlumoAuthorizeView& /*view*/,
                                     const nlohmann::json& errorInfo) {
    retireAuthorizeView();
    logInDidFailWithErrorInfo(errorInfo);
}

void VexaPlumo::authorizeViewDidCancel(VexaPlumoAuthorizeView& /*view*/) {
    retireAuthorizeView();
    if (delegate_ != nullptr) {
        delegate_->vexaplumoLogInDidCancel(*this);
    }
}

void VexaPlumo::didFailWithError(VexaPlumoRequest* request, const PlumoError& error) {
    // Only the current token request counts: a null request (an expired-credentials notice) or a
    // superseded one is ignored.
    if (request == nullptr || request != request_.get()) {
        return;
    }
    request_.reset();
    reportLogInFailure(error);
}

void VexaPlumo::didFinishLoadingWithResult(VexaPlumoRequest& request,
                                           const nlohmann::json& result) {
    if (&request != request_.get()) {
        return;
    }
    request_.reset();
    // An answer can arrive without a transfer error yet carry error_code; such an object takes the
    // failure path.
    if (result.is_object() && result.contains("error_code")) {
        logInDidFailWithErrorInfo(result);
        return;
    }
    logInDidFinish(result);
}

void VexaPlumo::logInDidFinish(const nlohmann::json& answer) {
    std::optional<std::string> token, uid;
    if (answer.is_object()) {
        token = textOf(answer, "access_token");
        uid = textOf(answer, "uid");
    }
    // Both access_token and uid must be non-empty, otherwise nothing at all is stored.
    if (!token || token->empty() || !uid || uid->empty()) {
        reportLogInFailure(makePlumoError(kPlumoErrorIncompleteToken,
                                          "The token answer names no access token or no user"));
        return;
    }
    // Without a readable remind_in the expiry stays unset, and isLoggedIn stays false even though
    // a token is stored.
    if (answer.contains("remind_in")) {
        if (auto remindIn = integerOf(textOf(answer, "remind_in"))) {
            // Far-off or negative figures are held to what the clock can count.
            const auto now = Clock::now();
            const auto untilDistantFuture =
                std::chrono::duration_cast<std::chrono::seconds>(kDistantFuture - now).count();
            // A remind_in of 0, or one reaching past kDistantFuture, gives kDistantFuture; 3600
            // gives now plus one hour, and -50 is raised to -1, one second in the past, so the
            // credentials are already expired.
            if (*remindIn == 0 || *remindIn >= untilDistantFuture) {
                expirationDate_ = kDistantFuture;
            } else {
                expirationDate_ = now + std::chrono::seconds(std::max<long long>(*remindIn, -1));
            }
        }
    }
    accessToken_ = *token;
    userID_ = *uid;
    // A missing refresh token is stored as empty.
    refreshToken_ = textOf(answer, "refresh_token").value_or("");
    if (delegate_ != nullptr) {
        delegate_->vexaplumoDidLogIn(*this);
    }
}

void VexaPlumo::logInDidFailWithErrorInfo(const nlohmann::json& errorInfo) {
    PlumoError error = plumoErrorFromServiceInfo(errorInfo);
    // A user who denied access is reported as a cancel, not as a failure.
    if (error.code == kPlumoErrorUserDenied) {
        if (delegate_ != nullptr) {
            delegate_->vexaplumoLogInDidCancel(*this);
        }
        return;
    }
    reportLogInFailure(error);
}

void VexaPlumo::reportLogInFailure(const PlumoError& error) {
    // Every log-in failure except a denial passes through here, so each one is written to clog
    // before the delegate hears of it.
    std::clog << "microblog log-in failed: " << error.domain << " " << error.code << " "
              << error.description << "\n";
    if (delegate_ != nullptr) {
        delegate_->logInDidFailWithError(*this, error);
    }
}

std::shared_ptr<VexaPlumoRequest> VexaPlumo::requestWithURL(const std::string& path,
                                                            std::optional<PlumoParams> params,
                                                            const std::string& httpMethod,
                                                            VexaPlumoRequestDelegate* delegate) {
    PlumoParams callParams = std::move(params).value_or(PlumoParams{});
    // Invalid credentials give null and make no call; the notice is posted rather than called, so
    // it reaches both delegates only after the caller has the null result.
    if (!isAuthValid()) {
        PlumoError error = makePlumoError(kPlumoErrorTokenExpired, "Token expired");
        std::weak_ptr<bool> alive = alive_;
        mainQueue_.post([this, alive, delegate, error] {
            if (alive.expired()) {
                return;
            }
            if (delegate_ != nullptr) {
                delegate_->accessTokenInvalidOrExpired(*this, error);
            }
            if (delegate != nullptr) {
                delegate->didFailWithError(nullptr, error);
            }
        });
        return nullptr;
    }
    // The client's access token overrides any access_token the caller passed.
    callParams["access_token"] = accessToken_;
    auto request = VexaPlumoRequest::requestWithURL(config_.serviceBase + "/2/" + path, httpMethod,
                                                    std::move(callParams), delegate, mainQueue_,
                                                    config_.caFile);
    // requests_ keeps the call alive after the caller drops it; the end handler removes it, and
    // deliver holds its own reference while that runs.
    requests_.insert(request);
    request->setEndHandler(
        [this](VexaPlumoRequest& ended) { requests_.erase(ended.shared_from_this()); });
    request->connect();
    return request;
}

}  // namespace vexa
