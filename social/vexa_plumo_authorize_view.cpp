/*
 * Holds one log-in page's parameters and decides what each navigation means. show and hide go
 * through the presenter, with shown_ limiting dismiss to one per show. cancel and
 * examineNavigation set ended_ before hiding and reporting, so one log-in reports at most one end.
 * The redirect address and state are read from the auth params at construction; after the end, an
 * empty state is what redirects are checked against.
 */
#include "social/vexa_plumo_authorize_view.h"

#include <iostream>

#include "platform/log/log.h"
#include "social/plumo_url.h"

namespace vexa {

namespace {

// A missing name or a value that is not text gives an empty string.
std::string textParam(const PlumoParams& params, const std::string& name) {
    auto found = params.find(name);
    if (found == params.end()) {
        return {};
    }
    const auto* text = std::get_if<std::string>(&found->second);
    return text != nullptr ? *text : std::string();
}

}  // namespace

VexaPlumoAuthorizeView::VexaPlumoAuthorizeView(PlumoParams authParams, std::string serviceBase,
                                               VexaPlumoAuthorizeViewDelegate& delegate,
                                               AuthorizePagePresenter& presenter)
    : authParams_(std::move(authParams)),
      serviceBase_(std::move(serviceBase)),
      appRedirectURI_(textParam(authParams_, "redirect_uri")),
      state_(textParam(authParams_, "state")),
      delegate_(delegate),
      presenter_(presenter) {}

std::string VexaPlumoAuthorizeView::pageUrl() const {
    return serializeURL(serviceBase_ + "/2/oauth2/authorize", authParams_, "GET");
}

void VexaPlumoAuthorizeView::show() {
    shown_ = true;
    presenter_.present(*this, pageUrl());
}

void VexaPlumoAuthorizeView::hide() {
    if (shown_) {
        shown_ = false;
        presenter_.dismiss(*this);
    }
}

void VexaPlumoAuthorizeView::cancel() {
    if (ended_) {
        return;
    }
    ended_ = true;
    hide();
    delegate_.authorizeViewDidCancel(*this);
}

RedirectKind VexaPlumoAuthorizeView::examineNavigation(const std::string& url) {
    // Once ended_ is set an empty state is passed, so a replayed redirect no longer carries a
    // matching state.
    RedirectExamination examination =
        examineRedirect(url, appRedirectURI_, serviceBase_, ended_ ? std::string() : state_);
    switch (examination.kind) {
        case RedirectKind::kNotRedirect:
        case RedirectKind::kNeither:
            break;
        case RedirectKind::kForged:
            log::warning("microblog log-in",
                         "refused a redirect that does not carry this log-in's state");
            break;
        case RedirectKind::kCode:
            // ended_ is set before hiding and reporting, so a cancel or navigation arriving during
            // the delegate's message finds the log-in already over.
            ended_ = true;
            hide();
            delegate_.didRecieveAuthorizationCode(*this, examination.code);
            break;
        case RedirectKind::kError:
            ended_ = true;
            hide();
            delegate_.didFailWithErrorInfo(*this, examination.errorInfo);
            break;
    }
    return examination.kind;
}

}  // namespace vexa
