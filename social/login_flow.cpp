/*
 * Joins the loopback listener to the authorize view. The listener's thread hands each request
 * target to examine, which posts the check to the main queue, waits for the verdict, and turns it
 * into a status and page. The view is reached only through the shared Shown record: present fills
 * it, while dismiss and the destructor empty it.
 */
#include "social/login_flow.h"

#include <chrono>
#include <future>
#include <stdexcept>

namespace vexa {

namespace {

// How long the listener's thread waits for the main thread to judge one return before answering
// 503.
constexpr std::chrono::seconds kExamineTimeout{10};

}  // namespace

LoginFlow::LoginFlow(MainQueue& mainQueue, std::ostream& out, uint16_t port)
    : mainQueue_(mainQueue), out_(out) {
    std::string error;
    listener_ = LoopbackRedirectListener::open(
        port, [this](const std::string& target) { return examine(target); }, &error);
    if (!listener_) {
        throw std::runtime_error(error);
    }
}

LoginFlow::~LoginFlow() {
    // stopping_ is set first so a waiting examine gives up within one 50 ms wait; resetting the
    // listener then joins its thread before the view is cleared.
    stopping_ = true;
    listener_.reset();
    // Work already posted still holds the record and, finding no view, judges the address kForged.
    shown_->view = nullptr;
}

std::string LoginFlow::redirectUri() const {
    return listener_->url("/callback");
}

void LoginFlow::present(VexaPlumoAuthorizeView& view, const std::string& pageUrl) {
    shown_->view = &view;
    out_ << "Open this address in a browser to log in:\n" << pageUrl << "\n" << std::flush;
}

void LoginFlow::dismiss(VexaPlumoAuthorizeView& view) {
    if (shown_->view == &view) {
        shown_->view = nullptr;
    }
}

void LoginFlow::deleteCookies(const std::string& /*serviceBase*/) {}

LoopbackRedirectListener::Reply LoginFlow::examine(const std::string& target) {
    // The promise is shared so the posted task keeps it alive even when examine has already
    // returned on a time-out; the value it sets then goes unread.
    auto verdict = std::make_shared<std::promise<RedirectKind>>();
    std::future<RedirectKind> answer = verdict->get_future();
    std::string url = listener_->url(target);
    // The task captures the Shown record, not this, so a task run after the flow is gone reads a
    // null view rather than a freed flow.
    mainQueue_.post([shown = shown_, verdict, url] {
        verdict->set_value(shown->view != nullptr ? shown->view->examineNavigation(url)
                                                  : RedirectKind::kForged);
    });
    const auto deadline = std::chrono::steady_clock::now() + kExamineTimeout;
    // Waiting in 50 ms steps lets a flow that is being destroyed be noticed without waiting out
    // the whole 10 s.
    while (answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (stopping_ || std::chrono::steady_clock::now() > deadline) {
            return {503, "<p>The client is busy; try the address again.</p>"};
        }
    }
    switch (answer.get()) {
        case RedirectKind::kCode:
            return {200, "<p>Log-in received. You may close this page.</p>"};
        case RedirectKind::kError:
            return {200, "<p>The log-in did not go through. You may close this page.</p>"};
        case RedirectKind::kForged:
            return {400, "<p>This address does not belong to a log-in in progress.</p>"};
        case RedirectKind::kNeither:
            return {400, "<p>The address carries neither a code nor an error.</p>"};
        case RedirectKind::kNotRedirect:
            break;
    }
    return {404, "<p>Nothing here.</p>"};
}

}  // namespace vexa
